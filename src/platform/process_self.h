#pragma once

// The running process itself, and whether another one still runs.

#include <cstdint>

namespace platform {

// Ends the process at once, as a killed task or a power cut would: no exit
// handler, destructor or buffer flush runs, and open files are left as
// they are.
[[noreturn]] void KillCurrentProcess();

uint32_t CurrentProcessId();

// True only when no process with this id runs any more; a process that
// cannot be looked at (another user's) counts as running.
bool HasProcessEnded(uint32_t process_id);

// When the process with this id was created, as the system counts it
// (Linux: clock ticks after boot; Windows: its creation FILETIME), which
// tells it from a later process given the same id. 0 when no such process
// runs or it cannot be looked at.
uint64_t ProcessCreationTime(uint32_t process_id);

}  // namespace platform
