#pragma once

// What the test builds' kill points share (kestrel/kill_point.h,
// platform/c4/kill_point.h): the environment variable `variable` reads
// "<name>:<n>", and the n-th time the point <name> is reached the process
// ends there at once, as a power cut would. Without the variable, nothing.

namespace platform {

void ReachNamedKillPoint(const char* variable, const char* name);

}  // namespace platform
