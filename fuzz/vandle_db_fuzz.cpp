// What the upgrade tool reads out of the legacy "patient.db": rows of any
// SQLite type (integers, reals, texts of any bytes, blobs, NULLs) in the
// patient and folder tables, read for two patient folders of a
// generation-8 archive as the migration reads them. SQLite's own parsing
// is not the subject: the file is always well formed.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <fuzzer/FuzzedDataProvider.h>

#include "base/code_page.h"
#include "kestrel/vandle_db_handler.h"
#include "patient_db/patient_db_schema.h"
#include "support/scratch_dir.h"

namespace {

volatile size_t sink;

std::string Archive() { return fuzz_support::ScratchDir() + "/archive"; }

// A value of the type the input picks; folders favour the two real ones.
void Bind(sqlite3_stmt* statement, int index, FuzzedDataProvider& input, bool folder) {
  switch (input.ConsumeIntegralInRange<int>(0, folder ? 5 : 4)) {
    case 0: sqlite3_bind_null(statement, index); break;
    case 1: sqlite3_bind_int64(statement, index, input.ConsumeIntegral<int64_t>()); break;
    case 2: sqlite3_bind_double(statement, index, input.ConsumeFloatingPoint<double>()); break;
    case 3: {
      const std::string blob = input.ConsumeRandomLengthString(64);
      sqlite3_bind_blob(statement, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      break;
    }
    case 4: {
      const std::string text = input.ConsumeRandomLengthString(64);
      sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      const char* path = input.ConsumeBool() ? "%AR%\\P1" : "%AR%\\P2";
      sqlite3_bind_text(statement, index, path, -1, SQLITE_STATIC);
    }
  }
}

void Insert(sqlite3* db, const std::string& sql, int columns, int folder_column,
            FuzzedDataProvider& input) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
  for (int i = 1; i <= columns; ++i) Bind(statement, i, input, i == folder_column);
  sqlite3_step(statement);  // a duplicate key is refused; the rest stays
  sqlite3_finalize(statement);
}

void MakeDatabase(const std::string& path, FuzzedDataProvider& input) {
  for (const char* suffix : {"", "-wal", "-shm"}) boost::filesystem::remove(path + suffix);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  if (sqlite3_exec(db, patient_db::kSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  const int patients = input.ConsumeIntegralInRange<int>(0, 4);
  const int columns = static_cast<int>(patient_db::PatientColumns().size());
  std::string marks = "?";
  for (int i = 1; i < columns; ++i) marks += ",?";
  for (int i = 0; i < patients; ++i) {
    Insert(db, "INSERT INTO patient VALUES (" + marks + ")", columns, 0, input);
  }
  const int folders = input.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < folders; ++i) {
    Insert(db, "INSERT INTO ptdir (pt_key, path, active) VALUES (?,?,?)", 3, 2, input);
  }
  sqlite3_close(db);
}

void ReadFolder(kes::VandlePatientDbHandler& handler, const std::string& folder) {
  const std::wstring dir = base::Utf8ToWide(folder);
  sink = sink + handler.Validate(dir);
  kes::VandlePatient patient;
  if (handler.GetPatient(dir, patient) == 0) {
    sink = sink + handler.GetPatientPhoto(patient.pt_key, dir).size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLogging();
  for (const char* folder : {"/.trq_data/.version_4.4", "/P1", "/P2"}) {
    boost::filesystem::create_directories(Archive() + folder);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string path = fuzz_support::ScratchDir() + "/patient.db";
  MakeDatabase(path, input);
  kes::VandlePatientDbHandler handler(path, Archive());
  if (!handler.Open()) return 0;
  int patients = 0;
  handler.GetPatientTotalNumber(patients);
  sink = sink + patients;
  ReadFolder(handler, Archive() + "/P1");
  ReadFolder(handler, Archive() + "/P2");
  handler.Close();
  return 0;
}
