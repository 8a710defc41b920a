#pragma once

// Child programs started from a command line, and processes found and ended
// by name. Like every base helper these log nothing: a result says whether
// the child ran, and the optional `status` tells the caller how it ended so
// that the caller can log it.
//
// The command line is one text in the Windows form: the program path first
// (quoted when it holds blanks), then the arguments. It is split by the
// Windows rules for a command line (platform/command_line.h) and the
// program is started directly, never through a shell; a program named
// without a '/' is looked up in $PATH. The child inherits the environment,
// the current folder and the standard streams.

#include <cstdint>
#include <string>

namespace base {

// How a child that was waited for ended.
struct ProcessExit {
  bool exited = false;    // ended by an exit; `code` holds its exit value
  int code = 0;
  bool signaled = false;  // ended by a signal; `signal` holds its number
  int signal = 0;
};

// Starts the command line and waits up to `milliseconds` for it to end.
// True only when the child was started and ended within the wait, whatever
// its exit value. A child still running at the end of the wait keeps
// running (and is reaped when it ends); a wait of 0 on a running child
// returns false at once. `status` is written only when the result is true.
// `show` asks for a visible window and has no effect here.
bool RunProcessWithTimeout(const std::wstring& command_line, uint32_t milliseconds, bool show,
                           ProcessExit* status = nullptr);

// RunProcessWithTimeout without a time limit (INFINITE).
bool RunProcessAndWait(const std::wstring& command_line, bool show,
                       ProcessExit* status = nullptr);

// Starts the command line in a new session, which stands for a console of
// its own and always makes the child a process group leader too, so that
// `new_process_group` adds nothing here. Without `wait`: the child's process
// id (the child is reaped when it ends), or 0 when it could not be started.
// With `wait`: waits for the child and returns 0.
uint32_t StartProcessInNewConsole(const std::wstring& command_line, bool new_process_group,
                                  bool wait);

// The id of the first running process, by ascending id, whose executable
// file name is the end of `name` (ignoring case) and a whole file name
// there, so that a full path matches too but "myprobe.exe" never finds
// probe.exe; 0 when none does. A process whose executable cannot be read
// (another user's, a kernel thread) never matches.
uint32_t FindProcessIdByName(const std::wstring& name);

// Ends the process at once (SIGKILL); ids 0 and above INT_MAX, which would
// name process groups or every process, are ignored. Reports nothing.
void KillProcess(uint32_t process_id);

}  // namespace base
