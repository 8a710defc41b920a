/*
 * Folder snapshots for the tests. FolderFiles gives each entry's name with its contents.
 * TreeListing walks the whole tree without following links and describes each entry by kind, size
 * and a hash of its contents. Both results are sorted, so two snapshots taken at different times
 * compare equal exactly when nothing the listing records has changed.
 */
#include "tabulix/support/folder_files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include <boost/filesystem/operations.hpp>

#include "support/temp_dir.h"

namespace tabulix_test {

std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
    files.emplace_back(entry.path().filename().string(), testing_support::ReadFile(entry.path()));
  }
  // Pairs sort by name first, so the order of the directory iterator does not matter.
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

std::string Checksum(const boost::filesystem::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  // Each byte is xor-ed into the hash, which is then multiplied; the product wraps modulo 2^64. A
  // file that cannot be opened reads nothing and yields the starting value.
  uint64_t hash = 1469598103934665603ull;
  char buffer[1 << 16];
  // A short last block makes read fail but still sets gcount, so its bytes are hashed. The next
  // read gets 0 bytes and ends the loop.
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
  }
  return std::to_string(hash);
}

}  // namespace

std::vector<std::string> TreeListing(const std::string& folder) {
  namespace fs = boost::filesystem;
  std::vector<std::string> listing;
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    // symlink_status describes a link itself, not its target, so a link is listed as a link.
    const fs::file_status status = fs::symlink_status(it->path());
    std::string line = it->path().lexically_relative(folder).generic_string();
    if (fs::is_symlink(status)) {
      line += " link " + fs::read_symlink(it->path()).generic_string();
    } else if (fs::is_regular_file(status)) {
      line += " file " + std::to_string(fs::file_size(it->path())) + " " + Checksum(it->path());
    } else {
      line += fs::is_directory(status) ? " folder" : " other";
    }
    listing.push_back(line);
  }
  std::sort(listing.begin(), listing.end());
  return listing;
}

}  // namespace tabulix_test
