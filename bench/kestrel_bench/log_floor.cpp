/*
 * Measures a log's volume and reproduces it. ClearFolder empties the log folder before a run.
 * MeasureFolder counts the bytes and newline characters the run left. WriteLogFloor then times
 * writing the same volume into a file of its own, one write() per line.
 */
#include "kestrel_bench/log_floor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

namespace kestrel_bench {

namespace fs = boost::filesystem;

void ClearFolder(const std::string& folder) {
  if (!fs::exists(folder)) return;
  // remove_all removes each entry whole, subfolders included, while the folder itself stays.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    fs::remove_all(entry.path());
  }
}

LogVolume MeasureFolder(const std::string& folder) {
  LogVolume volume;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path().string(), std::ios::binary);
    char buffer[65536];
    // A read of the last partial block fails, but gcount still holds its bytes; the || keeps that
    // block, and the loop ends once a read yields nothing.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
      volume.bytes += in.gcount();
      volume.lines += std::count(buffer, buffer + in.gcount(), '\n');
    }
  }
  return volume;
}

double WriteLogFloor(const std::string& file, const LogVolume& volume) {
  // O_APPEND places each write at the end of the file, as an appending log does.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + file);
  // Using at least 1 as the divisor avoids dividing by zero; with zero lines the loop below writes
  // nothing.
  const long long lines = std::max(volume.lines, 1LL);
  // Lines of the log's mean length, the remainder spread over the first.
  const long long length = volume.bytes / lines;
  // Example: 10 bytes in 3 lines gives length 3 and longer 1, so one line of 4 bytes and two of 3,
  // 10 bytes in all.
  const long long longer = volume.bytes % lines;
  std::string line(static_cast<size_t>(length + 1), 'x');
  line.back() = '\n';
  const auto start = std::chrono::steady_clock::now();
  for (long long i = 0; i < volume.lines; ++i) {
    // Each write takes a suffix of the buffer, so every line ends in its '\n'. A line of length+1
    // uses the whole buffer.
    const size_t size = static_cast<size_t>(i < longer ? length + 1 : length);
    if (write(fd, line.data() + (line.size() - size), size) != static_cast<ssize_t>(size)) {
      close(fd);
      throw std::runtime_error("cannot write " + file);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  return seconds;
}

}  // namespace kestrel_bench
