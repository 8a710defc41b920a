#pragma once

// What the test builds' kill points share (kestrel/kill_point.h,
// platform/c4/kill_point.h): an environment variable reads "<name>:<n>",
// and the n-th time the point <name> is reached the test build acts there:
// it ends at once, as a power cut would, or does what the variable asks.
// Without the variable, nothing.

#include <string>

namespace platform {

// One point armed by `variable`, read once.
class NamedPoint {
 public:
  explicit NamedPoint(const char* variable);
  // True exactly once: the n-th time the armed point is reached.
  bool Hit(const char* name);

 private:
  std::string name_;
  long hits_ = 0;  // 0: no point is armed
  long reached_ = 0;
};

// Ends the process at the point that `variable` arms. A program reads one
// variable here, once.
void ReachNamedKillPoint(const char* variable, const char* name);

// Holds the process where it is: it opens the FIFO (on Windows the named
// pipe) that `fifo_variable` names and reads it to its end, so that it
// stays there, with all it holds, until the test that holds the other end
// closes it. Nothing without the variable.
void HoldAtPoint(const char* fifo_variable);

}  // namespace platform
