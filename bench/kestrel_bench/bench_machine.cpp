/*
 * Builds the machine folder a benchmark run needs. SetUpMachine first sets WINHOST_ROOT and
 * ODBCSYSINI in this process's environment, which every child started later inherits. It then
 * creates the shared folders, writes the config file and the registry export, and creates the
 * server instance. A write or creation failure throws std::runtime_error and stops the set-up
 * where it is. CreateServerInstance can also be called alone to add a further instance.
 */
#include "kestrel_bench/bench_machine.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "base/code_page.h"
#include "base/product_util.h"
#include "config/qora_config.h"
#include "platform/sqlserver/instance_create.h"

namespace kestrel_bench {

namespace {

namespace fs = boost::filesystem;

void WriteConfig(const std::string& archive_root) {
  config::QoraConfigFile config;
  // The config path comes from the base library; its parent folder is created below before saving,
  // because a fresh machine folder has none.
  config.filePath = base::GetQoraConfigFilePath();
  config.patientRootDir = base::Utf8ToWide(archive_root);
  fs::create_directories(fs::path(base::WideToUtf8(config.filePath)).parent_path());
  if (!config.SaveConfig()) throw std::runtime_error("cannot write the server's config.json");
}

// The server's key as regedit exports it: its install folder, and the
// backup tool's path in it.
void WriteRegistry(const std::string& winhost_root, const std::string& install_dir) {
  // Binary mode keeps the \r\n line ends exactly as written, and trunc replaces any export left by
  // an earlier set-up.
  std::ofstream out(winhost_root + "/registry.reg", std::ios::binary | std::ios::trunc);
  out << "Windows Registry Editor Version 5.00\r\n\r\n"
      << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\r\n"
      << "\"InstallDir\"=\"" << install_dir << "\"\r\n"
      << "\"DbBackupTool\"=\"qora_db_backup/QoraDbBackup.exe\"\r\n";
  // flush() returns the stream, so a failed open or write shows up here as a false stream state.
  if (!out.flush()) throw std::runtime_error("cannot write registry.reg");
}

}  // namespace

const char kServerInstance[] = "VAVIVIRAZO";

void SetUpMachine(const std::string& winhost_root, const std::string& odbcsysini,
                  const std::string& archive_root, const std::string& install_dir) {
  // The overwrite flag 1 replaces any value already set, including one from an earlier set-up in
  // the same process.
  setenv("WINHOST_ROOT", winhost_root.c_str(), 1);
  setenv("ODBCSYSINI", odbcsysini.c_str(), 1);
  // The report at the end of a run is not opened.
  unsetenv("WINHOST_SHELL_OPEN");
  fs::create_directories(winhost_root + "/ProgramData");
  fs::create_directories(winhost_root + "/Users/Public/Documents");
  WriteConfig(archive_root);
  WriteRegistry(winhost_root, install_dir);
  CreateServerInstance(kServerInstance);
}

void CreateServerInstance(const std::string& name) {
  platform::sqlserver::InstanceSettings settings;
  settings.windows_authentication = true;
  std::vector<std::string> created;
  std::string error;
  if (!platform::sqlserver::CreateInstance(name, settings, &created, &error)) {
    throw std::runtime_error("cannot create the SQL Server instance " + name + ": " + error);
  }
}

}  // namespace kestrel_bench
