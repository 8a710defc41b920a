#pragma once

// The running process itself.

namespace platform {

// Ends the process at once, as a killed task or a power cut would: no exit
// handler, destructor or buffer flush runs, and open files are left as
// they are.
[[noreturn]] void KillCurrentProcess();

}  // namespace platform
