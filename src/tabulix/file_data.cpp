#include "tabulix/file_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_name_case.h"
#include "tabulix/argument_checks.h"
#include "tabulix/ansi_text.h"

namespace tabulix {

namespace {

constexpr const char* kFileName = "FILEDATA.TXT";

std::string OneLine(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

std::string InfoLine(std::string value) {
  for (char& c : value) {
    if (c == '\n') c = '\x10';
    if (c == '\r') c = '\x11';
  }
  return value;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool Fail(const std::string& what, std::string* error) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// The folder at `path`, made when nothing has that name yet.
bool EnsureFolder(const std::string& path, std::string* error) {
  if (!Exists(path) && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    return Fail("cannot create the folder " + path, error);
  }
  if (!IsFolder(path)) {
    errno = ENOTDIR;
    return Fail("cannot use " + path, error);
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A temporary file in `folder` that no other process uses.
int OpenTemporary(const std::string& folder, std::string* temp_path) {
  static unsigned counter = 0;
  for (int tries = 0; tries < 100; ++tries) {
    *temp_path = Join(folder, std::string(kFileName) + ".tmp-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter++));
    const int fd = ::open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string FileDataText(const CPatient& patient) {
  std::string text = "[Patient file]\r\n";
  auto line = [&text](const char* key, const std::string& value) {
    text += key;
    text += '=';
    text += value;
    text += "\r\n";
  };
  auto optional = [&line](const char* key, const std::string& value) {
    if (!value.empty()) line(key, OneLine(value));
  };
  line("NUMERO", OneLine(patient.numero));
  line("NOM", OneLine(patient.nom));
  line("PRENOM", OneLine(patient.prenom));
  optional("NOMKJ", patient.nomkanji);
  optional("PRENOMKJ", patient.prenomkanji);
  optional("DATE", patient.date);
  optional("SECU", patient.secu);
  optional("RUE", patient.rue);
  optional("CODE", patient.cp);
  optional("VILLE", patient.ville);
  optional("TEL1", patient.tel1);
  optional("TEL2", patient.tel2);
  if (!patient.infos.empty()) line("INFO", InfoLine(patient.infos));
  optional("PHOTO", patient.photo);
  optional("EXTNUM", patient.extNum);
  return text;
}

bool FolderExists(const std::string& path) { return IsFolder(path); }

std::string PatientFolderPath(const std::string& root, const std::string& number) {
  if (!IsUsablePatientNumber(number)) return std::string();
  return Join(root, platform::FindEntryIgnoringCase(root, TrimRight(number)));
}

bool PatientFileExists(const std::string& root, const std::string& number) {
  const std::string folder = PatientFolderPath(root, number);
  if (folder.empty() || !IsFolder(folder)) return false;
  return Exists(Join(folder, platform::FindEntryIgnoringCase(folder, kFileName)));
}

bool WritePatientFile(const std::string& root, const std::string& number, const std::string& text,
                      std::string* error) {
  const std::string folder = PatientFolderPath(root, number);
  if (folder.empty()) {
    if (error) *error = "the patient number \"" + number + "\" cannot name a folder";
    return false;
  }
  if (!EnsureFolder(root, error) || !EnsureFolder(folder, error)) return false;
  std::string temp_path;
  const int fd = OpenTemporary(folder, &temp_path);
  if (fd < 0) return Fail("cannot create a file in " + folder, error);
  bool ok = WriteAll(fd, text) || Fail("cannot write " + temp_path, error);
  if (::close(fd) != 0 && ok) ok = Fail("cannot write " + temp_path, error);
  const std::string target = Join(folder, platform::FindEntryIgnoringCase(folder, kFileName));
  if (ok && std::rename(temp_path.c_str(), target.c_str()) != 0) {
    ok = Fail("cannot replace " + target, error);
  }
  if (!ok) ::unlink(temp_path.c_str());
  return ok;
}

}  // namespace tabulix
