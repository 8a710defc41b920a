#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes out of scope, or when the process ends
// through exit(). Its name carries the process id, so that the folders of
// a process that was killed can be told and are removed by the next test
// process that makes one.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const boost::filesystem::path& path() const { return path_; }
  // The folder joined with a relative name, as UTF-8 and as wide text.
  std::string Utf8(const std::string& relative = "") const;
  std::wstring Wide(const std::string& relative = "") const;

 private:
  boost::filesystem::path path_;
};

// A fresh folder on a file system other than the temporary folder's
// (/dev/shm), for moves and copies across volumes; removed at the end.
// available() is false where the machine has no such file system.
class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const TempDir& local);
  ~OtherFileSystemDir();
  OtherFileSystemDir(const OtherFileSystemDir&) = delete;
  OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;

  bool available() const { return !path_.empty(); }
  const boost::filesystem::path& path() const { return path_; }

 private:
  boost::filesystem::path path_;
};

// Removes the test folders (TempDir, OtherFileSystemDir) of processes that
// have ended without removing them (killed, crashed). Runs by itself once a
// process, before its first TempDir.
void RemoveLeftoversOfEndedProcesses();

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_value_ = false;
  std::string old_value_;
};

// Writes bytes to a file, creating missing parent folders.
void WriteFile(const boost::filesystem::path& file, const std::string& bytes);
// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFile(const boost::filesystem::path& file);

}  // namespace testing_support
