/*
 * Loads a registry body into the Windows registry with reg.exe. The text first deletes each key
 * that earlier calls in this process set, then adds the body. It is written as UTF-16LE to
 * registry.reg and imported by a child run. The body's keys join the list only after a successful
 * import, so a failed call leaves the list unchanged. The call throws unless a private Wine prefix
 * is marked in the environment.
 */
#include "support/machine_registry_file.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "base/code_page.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace testing_support {

namespace {

// The keys a body's [key] lines name.
std::vector<std::string> KeysOf(const std::string& body) {
  std::vector<std::string> keys;
  for (size_t start = 0; start < body.size();) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A [-key] line deletes a key, so only lines that set one count, and [] is too short to count;
    // "[HKEY_CURRENT_USER\Software\X]\r" yields HKEY_CURRENT_USER\Software\X.
    if (line.size() > 2 && line.front() == '[' && line[1] != '-' && line.back() == ']') {
      keys.push_back(line.substr(1, line.size() - 2));
    }
    start = end + 1;
  }
  return keys;
}

// What the process's earlier calls set, which a call replaces as the
// Linux stand-in's file is replaced.
std::vector<std::string>& KeysSetEarlier() {
  static std::vector<std::string> keys;
  return keys;
}

// `reg import` reads a file without a byte-order mark in the ANSI code
// page; UTF-16LE with one holds any path.
std::string Utf16LeWithMark(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : base::Utf8ToWide(utf8)) {
    // Each UTF-16 unit is written low byte first, matching the FF FE mark.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

std::string RegProgram() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A length of MAX_PATH or more means the buffer was too small for the folder's name.
  if (length == 0 || length >= MAX_PATH) throw std::runtime_error("the system folder cannot be read");
  return base::WideToUtf8(std::wstring(folder, length) + L"\\reg.exe");
}

void RequirePrivateRegistry() {
  const char* own = std::getenv("KESTREL_WINE_PRIVATE_REGISTRY");
  if (own != nullptr && *own != '\0') return;
  throw std::runtime_error(
      "this test sets values of the machine's registry, which the tests running at the same time "
      "read: it runs only in a Wine prefix of its own (tests/own_wine_prefix.cmake, "
      "scripts/wine-run.sh)");
}

}  // namespace

void SetMachineRegistry(const boost::filesystem::path& machine_folder, const std::string& body) {
  RequirePrivateRegistry();
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  // Keys set by earlier calls are deleted first, so their values do not linger, just as the Linux
  // file is rewritten whole.
  for (const std::string& key : KeysSetEarlier()) text += "[-" + key + "]\r\n\r\n";
  text += body;
  const boost::filesystem::path file = machine_folder / "registry.reg";
  WriteFile(file, Utf16LeWithMark(text));

  ChildRun run;
  run.arguments = {RegProgram(), "import", base::WideToUtf8(file.wstring())};
  const ChildResult imported = RunChild(run);
  if (!imported.exited || imported.exit_code != 0) {
    throw std::runtime_error("reg import " + run.arguments[2] + " failed with exit code " +
                             std::to_string(imported.exit_code) + ": " + imported.out + imported.err);
  }
  for (const std::string& key : KeysOf(body)) KeysSetEarlier().push_back(key);
}

}  // namespace testing_support
