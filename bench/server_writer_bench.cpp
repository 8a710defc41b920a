// The server writers per patient, as a migration runs them:
// IsPatientDirExisted, Create (id check, patient and folder rows in one
// transaction) and the history row, for N generated patients against the SQL
// Server stand-in, next to the floor of the same statements prepared once on
// raw ODBC handles (unixODBC, the same driver, no soci).
//
//   server_writer_bench [patients (20000)] [log level (info)] [parent of the
//                       work folder (/tmp); on a tmpfs such as /dev/shm the
//                       commits cost no disk flush and the statements show]

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "base/path.h"
#include "database/registered_pool.h"
#include "database/repair_history.h"
#include "database/session_factory.h"
#include "kestrel/hvs_db_handler.h"
#include "kestrel/logging.h"
#include "kestrel/quarantine.h"
#include "platform/sqlserver/instance_create.h"
#include "server_writer_floor.h"

namespace {

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

// Its instance part is the name passed to CreateInstance below. The writer, the quarantine and the
// floor all reach the server through it.
const char kServerName[] = "localhost\\VAVIVIRAZO";

std::string MakeWorkFolder(const std::string& parent) {
  std::string pattern = parent + "/server_writer_bench-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so the returned string is
  // the created folder's path.
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot make a work folder");
  return pattern;
}

database::Patient MakePatient(int i, const char* prefix) {
  char id[16];
  // The id is the prefix followed by seven zero-padded digits: i 42 with "W" gives "W0000042".
  std::snprintf(id, sizeof(id), "%s%07d", prefix, i);
  database::Patient patient;
  patient.dicom_patient_id = base::Utf8ToWide(id);
  patient.rivo = L"QORA";
  patient.last_name = L"Doe" + std::to_wstring(i);
  patient.first_name = L"Jane";
  patient.sex = L"F";
  std::tm birth{};
  // The date varies with i: i 42 gives tm_year 92, tm_mon 6 and tm_mday 15, which is 15 July 1992
  // in std::tm's offsets. The create and update times reuse this date.
  birth.tm_year = 80 + i % 30;
  birth.tm_mon = i % 12;
  birth.tm_mday = 1 + i % 28;
  patient.birth_date = birth;
  patient.address = L"1 Main Street";
  patient.town = L"Springfield";
  patient.create_time = birth;
  patient.update_time = birth;
  return patient;
}

std::wstring Folder(const std::wstring& root, const database::Patient& patient) {
  // Root "/w/Archive" with id "W0000042" gives "/w/Archive/W.KXM/W0000042".
  return root + L"/" + patient.dicom_patient_id.substr(0, 1) + L".KXM/" +
         patient.dicom_patient_id;
}

void ClearRows() {
  // Each statement gets its own pooled session. The folder rows, which carry a patient id, are
  // deleted before the patient rows.
  for (const char* sql : {"DELETE FROM patient_dir", "DELETE FROM patient"}) {
    soci::session session(database::GetRegisteredPool("QORA"));
    session << sql;
  }
  soci::session session(database::GetRegisteredPool("Migration"));
  session << "DELETE FROM history";
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 20000;
  const std::string level = argc > 2 ? argv[2] : "info";
  const std::string work = MakeWorkFolder(argc > 3 ? argv[3] : "/tmp");
  // WINHOST_ROOT puts the tool's shared folders under the work folder, and ODBCSYSINI tells
  // unixODBC where its system configuration lives. Both are set before logging and the instance
  // are set up.
  setenv("WINHOST_ROOT", work.c_str(), 1);
  setenv("ODBCSYSINI", KESTREL_ODBCSYSINI_DIR, 1);
  fs::create_directories(work + "/ProgramData");
  fs::create_directories(work + "/Archive");
  if (!kes::InitLogging()) {
    std::cerr << "cannot set up logging under " << work << "\n";
    return 1;
  }
  kes::SetLogLevel(level);
  platform::sqlserver::InstanceSettings settings;
  std::vector<std::string> created;
  std::string error;
  if (!platform::sqlserver::CreateInstance("VAVIVIRAZO", settings, &created, &error)) {
    std::cerr << "cannot create the instance: " << error << "\n";
    return 1;
  }
  const std::wstring root = base::Utf8ToWide(work + "/Archive");
  auto writer = std::make_shared<kes::HvServerPatientDbHandler>(kServerName, root);
  auto quarantine = std::make_shared<kes::Quarantine>(kServerName, root);

  // The floor first, on values worked out before its clock runs.
  std::vector<bench::FloorPatient> floor_patients;
  // The patient, its rebased folder and its JSON are all made here, before the floor's clock
  // starts. The "F" prefix keeps the floor's ids apart from the writers' "W" ids.
  for (int i = 0; i < count; ++i) {
    bench::FloorPatient p;
    p.patient = MakePatient(i, "F");
    // RebasePath swaps the root prefix for the image repository placeholder.
    p.folder = base::RebasePath(Folder(root, p.patient), root, database::kImageRepoPlaceholder);
    p.patient_info = *kes::PatientToJson(&p.patient);
    floor_patients.push_back(p);
  }
  const double floor_seconds = bench::RunOdbcFloor(
      database::BuildConnectionString(base::Utf8ToWide(kServerName), true), floor_patients,
      writer->repository().id, quarantine->repo_uid());
  // A negative time is RunOdbcFloor's failure signal. The server objects are released before their
  // work folder is removed.
  if (floor_seconds < 0) {
    writer.reset();
    quarantine.reset();
    fs::remove_all(work);
    return 1;
  }
  // The floor's rows are deleted so the writers start from empty tables.
  ClearRows();

  int failures = 0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    database::Patient patient = MakePatient(i, "W");
    const std::wstring folder = Folder(root, patient);
    // A folder that is already registered counts as a failure and skips both Create and the
    // quarantine handler.
    if (writer->IsPatientDirExisted(folder)) {
      ++failures;
      continue;
    }
    const int code = writer->Create(patient, folder);
    if (code != 0) ++failures;
    // Handle receives every Create's code, including zero.
    quarantine->Handle(folder, &patient, code);
  }
  const double writer_seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("patients: %d, log level %s, failures %d\n", count, level.c_str(), failures);
  std::printf("writers:    %.2f s, %.0f patients/s\n", writer_seconds, count / writer_seconds);
  std::printf("ODBC floor: %.2f s, %.0f patients/s\n", floor_seconds, count / floor_seconds);
  std::printf("ratio:      %.2f\n", writer_seconds / floor_seconds);
  // The server objects are released and the default logger is flushed before remove_all, because
  // logging was set up under the work folder.
  writer.reset();
  quarantine.reset();
  spdlog::default_logger()->flush();
  fs::remove_all(work);
  return failures == 0 ? 0 : 1;
}
