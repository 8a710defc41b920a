#include "support/program_copy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace testing_support {

namespace {

const fs::perms kEveryoneEnters = fs::owner_all | fs::group_read | fs::group_exe | fs::others_read | fs::others_exe;
const fs::perms kEveryoneReads = fs::group_read | fs::others_read;

// A second name for a file that already grants every user what they need
// of it (to read it, and to run it when its owner may) and leaves its owner
// nothing to add, so that the folder's removal, which gives the owner every
// right first, changes nothing of it; the programs are large, with their
// debug information. A copy with those rights where it does not, or lies
// on another file system.
void ShareFile(const fs::path& from, const fs::path& to) {
  const fs::perms own = fs::status(from).permissions();
  fs::perms needed = kEveryoneReads;
  if ((own & fs::owner_exe) != fs::no_perms) needed |= fs::group_exe | fs::others_exe;
  if ((own & (needed | fs::owner_all)) == (needed | fs::owner_all)) {
    boost::system::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (!ec) return;
  }
  fs::copy_file(from, to);
  fs::permissions(to, fs::add_perms | needed);
}

// The folder's files and folders, links followed: a link would lead back
// into the build.
void ShareFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::permissions(to, kEveryoneEnters);
  for (fs::directory_iterator it(from), end; it != end; ++it) {
    const fs::path target = to / it->path().filename();
    if (fs::is_directory(it->path())) {
      ShareFolder(it->path(), target);
    } else if (fs::is_regular_file(it->path())) {
      ShareFile(it->path(), target);
    }
  }
}

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A line of an ODBC ini file; one that names a driver's library by its
// full path ("Driver=" or "Setup=") names a copy in `folder` instead.
std::string WithSharedDriver(const std::string& line, const fs::path& folder) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return line;
  const std::string key = Trimmed(line.substr(0, equals));
  const fs::path library = Trimmed(line.substr(equals + 1));
  if ((Lower(key) != "driver" && Lower(key) != "setup") || !library.is_absolute() ||
      !fs::is_regular_file(library)) {
    return line;
  }
  const fs::path copy = folder / library.filename();
  if (!fs::exists(copy)) ShareFile(library, copy);
  return key + "=" + copy.string();
}

// The registration folder's ini files, each with the drivers it names.
void ShareOdbcRegistration(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::permissions(to, kEveryoneEnters);
  for (fs::directory_iterator it(from), end; it != end; ++it) {
    if (!fs::is_regular_file(it->path()) || it->path().extension() != ".ini") continue;
    std::istringstream lines(ReadFile(it->path()));
    std::string text;
    for (std::string line; std::getline(lines, line);) text += WithSharedDriver(line, to) + "\n";
    WriteFile(to / it->path().filename(), text);
    fs::permissions(to / it->path().filename(), fs::add_perms | kEveryoneReads);
  }
}

}  // namespace

ProgramCopy::ProgramCopy(const std::string& program) {
  fs::permissions(dir_.path(), kEveryoneEnters);
  const fs::path from(program);
  ShareFolder(from.parent_path(), dir_.path() / "program");
  program_ = (dir_.path() / "program" / from.filename()).string();
  const char* odbcsysini = std::getenv("ODBCSYSINI");
  if (odbcsysini != nullptr && *odbcsysini != '\0') {
    ShareOdbcRegistration(odbcsysini, dir_.path() / "odbc");
    odbcsysini_ = dir_.Utf8("odbc");
  }
}

}  // namespace testing_support
