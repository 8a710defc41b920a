#pragma once

// Named points of a run of the patient-table tool (and of this library
// under it) at which a test build ends itself abruptly, as a power cut or a
// killed process would, so that tests can stop a write or a conversion at
// exactly that moment and check what the next run makes of it. In the
// shipped program the points are nothing at all.
//
// The test build (tabulix_killable) defines C4_KILL_POINTS and reads the
// environment variable "TABULIX_KILL_AT" as "<name>:<n>": the n-th time the
// point <name> is reached, the process is killed there. "TABULIX_HOLD_AT",
// in the same form, with "TABULIX_HOLD_FIFO" naming a FIFO (on Windows a
// named pipe), holds it there instead until the test lets it go
// (platform/named_kill_point.h).

#ifdef C4_KILL_POINTS

namespace c4 {
void ReachKillPoint(const char* name);
}  // namespace c4

#define C4_KILL_POINT(name) ::c4::ReachKillPoint(name)

#else

#define C4_KILL_POINT(name) ((void)0)

#endif
