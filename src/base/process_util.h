#pragma once

// Child programs started from a command line, and processes found and ended
// by name. Like every base helper these log nothing: a result says whether
// the child ran, and the optional `status` tells the caller how it ended so
// that the caller can log it.
//
// The command line is one text in the Windows form: the program path first
// (quoted when it holds blanks), then the arguments. It is split by the
// Windows rules for a command line and the program is started directly,
// never through a shell.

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
// running (and is reaped when it ends). `show` asks for a visible window and
// has no effect here.
bool RunProcessWithTimeout(const std::wstring& command_line, uint32_t milliseconds, bool show,
                           ProcessExit* status = nullptr);

// RunProcessWithTimeout without a time limit.
bool RunProcessAndWait(const std::wstring& command_line, bool show,
                       ProcessExit* status = nullptr);

// Starts the command line in a new session (and process group when asked).
// Without `wait`: the child's process id, or 0 when it could not be
// started. With `wait`: waits for the child and returns 0.
uint32_t StartProcessInNewConsole(const std::wstring& command_line, bool new_process_group,
                                  bool wait);

// The id of the first running process whose executable file name is the
// end of `name` (ignoring case), so that a full path matches too; 0 when
// none does. A process whose name cannot be read never matches.
uint32_t FindProcessIdByName(const std::wstring& name);

// Ends the process; ids 0 and above INT_MAX are ignored. Reports nothing.
void KillProcess(uint32_t process_id);

}  // namespace base
