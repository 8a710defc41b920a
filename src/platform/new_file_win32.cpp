#include "platform/new_file.h"

#include <atomic>

#include "platform/win32_text.h"

namespace platform {

namespace {

bool Fail(std::string* error) {
  const DWORD code = GetLastError();
  if (error) *error = win32::SystemMessage(code);
  return false;
}

bool WriteAll(HANDLE file, const std::string& bytes, std::string* error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr)) return Fail(error);
    done += written;
  }
  return true;
}

// The temporary file holding the bytes on disk; its name is left in
// `temp_path` whenever a file was made, so that the caller removes it.
bool WriteTemporary(const std::string& path, const std::string& bytes, std::wstring& temp_path,
                    std::string* error) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring name = win32::FilePath(path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
                                              std::to_string(counter.fetch_add(1)));
    win32::Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return Fail(error);
    }
    temp_path = name;
    return WriteAll(file.get(), bytes, error) && (FlushFileBuffers(file.get()) || Fail(error));
  }
  SetLastError(ERROR_FILE_EXISTS);
  return Fail(error);
}

}  // namespace

// A move without MOVEFILE_REPLACE_EXISTING puts the whole file in place in
// one step, or fails when the name is taken.
NewFileResult WriteNewFile(const std::string& path, const std::string& bytes, std::string* error) {
  std::wstring temp_path;
  NewFileResult result = NewFileResult::kFailed;
  if (WriteTemporary(path, bytes, temp_path, error)) {
    if (MoveFileExW(temp_path.c_str(), win32::FilePath(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
      result = NewFileResult::kCreated;
    } else if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) {
      result = NewFileResult::kExists;
    } else {
      Fail(error);
    }
  }
  if (!temp_path.empty() && result != NewFileResult::kCreated) DeleteFileW(temp_path.c_str());
  return result;
}

}  // namespace platform
