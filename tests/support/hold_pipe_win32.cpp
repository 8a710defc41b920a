#include "support/hold_pipe.h"

#include <windows.h>

#include <atomic>

#include "base/code_page.h"

namespace testing_support {

namespace {

HANDLE AsHandle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
intptr_t AsValue(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }
const intptr_t kNone = AsValue(INVALID_HANDLE_VALUE);

// Unique on the machine: the test's folder is, and its last part is not
// enough when two processes' folders share it.
std::string PipeName(const boost::filesystem::path& folder) {
  static std::atomic<int> count{0};
  return "\\\\.\\pipe\\kestrel-hold-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++count) + "-" + folder.filename().string();
}

}  // namespace

// One instance, written only: the program opens it for reading, and its
// reads end when the test closes the pipe. The handle is not inheritable.
HoldPipe::HoldPipe(const boost::filesystem::path& folder)
    : name_(PipeName(folder)), writer_(kNone), fallback_reader_(kNone) {
  writer_ = AsValue(CreateNamedPipeW(base::Utf8ToWide(name_).c_str(), PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                     0, 0, nullptr));
}

HoldPipe::~HoldPipe() {
  Close();
  if (fallback_reader_ != kNone) CloseHandle(AsHandle(fallback_reader_));
}

// A reader that connected before the wait makes the wait fail with
// ERROR_PIPE_CONNECTED, which is as good.
void HoldPipe::WaitForReader() {
  if (writer_ != kNone) ConnectNamedPipe(AsHandle(writer_), nullptr);
}

void HoldPipe::Unblock() {
  if (fallback_reader_ != kNone) return;
  fallback_reader_ = AsValue(CreateFileW(base::Utf8ToWide(name_).c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
}

void HoldPipe::Close() {
  if (writer_ != kNone) CloseHandle(AsHandle(writer_));
  writer_ = kNone;
}

}  // namespace testing_support
