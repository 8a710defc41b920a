#pragma once

// The few file-system services that the portable file library does not
// give: the running executable's path, file identity, an open-for-access
// test, disk space, the read-only attribute and the system's message text
// for an error code. Paths are UTF-8.

#include <cstdint>
#include <string>

namespace platform {

// Access rights as Windows numbers them, for CanOpen.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;

// The separator the system writes between a path's elements: '/' on Linux,
// '\' on Windows. Either is read on both.
extern const wchar_t kPathSeparator;

// Full path of the running executable; empty when it cannot be read.
std::string ExecutablePath();

// What makes two paths name the same file-system object.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file_id = 0;
  uint64_t size = 0;
  int64_t last_write_ns = 0;  // nanoseconds since the epoch
  uint64_t links = 0;  // the names the object has (hard links); no part of its identity

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file_id == other.file_id && size == other.size &&
           last_write_ns == other.last_write_ns;
  }
};

// False when the path cannot be opened (missing, or not reachable).
bool GetFileIdentity(const std::string& path, FileIdentity& identity);

// Whether the existing path could be opened now with the given access
// (kGenericRead, kGenericWrite, both, or 0 for attributes only). A folder
// opens for reading when it can be listed and for writing when entries can
// be made in it.
bool CanOpen(const std::string& path, uint32_t access);

// Bytes of the volume holding `path`: its size and the free bytes this
// process may use. False when the volume cannot be queried.
bool GetDiskSpace(const std::string& path, uint64_t& total_bytes, uint64_t& free_bytes);

// The read-only attribute: an object is read-only when nobody has write
// permission on it. Clearing it gives the owner write permission back.
bool IsReadOnly(const std::string& path, bool& read_only);
bool SetReadOnly(const std::string& path, bool read_only);

// The system's message for an error code (an errno value here), without
// trailing line breaks and without a final full stop.
std::string ErrorMessage(int code);

}  // namespace platform
