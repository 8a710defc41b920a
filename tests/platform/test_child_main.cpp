// A child program the process tests start in both builds, where the Linux
// build could use the system's own and Windows has none to rely on:
//   platform_test_child exit N           ends with exit code N
//   platform_test_child args FILE A...   writes A... to FILE, one a line
//   platform_test_child wait             runs until it is killed

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  if (mode == "args" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 3; i < argc; ++i) out << argv[i] << '\n';
    return out ? 0 : 2;
  }
  if (mode == "wait") {
    // Long enough for any test, short enough that a forgotten child ends.
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 0;
  }
  return 125;
}
