#pragma once

// A folder of this fuzzing process's own, made on first use in $TMPDIR
// (fuzz/run_fuzzers.sh points it at memory) or else /dev/shm, and removed
// with everything in it when the process exits normally.

#include <string>

namespace fuzz_support {

// The folder's path, without a trailing slash.
const std::string& ScratchDir();

// Writes `bytes` as the file `name` in the scratch folder, replacing it;
// the file's path.
std::string WriteScratchFile(const std::string& name, const char* bytes, size_t size);

// The whole file at `path`; aborts when it cannot be read (a target's
// fixtures are part of the build).
std::string ReadWholeFile(const std::string& path);

// Routes the project's log lines to a sink that drops them, at the most
// detailed level, so that their formatting still runs on fuzzed texts.
void QuietLogging();

}  // namespace fuzz_support
