// The result file that the database backup tool writes.

#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "base/json_util.h"
#include "kestrel/backup_result.h"

namespace {
// Volatile, so each sum is a write the compiler must keep, and the calls that feed it cannot be
// optimised away.
volatile size_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value root;
  std::string errors;
  // Input that is not valid JSON ends the run; only a parsed value reaches ReadBackupResult.
  if (!base::ParseJson(std::string(reinterpret_cast<const char*>(data), size), root, &errors)) {
    return 0;
  }
  int code = 0;
  std::string message;
  if (kes::ReadBackupResult(root, code, message)) sink = sink + message.size() + (code == 0);
  return 0;
}
