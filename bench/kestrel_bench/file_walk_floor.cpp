/*
 * Walks an archive laid out as root, then bucket folders, then patient folders, timing only the
 * file-system calls. List reads one folder with readdir. WalkPatientFolder stats each entry and
 * reads any FILEDATA.TXT. WalkArchive drives both and accumulates the counts into one ArchiveWalk
 * passed by reference.
 */
#include "kestrel_bench/file_walk_floor.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace kestrel_bench {

namespace {

struct Entry {
  std::string name;
  bool folder;
};

// The entries of a folder but "." and "..", typed by readdir where the file
// system tells the type and by a stat where it does not.
std::vector<Entry> List(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) throw std::runtime_error("cannot list " + folder);
  std::vector<Entry> entries;
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = item->d_type == DT_DIR;
    // File systems that do not fill d_type report DT_UNKNOWN. fstatat then resolves the name
    // against the open directory's descriptor, and a failed stat counts as not a folder.
    if (item->d_type == DT_UNKNOWN) {
      struct stat info {};
      is_folder = fstatat(dirfd(dir), item->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({name, is_folder});
  }
  closedir(dir);
  return entries;
}

void ReadWhole(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY);
  // A file that cannot be opened is passed over without an error.
  if (fd < 0) return;
  char buffer[4096];
  // The data is discarded, because only the cost of reading counts. The loop ends at end of file
  // or on a read error.
  while (read(fd, buffer, sizeof(buffer)) > 0) {
  }
  close(fd);
}

void WalkPatientFolder(const std::string& folder, ArchiveWalk& walk) {
  ++walk.patient_folders;
  for (const Entry& entry : List(folder)) {
    const std::string path = folder + "/" + entry.name;
    struct stat info {};
    // Each entry gets its own stat call, even when List already knew its type. Entries whose stat
    // fails are not counted.
    if (stat(path.c_str(), &info) == 0) ++walk.files;
    if (!entry.folder && strcasecmp(entry.name.c_str(), "FILEDATA.TXT") == 0) {
      ReadWhole(path);
      ++walk.file_data_read;
    }
  }
}

}  // namespace

ArchiveWalk WalkArchive(const std::string& root) {
  const auto start = std::chrono::steady_clock::now();
  ArchiveWalk walk;
  for (const Entry& bucket : List(root)) {
    // Non-folders and names starting with '.' are skipped. readdir never gives an empty name, so
    // index 0 is in range.
    if (!bucket.folder || bucket.name[0] == '.') continue;
    const std::string bucket_path = root + "/" + bucket.name;
    for (const Entry& patient : List(bucket_path)) {
      // Only folders in a bucket are walked as patient folders; loose files there are ignored.
      if (patient.folder) WalkPatientFolder(bucket_path + "/" + patient.name, walk);
    }
  }
  walk.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return walk;
}

}  // namespace kestrel_bench
