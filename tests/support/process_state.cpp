/*
 * Reads a process's state from /proc on Linux. ProcessState gives the state letter, and IsRunning
 * counts a zombie as ended. Both waits poll every 5 ms for up to ten seconds. CopyProgram makes a
 * copy of a program under a new name, with all rights for its owner and read and run rights for
 * its group.
 */
#include "support/process_state.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <boost/filesystem/operations.hpp>

#include "platform/process_self.h"

namespace fs = boost::filesystem;

namespace testing_support {

char ProcessState(uint32_t id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '\0';
  // The command name in parentheses may hold blanks: the state follows the
  // last closing parenthesis.
  const size_t close = line.rfind(')');
  // "123 (a b) S 1" yields 'S'; a line that stops before the letter yields '\0'.
  return close == std::string::npos || close + 2 >= line.size() ? '\0' : line[close + 2];
}

bool IsRunning(uint32_t id) {
  const char state = ProcessState(id);
  return state != '\0' && state != 'Z';
}

bool WaitUntilGone(uint32_t id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The /proc entry stays until the zombie is collected, so this waits longer than WaitUntilEnded
  // may.
  while (ProcessState(id) != '\0') {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool WaitUntilEnded(uint32_t id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!platform::HasProcessEnded(id)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

fs::path CopyProgram(const std::string& program, const fs::path& folder, const std::string& file_name) {
  const fs::path copy = folder / file_name;
  fs::create_directories(folder);
  fs::copy_file(program, copy);
  fs::permissions(copy, fs::owner_all | fs::group_read | fs::group_exe);
  return copy;
}

}  // namespace testing_support
