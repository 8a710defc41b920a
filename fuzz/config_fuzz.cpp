// The imaging server's "config.json": loaded, its server name and folders
// used as a migration uses them, saved and loaded again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/code_page.h"
#include "config/qora_config.h"
#include "support/scratch_dir.h"

namespace {
volatile size_t sink;
}

// Logging is silenced once, before any input, so the loader's messages cost nothing per run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzz_support::WriteScratchFile("config.json", reinterpret_cast<const char*>(data), size);
  config::QoraConfigFile loaded;
  // A file that does not load ends the run; the helpers below see only values a load produced.
  if (!loaded.LoadConfig(base::Utf8ToWide(path))) return 0;
  sink = sink + config::IsLocalDefaultSqlInstance(base::Utf8ToWide(loaded.dbServerName));
  sink = sink + config::ExtractServerName(loaded.dbServerName).size();
  sink = sink + config::MakeDbBackupDir(loaded.patientRootDir).size();
  // Saving goes to a separate scratch file, so the input file stays as written, and the reload
  // checks that a saved file can be loaded again.
  loaded.filePath = base::Utf8ToWide(fuzz_support::ScratchDir() + "/saved.json");
  if (loaded.SaveConfig()) {
    config::QoraConfigFile again;
    again.LoadConfig(loaded.filePath);
  }
  return 0;
}
