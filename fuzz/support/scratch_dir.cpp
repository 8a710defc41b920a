/*
 * Provides the fuzz targets with one scratch folder for each process, created when first needed
 * and removed when the process exits. WriteScratchFile places each input there under a fixed name,
 * so successive inputs replace one another. ReadWholeFile and both writes abort on an I/O failure.
 * QuietLogging replaces the default logger with one that discards everything.
 */
#include "support/scratch_dir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <boost/filesystem/operations.hpp>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

namespace fuzz_support {

namespace {

// Allocated on the heap and never freed, so it still exists when the atexit handler runs.
std::string* scratch_path = nullptr;

void RemoveScratch() {
  if (scratch_path == nullptr) return;
  boost::system::error_code ignored;
  boost::filesystem::remove_all(*scratch_path, ignored);
}

std::string MakeScratch() {
  const char* tmp = std::getenv("TMPDIR");
  // Uses TMPDIR when it is set and not empty, otherwise /dev/shm; if the chosen base is not a
  // directory, /tmp is used instead.
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/dev/shm";
  if (!boost::filesystem::is_directory(base)) base = "/tmp";
  std::string pattern = base + "/kestrel-fuzz-XXXXXX";
  if (::mkdtemp(&pattern[0]) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

}  // namespace

// The first call creates the folder and registers its removal, and later calls return the same
// path.
const std::string& ScratchDir() {
  if (scratch_path == nullptr) {
    scratch_path = new std::string(MakeScratch());
    std::atexit(RemoveScratch);
  }
  return *scratch_path;
}

std::string WriteScratchFile(const std::string& name, const char* bytes, size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, static_cast<std::streamsize>(size));
  out.close();
  // Checked after close, so a failed flush of the buffered bytes also aborts.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::abort();
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void QuietLogging() {
  auto logger = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
  // The trace level keeps every log call formatted and run, while the null sink discards the
  // output.
  logger->set_level(spdlog::level::trace);
  spdlog::set_default_logger(logger);
}

}  // namespace fuzz_support
