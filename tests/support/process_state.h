#pragma once

// What a test can see of a process it started: running, lingering as a
// zombie, or gone.

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

// The state letter of /proc/<id>/stat ('R', 'S', 'Z', ...), or '\0' when
// there is no such process.
char ProcessState(uint32_t id);

// Whether the process exists and is not a zombie.
bool IsRunning(uint32_t id);

// Waits until the process has ended and been collected (no zombie left);
// false when it still exists after ten seconds.
bool WaitUntilGone(uint32_t id);

// Waits until the process has ended, as the system tells it
// (platform::HasProcessEnded); false when it still runs after ten seconds.
bool WaitUntilEnded(uint32_t id);

// A copy of the system program `program` (e.g. "/bin/sleep") named
// `file_name` in `folder`, so that a test can find its own children by name.
boost::filesystem::path CopyProgram(const std::string& program, const boost::filesystem::path& folder,
                                    const std::string& file_name);

}  // namespace testing_support
