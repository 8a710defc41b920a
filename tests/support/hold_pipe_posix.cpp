/*
 * Holds a program on Linux with a FIFO named hold in the test's folder. The program blocks reading
 * it until Close, or the destructor, closes the writer that WaitForReader opened. Unblock opens a
 * reader itself, so that a waiting WaitForReader returns.
 */
#include "support/hold_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

HoldPipe::HoldPipe(const boost::filesystem::path& folder)
    : name_((folder / "hold").string()), writer_(-1), fallback_reader_(-1) {
  ::mkfifo(name_.c_str(), 0600);
}

HoldPipe::~HoldPipe() {
  Close();
  if (fallback_reader_ >= 0) ::close(static_cast<int>(fallback_reader_));
}

// Opening a FIFO for writing waits until a reader opens it.
void HoldPipe::WaitForReader() { writer_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC); }

void HoldPipe::Unblock() {
  // The non-blocking open returns at once instead of waiting for a writer.
  if (fallback_reader_ < 0) fallback_reader_ = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

void HoldPipe::Close() {
  if (writer_ >= 0) ::close(static_cast<int>(writer_));
  writer_ = -1;
}

}  // namespace testing_support
