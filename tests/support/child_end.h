#pragma once

// How a child's end reads on this system: a kill is SIGKILL on Linux and,
// as Windows has no signals, the exit code 137 of the test builds' kill
// (platform::KillCurrentProcess) there; a program's exit value -1 reads
// 255 on Linux, which keeps only its low byte, and -1 on Windows.

#include "support/child_process.h"

namespace testing_support {

bool WasKilled(const ChildResult& result);

// The exit code of a program that returned -1.
int MinusOneExitCode();

}  // namespace testing_support
