// A patient folder's "FILEDATA.TXT" as the upgrade tool reads it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/code_page.h"
#include "database/patient.h"
#include "kestrel/patient_file.h"
#include "support/scratch_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input overwrites the same scratch file, which is then read from disk as the upgrade tool
  // would read it.
  const std::string path =
      fuzz_support::WriteScratchFile("FILEDATA.TXT", reinterpret_cast<const char*>(data), size);
  database::Patient patient;
  // The result is ignored; the run only requires that parsing finishes.
  kes::ParsePatientFile(base::Utf8ToWide(path), patient);
  return 0;
}
