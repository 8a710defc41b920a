#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "platform/environment.h"
#include "platform/file_system.h"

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

}  // namespace

TempDir::TempDir() {
  path_ = fs::temp_directory_path() / fs::unique_path("kestrel-test-%%%%-%%%%-%%%%");
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  boost::system::error_code ec;
  // Tests may leave read-only entries behind; make them removable first.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    fs::permissions(it->path(), fs::add_perms | fs::owner_all, ec);
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::Utf8(const std::string& relative) const {
  const fs::path path = relative.empty() ? path_ : path_ / relative;
  return path.string();
}

std::wstring TempDir::Wide(const std::string& relative) const { return Widen(Utf8(relative)); }

OtherFileSystemDir::OtherFileSystemDir(const TempDir& local) {
  const fs::path shm = "/dev/shm";
  platform::FileIdentity here, there;
  if (!platform::GetFileIdentity(local.path().string(), here) ||
      !platform::GetFileIdentity(shm.string(), there) || here.volume == there.volume ||
      !platform::CanOpen(shm.string(), platform::kGenericWrite)) {
    return;
  }
  boost::system::error_code ec;
  const fs::path folder = shm / fs::unique_path("kestrel-test-%%%%-%%%%-%%%%");
  if (fs::create_directory(folder, ec)) path_ = folder;
}

OtherFileSystemDir::~OtherFileSystemDir() {
  boost::system::error_code ignored;
  if (available()) fs::remove_all(path_, ignored);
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
