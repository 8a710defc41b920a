#pragma once

// The table lock: while a program has a table open it holds an exclusive
// lock on the data file, so two runs of the tool never interleave their
// reads and writes. Waiting for another holder is bounded.

#include "platform/c4/error.h"
#include "platform/c4/raw_file.h"

namespace c4 {

// Tries `attempts` times (at least once), `delay_cs` hundredths of a second
// apart. The lock ends when the file is closed.
bool LockExclusive(const RawFile& file, int attempts, int delay_cs, Error* err);

}  // namespace c4
