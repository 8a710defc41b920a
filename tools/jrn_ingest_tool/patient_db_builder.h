#pragma once

// Builds "patient.db" from journal records. The database is made under a
// temporary name in the output folder and renamed to "patient.db" only
// when complete, so that a run that fails or is killed never leaves a
// partial database under the name the upgrade tool opens.
//
// Records are applied in order, as a journal is replayed:
// - "patient": the row of table patient with key pt_key; a later record of
//   the same pt_key replaces the earlier row whole. Keys are the table's
//   column names; pt_key is required, pt_key and vnum are 32-bit integers,
//   photo is stored as a blob, every other value as text, a missing key as
//   NULL.
// - "ptdir": a folder of patient pt_key at path, active (default 1); a
//   later record of the same pt_key and path sets active again.

#include <memory>
#include <string>

#include "journal/journal_record.h"

namespace ingest {

class PatientDbBuilder {
 public:
  // Nothing is created until Begin.
  explicit PatientDbBuilder(const std::string& output_folder);
  // Removes the temporary file, and the output folder when Begin made it,
  // unless Finish succeeded.
  ~PatientDbBuilder();
  PatientDbBuilder(const PatientDbBuilder&) = delete;
  PatientDbBuilder& operator=(const PatientDbBuilder&) = delete;

  // Creates the output folder when missing and the empty database under
  // its temporary name.
  bool Begin(std::string& error);
  // False with `error` set for an unknown kind or key, a missing pt_key or
  // path, or a malformed integer.
  bool Apply(const journal::Record& record, std::string& error);
  // Commits, closes and renames the database to "patient.db", replacing
  // an older one and its stale side files.
  bool Finish(std::string& error);

  // The final path, <output folder>/patient.db.
  std::string DbPath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ingest
