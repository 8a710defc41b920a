#include "kestrel/support/program_folders.h"

#include <string>

#include <boost/filesystem/operations.hpp>

#include "platform/special_folder.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;

namespace testing_support {

namespace {

fs::path SpecialFolder(int csidl) {
  std::wstring path;
  platform::GetSpecialFolderPath(csidl, &path);
  return fs::path(path);
}

// A JSON string's content: a Windows path's separators are backslashes.
std::string JsonText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

ProgramFolders::ProgramFolders(const fs::path& machine) {
  fs::create_directories(machine / "ProgramData");
  fs::create_directories(machine / "Users/Public/Documents");
  documents_ = SpecialFolder(platform::kCsidlCommonDocuments);
  app_data_ = SpecialFolder(platform::kCsidlCommonAppData);
  RemoveWritten();
}

ProgramFolders::~ProgramFolders() { RemoveWritten(); }

void ProgramFolders::WriteConfig(const fs::path& archive) const {
  WriteFile(documents_ / "Halvorn/Lumaro/config.json",
            "{\"dbServerName\": \"localhost\\\\VAVIVIRAZO\", \"patientRootDir\": \"" +
                JsonText(archive.string()) + "\"}");
}

// Never a relative path: a folder the system does not have is left alone.
void ProgramFolders::RemoveWritten() const {
  boost::system::error_code ignored;
  if (!documents_.empty()) fs::remove_all(documents_ / "Halvorn", ignored);
  if (!app_data_.empty()) fs::remove_all(DataDir(), ignored);
}

}  // namespace testing_support
