#pragma once

// Child processes started from a Windows command line (split as
// platform/command_line.h reads it), waited for with a time limit, and
// processes found by their executable's name and ended.
//
// On Linux a child is started with posix_spawn, never through a shell. A
// program named without a '/' is looked up in $PATH (as Windows looks in
// its search folders); any other is started by that path, relative to the
// current folder. The child inherits the environment, the current folder
// and the standard input, output and error, but no other open file.
// Process ids are those of the system.

#include <cstdint>
#include <string>

namespace platform {

// A wait without a time limit (INFINITE).
constexpr uint32_t kInfiniteWait = 0xFFFFFFFFu;

// How a child that was waited for ended. Both flags stay false when the
// child ended but its end could not be read (the process ignores SIGCHLD).
struct ChildEnd {
  bool exited = false;  // ended by an exit, with `code`
  int code = 0;
  bool signaled = false;  // ended by a signal, with `signal`
  int signal = 0;
};

struct ChildOptions {
  // Detach the child from this process's session and terminal (its own
  // console on Windows). A new session is always a new process group too.
  bool new_session = false;
  // Its own process group, so that keyboard interrupts meant for this
  // process do not reach it.
  bool new_process_group = false;
};

// Starts the command line's program with its arguments. The child's id, or
// 0 when the line is empty or the program cannot be started (missing, not
// executable, not a program).
//
// Every child started here must be passed to WaitForChild or ReleaseChild
// exactly once, so that its end is collected.
uint32_t StartChild(const std::wstring& command_line, const ChildOptions& options);

// Waits up to `milliseconds` (kInfiniteWait: no limit) for a child of
// StartChild. True when it ended within the wait, with how in `end` (may
// be null). Otherwise false, at once for a wait of 0 on a running child:
// the child keeps running and is collected when it ends, like a released
// one. Either way the id must not be waited for again.
bool WaitForChild(uint32_t child_id, uint32_t milliseconds, ChildEnd* end);

// Gives up a child of StartChild that will not be waited for: it keeps
// running and its end is collected when it comes, so that it never lingers
// as a zombie. Only this child is collected, never another child of this
// process that someone else waits for.
void ReleaseChild(uint32_t child_id);

// The id of the first process, by ascending id, whose executable's file
// name ends `name` (ignoring case, for all of Unicode) right after a '\',
// '/' or ':' or at its start: "C:\Tools\probe.exe" and "PROBE.EXE" find a
// process probe.exe, "myprobe.exe" does not. 0 when none does. A process
// whose executable cannot be read (another user's, a kernel thread) never
// matches.
uint32_t FindProcessIdByExeName(const std::wstring& name);

// Ends the process at once (SIGKILL). Ids 0 and above INT_MAX are ignored,
// so that no signal ever goes to a process group or to every process.
// Nothing is reported.
void KillProcess(uint32_t process_id);

}  // namespace platform
