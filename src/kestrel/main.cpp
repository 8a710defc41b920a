// The program entry of the upgrade tool: kestrel [-d] [-c] [-f] [-r] ROOT.
// Exit code 0 on success, -1 on every failure and after the help text.
// Every failure after the command line was read also says why in one line
// on standard error, since the log and the report are files a person at
// the console may not know to open.

#include <iostream>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/product_util.h"
#include "kestrel/archive_root.h"
#include "kestrel/command_line.h"
#include "kestrel/entry_guard.h"
#include "kestrel/failure_line.h"
#include "kestrel/logging.h"
#include "kestrel/repository_check.h"
#include "kestrel/upgrade_manager.h"

namespace {

// The reason of a run that the manager ended with a failure.
std::string ManagerFailure(const kes::UpgradeManager& manager) {
  if (manager.error_code() != 0) return manager.error_text();
  // The steps went well, but the legacy store could not be put back.
  return "Legacy database files remain in " + base::WideToUtf8(manager.backup_dir()) + ".";
}

bool RunManager(const std::wstring& root, int report_level, bool check,
                kes::FailureLine& failure) {
  kes::UpgradeManager manager(root, report_level);
  bool succeeded = false;
  try {
    succeeded = check ? manager.Check() : manager.Upgrade();
  } catch (...) {
    // The entry guard names the exception; the report is this run's.
    failure.SetReportPath(manager.report_path());
    throw;
  }
  failure.SetReportPath(manager.report_path());
  if (!succeeded) failure.Print(ManagerFailure(manager));
  return succeeded;
}

}  // namespace

// The run on the wide command line.
static int wmain(int argc, wchar_t** argv, kes::FailureLine& failure) {
  std::string log_failure;
  if (!kes::InitLogging(&log_failure)) {
    std::cerr << "Cannot start the log: " << log_failure << std::endl;
    return -1;
  }
  LOG_INFO("{}", std::string(79, '-'));
  LOG_INFO("Init logging successfully.");

  std::wstring archive_root;
  int report_level = 0;
  bool check = false;
  bool force = false;
  if (!kes::ParseCmdLine(argc, argv, &archive_root, &report_level, &check, &force)) return -1;
  failure.SetCheckMode(check);
  std::string config_failure;
  if (!check && !kes::LoadQoraConfig(&config_failure)) {
    LOG_ERROR("Load QORA config failed.");
    failure.Print(config_failure, {{"config", base::GetQoraConfigFilePath()}});
    return -1;
  }

  std::cout << "REPO path:" << base::WideToUtf8(archive_root) << std::endl;
  std::wstring root;
  if (!kes::GetArchiveRootUncForm(kes::NormalizeArchiveRoot(archive_root), root)) {
    LOG_ERROR("Get UNC path from map drive failed!, path: {}", base::WideToUtf8(archive_root));
    failure.Print("Get UNC path from map drive failed! path: " + base::WideToUtf8(archive_root));
    return -1;
  }
  if (!check && !force && !kes::ConfirmArchiveRoot(archive_root, root)) return -1;

  if (RunManager(root, report_level, check, failure)) return 0;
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
  kes::FailureLine failure(std::cerr);
  return kes::RunGuarded(
      [argc, argv, &failure] {
        std::vector<std::wstring> arguments;
        for (int i = 0; i < argc; ++i) arguments.push_back(base::Utf8ToWide(argv[i]));
        std::vector<wchar_t*> pointers;
        for (std::wstring& argument : arguments) pointers.push_back(&argument[0]);
        return wmain(argc, pointers.data(), failure);
      },
      [&failure](const std::string& reason) { failure.Print(reason); });
}
