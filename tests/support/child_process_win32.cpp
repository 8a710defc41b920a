/*
 * Starts and waits for child processes on Windows. StartChild turns the run's UTF-8 arguments into
 * one quoted command line and builds a sorted environment block from the inherited environment
 * plus the run's changes. It gives the child a pipe already holding its input, and files or the
 * NUL device for its output and errors. The parent closes its own copies of those handles after
 * CreateProcessW, returns the process handle as the id, and WaitChild closes that handle, so an id
 * serves one WaitChild only. AsWritten removes the carriage returns of CRLF line ends.
 */
#include "support/child_process.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "support/child_process_parts.h"

namespace testing_support {

namespace {

// One argument as the C runtime of the child splits it back: quoted when it
// is empty or holds a blank, tab or quote; backslashes doubled only before
// a quote.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A quote gets one escaping backslash and every backslash before it is doubled, so a\"b
    // becomes "a\\\"b"; backslashes before any other character stay single.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Arguments are joined by single blanks, each converted from UTF-8 and quoted as needed, the
// program's own name included.
std::wstring CommandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += L' ';
    line += Quoted(base::Utf8ToWide(argument));
  }
  return line;
}

std::vector<std::string> Inherited() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a run of name=value strings, each ended by a null, with an empty string ending
  // the block; it is copied out before it is freed.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    entries.push_back(base::WideToUtf8(entry));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

// The block CreateProcessW takes: entries sorted by name, as Windows keeps
// them, each ended by a null, the block by another.
std::wstring EnvironmentBlock(const std::vector<std::string>& changes) {
  std::vector<std::wstring> entries;
  for (const std::string& entry : ChildEnvironment(Inherited(), changes, true)) {
    entries.push_back(base::Utf8ToWide(entry));
  }
  // Names are compared without regard to case, as Windows treats environment names.
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  return block + L'\0';
}

HANDLE OpenOutput(const std::string& file, SECURITY_ATTRIBUTES* inheritable) {
  // An empty file name sends the stream to NUL; CREATE_ALWAYS empties a file that exists, and the
  // sharing flags let the test read it while the child writes.
  const std::wstring name = file.empty() ? L"NUL" : base::Utf8ToWide(file);
  return CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe holding the whole input, its writing end closed: the child reads
// the text, then the end of it.
HANDLE InputPipe(const std::string& input, SECURITY_ATTRIBUTES* inheritable) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // The buffer asked for is at least one byte larger than the input, so the single WriteFile can
  // finish with no reader yet; 10000 bytes of input asks for 10001.
  const DWORD size = static_cast<DWORD>(std::max<size_t>(4096, input.size() + 1));
  if (!CreatePipe(&read_end, &write_end, inheritable, size)) return INVALID_HANDLE_VALUE;
  // The writing end stays out of the child, so once the parent closes it the child's reads reach
  // the end of the input.
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  DWORD written = 0;
  const bool ok = input.empty() ||
                  (WriteFile(write_end, input.data(), static_cast<DWORD>(input.size()), &written, nullptr) &&
                   written == input.size());
  CloseHandle(write_end);
  // On any failure both ends are closed, and StartChild sees INVALID_HANDLE_VALUE.
  if (ok) return read_end;
  CloseHandle(read_end);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// Drops each carriage return that comes just before a line feed: "a\r\nb\r" becomes "a\nb\r", and
// a lone carriage return stays.
std::string AsWritten(const std::string& output) {
  std::string written;
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
    written += output[i];
  }
  return written;
}

ChildId StartChild(const ChildRun& run) {
  // 0 is the id of a child that was not started, and WaitChild returns a default result for it.
  if (run.arguments.empty()) return 0;
  SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE streams[3] = {InputPipe(run.input, &inheritable), OpenOutput(run.out_file, &inheritable),
                       OpenOutput(run.err_file, &inheritable)};
  PROCESS_INFORMATION info = {};
  bool started = false;
  // If one stream failed, the child is not started, but the streams that did open are still closed
  // below.
  if (std::none_of(streams, streams + 3, [](HANDLE h) { return h == INVALID_HANDLE_VALUE; })) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams[0];
    startup.hStdOutput = streams[1];
    startup.hStdError = streams[2];
    std::wstring line = CommandLine(run.arguments);
    std::wstring environment = EnvironmentBlock(run.environment);
    const std::wstring folder = base::Utf8ToWide(run.working_dir);
    // The first argument is the program's path, so no search is made; the line is passed writable
    // because CreateProcessW may change it, and an empty working folder means the parent's.
    started = CreateProcessW(base::Utf8ToWide(run.arguments[0]).c_str(), &line[0], nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT, &environment[0],
                             folder.empty() ? nullptr : folder.c_str(), &startup, &info);
  }
  for (HANDLE stream : streams) {
    if (stream != INVALID_HANDLE_VALUE) CloseHandle(stream);
  }
  if (!started) return 0;
  CloseHandle(info.hThread);
  return reinterpret_cast<ChildId>(info.hProcess);
}

ChildResult WaitChild(ChildId child) {
  ChildResult result;
  if (child == 0) return result;
  HANDLE process = reinterpret_cast<HANDLE>(child);
  DWORD code = 0;
  // The exit code is read only after a successful wait; otherwise the result keeps exited false.
  if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code)) {
    // Windows has no signals: a process that was ended exits with the code
    // it was given.
    result.exited = true;
    result.exit_code = static_cast<int>(code);
  }
  CloseHandle(process);
  return result;
}

}  // namespace testing_support
