#include "support/temp_dir.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/process_self.h"
#include "support/temp_dir_prefix.h"

namespace fs = boost::filesystem;

namespace testing_support {

namespace {

// Decodes UTF-8 to UTF-32 for the few non-ASCII names tests use.
std::wstring Widen(const std::string& utf8) {
  std::wstring out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    wchar_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

const char kSharedMemory[] = "/dev/shm";

// "<prefix><process id>-...": the owner can be told from the name.
fs::path UniqueName() {
  return fs::unique_path(kTestFolderPrefix + std::to_string(platform::CurrentProcessId()) + "-%%%%-%%%%-%%%%");
}

// Removes the folder with everything in it, read-only entries included.
void RemoveTree(const fs::path& path) {
  boost::system::error_code ec;
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    fs::permissions(it->path(), fs::add_perms | fs::owner_all, ec);
  }
  fs::remove_all(path, ec);
}

// The folders this process made and has not removed yet, each with the
// process that made it: a forked child inherits the list but not the
// folders.
struct LiveFolders {
  std::mutex mutex;
  std::map<std::string, uint32_t> owners;
};

LiveFolders& Live() {
  static LiveFolders* live = new LiveFolders;  // outlives every static destructor
  return *live;
}

// A test process that ends through exit() (the code under test may call it)
// still removes its folders; only a killed process cannot, and its folders
// go at the next run's start.
void RemoveLiveFoldersAtExit() {
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  for (const auto& folder : live.owners) {
    if (folder.second == platform::CurrentProcessId()) RemoveTree(folder.first);
  }
  live.owners.clear();
}

void Register(const fs::path& path) {
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit(RemoveLiveFoldersAtExit); });
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.owners[path.string()] = platform::CurrentProcessId();
}

void Unregister(const fs::path& path) {
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.owners.erase(path.string());
}

// The process id in a folder name of UniqueName(), 0 for any other name.
uint32_t OwnerOf(const std::string& name) {
  const size_t prefix = std::strlen(kTestFolderPrefix);
  if (name.compare(0, prefix, kTestFolderPrefix) != 0) return 0;
  size_t end = prefix;
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  if (end == prefix || end == name.size() || name[end] != '-' || end - prefix > 9) return 0;
  return static_cast<uint32_t>(std::stoul(name.substr(prefix, end - prefix)));
}

void RemoveLeftoversIn(const fs::path& folder) {
  boost::system::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const uint32_t owner = OwnerOf(it->path().filename().string());
    if (owner > 0 && owner != platform::CurrentProcessId() && platform::HasProcessEnded(owner)) RemoveTree(it->path());
  }
}

void RemoveLeftoversOnce() {
  static std::once_flag once;
  std::call_once(once, RemoveLeftoversOfEndedProcesses);
}

}  // namespace

void RemoveLeftoversOfEndedProcesses() {
  boost::system::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (!ec) RemoveLeftoversIn(temp);
  RemoveLeftoversIn(kSharedMemory);
}

TempDir::TempDir() {
  RemoveLeftoversOnce();
  path_ = fs::temp_directory_path() / UniqueName();
  fs::create_directories(path_);
  Register(path_);
}

TempDir::~TempDir() {
  Unregister(path_);
  RemoveTree(path_);
}

std::string TempDir::Utf8(const std::string& relative) const {
  const fs::path path = relative.empty() ? path_ : path_ / relative;
  return path.string();
}

std::wstring TempDir::Wide(const std::string& relative) const { return Widen(Utf8(relative)); }

OtherFileSystemDir::OtherFileSystemDir(const TempDir& local) {
  const fs::path shm = kSharedMemory;
  platform::FileIdentity here, there;
  if (!platform::GetFileIdentity(local.path().string(), here) ||
      !platform::GetFileIdentity(shm.string(), there) || here.volume == there.volume ||
      !platform::CanOpen(shm.string(), platform::kGenericWrite)) {
    return;
  }
  boost::system::error_code ec;
  const fs::path folder = shm / UniqueName();
  if (fs::create_directory(folder, ec)) {
    path_ = folder;
    Register(path_);
  }
}

OtherFileSystemDir::~OtherFileSystemDir() {
  if (!available()) return;
  Unregister(path_);
  RemoveTree(path_);
}

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name.c_str())) {
    had_value_ = true;
    old_value_ = old;
  }
  platform::SetEnvironment(name, value);
}

ScopedEnv::~ScopedEnv() {
  if (had_value_) {
    platform::SetEnvironment(name_, old_value_);
  } else {
    platform::UnsetEnvironment(name_);
  }
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
