// The program entry of the upgrade tool: kestrel [-d] [-c] [-f] [-r] ROOT.
// Exit code 0 on success, -1 on every failure and after the help text.

#include <iostream>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "kestrel/archive_root.h"
#include "kestrel/command_line.h"
#include "kestrel/entry_guard.h"
#include "kestrel/logging.h"
#include "kestrel/repository_check.h"
#include "kestrel/upgrade_manager.h"

namespace {

bool RunManager(const std::wstring& root, int report_level, bool check) {
  kes::UpgradeManager manager(root, report_level);
  return check ? manager.Check() : manager.Upgrade();
}

}  // namespace

// The run on the wide command line.
static int wmain(int argc, wchar_t** argv) {
  if (!kes::InitLogging()) return -1;
  LOG_INFO("{}", std::string(79, '-'));
  LOG_INFO("Init logging successfully.");

  std::wstring archive_root;
  int report_level = 0;
  bool check = false;
  bool force = false;
  if (!kes::ParseCmdLine(argc, argv, &archive_root, &report_level, &check, &force)) return -1;
  if (!check && !kes::LoadQoraConfig()) {
    LOG_ERROR("Load QORA config failed.");
    return -1;
  }

  std::cout << "REPO path:" << base::WideToUtf8(archive_root) << std::endl;
  std::wstring root;
  if (!kes::GetArchiveRootUncForm(kes::NormalizeArchiveRoot(archive_root), root)) {
    LOG_ERROR("Get UNC path from map drive failed!, path: {}", base::WideToUtf8(archive_root));
    return -1;
  }
  if (!check && !force && !kes::ConfirmArchiveRoot(archive_root, root)) return -1;

  if (RunManager(root, report_level, check)) return 0;
  if (check) {
    LOG_ERROR("Check failed!.");
  } else {
    LOG_ERROR("Migrate failed!.");
  }
  return -1;
}

// The arguments arrive as UTF-8 bytes and are decoded as the names listed
// from the disk are, so that the root and the paths found below it agree.
int main(int argc, char** argv) {
  return kes::RunGuarded([argc, argv] {
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(base::Utf8ToWide(argv[i]));
    std::vector<wchar_t*> pointers;
    for (std::wstring& argument : arguments) pointers.push_back(&argument[0]);
    return wmain(argc, pointers.data());
  });
}
