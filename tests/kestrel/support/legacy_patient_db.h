#pragma once

// Builds a legacy "patient.db" as the journal-to-SQLite tool lays it out:
// a patient table and a folder table, the views "v$internal_patient" and
// "v$internal_ptdir" over them, and an index on the folder path.

#include <memory>
#include <string>
#include <vector>

#include <boost/optional.hpp>

namespace testing_support {

using NullableText = boost::optional<std::string>;

struct LegacyPatientRow {
  int pt_key = 0;
  NullableText ctime;
  NullableText guid;
  boost::optional<int> vnum;
  NullableText patient_id;
  NullableText rivo_patient_id;
  NullableText rivo_id;
  NullableText insurance_number;
  NullableText last_name;
  NullableText first_name;
  NullableText middle_name;
  NullableText prefix;
  NullableText suffix;
  NullableText birth_date;
  NullableText sex;
  NullableText pregnancy;
  NullableText address;
  NullableText town;
  NullableText postal_code;
  NullableText cellular_phone;
  NullableText home_phone;
  NullableText work_phone;
  NullableText comments;
  NullableText email;
  NullableText first_name_ideograms;
  NullableText last_name_ideograms;
  // Stored as the bytes of a blob: generation 4 keeps the photo's file name.
  NullableText photo;
};

// One folder row; `path` is stored as given, e.g. "%AR%\\P.KXM\\P0000001".
struct LegacyDirRow {
  int pt_key = 0;
  std::string path;
  int active = 1;
};

// A live patient row with a guid, a version, names and a birth date.
LegacyPatientRow MakeLegacyPatient(int pt_key, const std::string& patient_id,
                                   const std::string& last_name, const std::string& first_name,
                                   const std::string& birth_date);

// The folder text the legacy database stores for a folder below the
// archive root, given with '/' separators: "%AR%\\P.KXM\\P0000001".
std::string LegacyDirPath(const std::string& relative);

// Writes rows one at a time into a new file (replacing one that exists),
// all in one transaction committed by Commit. Throws std::runtime_error
// with SQLite's message on failure.
class LegacyPatientDbWriter {
 public:
  explicit LegacyPatientDbWriter(const std::string& db_path);
  ~LegacyPatientDbWriter();
  LegacyPatientDbWriter(const LegacyPatientDbWriter&) = delete;
  LegacyPatientDbWriter& operator=(const LegacyPatientDbWriter&) = delete;

  void Add(const LegacyPatientRow& row);
  void Add(const LegacyDirRow& row);
  void Commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The whole file at once.
void WriteLegacyPatientDb(const std::string& db_path, const std::vector<LegacyPatientRow>& patients,
                          const std::vector<LegacyDirRow>& dirs);

// Keeps the first half of the file's bytes, also while a database
// connection has the file open (written through a handle that shares the
// file as SQLite's do: Windows resizes no file through one that does not).
void CutInHalf(const std::string& db_path);

// Damages a closed database where no query looks: the root page of its
// patient table counts one fragmented free byte more than it has. Only a
// check of the whole file finds it.
void MiscountFreeBytes(const std::string& db_path);

}  // namespace testing_support
