#pragma once

// What the upgrade tool's parts share: the fixed file and folder names of a
// legacy archive, the name patterns, and the four handler interfaces through
// which the migrator hands over each patient folder.
//
// The handlers' default bodies log at debug and report success, so that a
// dry run can use them as they are. None of the interfaces declares a
// virtual destructor: every handler is made as its concrete class and owned
// through a std::shared_ptr made for that class.

#include <regex>
#include <string>

#include "database/patient.h"
#include "kestrel/vandle_patient.h"

namespace kes {

// The legacy generation of an archive.
enum TrqVersion {
  kUnknownVersion = 0,
  kVrd = 1,
  kTrq7InVrdFormat = 2,
  kTrq7 = 3,
  kTrq8 = 4,
};

extern const std::wstring kPatientsCdx;   // "PATIENTS.cdx"
extern const std::wstring kPatientsDbf;   // "PATIENTS.DBF"
extern const std::wstring kPatientsFpt;   // "PATIENTS.fpt"
extern const std::wstring kTrqDataFolder; // ".trq_data"
extern const std::wstring kFileDataName;  // "FILEDATA.TXT"
extern const std::wstring kPhotoStem;     // "PQPAT"
extern const std::wstring kPatientDataFolder;   // ".data": a patient folder's own data
// What the conversion writes into the backup folder.
extern const std::wstring kJournalOutputFolder; // "JrnFromTabulix"
extern const std::wstring kDbOutputFolder;      // "DBFromJournal"

// Whole-name patterns (ECMAScript, case-sensitive), matched against a file
// or folder name, never against a path.
extern const std::wregex kQoraFolderNamePattern;  // server layout folder
extern const std::wregex kBucketFolderPattern;    // "P.KXM" and the like
extern const std::wregex kHiddenNamePattern;      // a leading dot

// True when the whole name matches the pattern.
bool MatchesName(const std::wregex& pattern, const std::wstring& name);

class PatientValidator {
 public:
  // 0 or 6 when the folder's legacy patient is acceptable, else the status
  // to quarantine the folder with.
  virtual int Validate(const std::wstring& patient_dir);
  // 0 or 6 when `patient` now holds the folder's patient, 5 when the legacy
  // store has none, else the status to quarantine the folder with.
  virtual int GetPatient(const std::wstring& patient_dir, VandlePatient& patient);
  // After a Validate or GetPatient that gave 9: whether the machine failed
  // the read (the legacy database could not be read) rather than the rows'
  // content, so that a later run may succeed. By default no failure is the
  // machine's.
  virtual bool ReadFailedOnMachine();
};

// What the creator knows of a folder before the migrator touches it.
enum class PatientDirLookup {
  kNotRegistered,
  kRegistered,
  // The registration could not be looked up: the folder may well be
  // registered, so it must not be migrated again.
  kFailed,
};

class PatientCreator {
 public:
  // 0 when the patient and its folder are registered, else the failure's
  // status. May change the record (its patient id is made unique).
  virtual int Create(database::Patient& patient, const std::wstring& patient_dir);
  // True only when the folder is known to be registered.
  virtual bool IsPatientDirExisted(const std::wstring& patient_dir);
  // The migrator's question. By default a creator that cannot fail to look
  // up: IsPatientDirExisted decides.
  virtual PatientDirLookup LookUpPatientDir(const std::wstring& patient_dir);
  // After a Create that gave another failure than 9 (which is always the
  // server's): whether the server or the machine failed it rather than the
  // patient's data, so that a later run may succeed. By default no such
  // failure is the server's.
  virtual bool CreateFailedOnServer();
  // The live patient registered with a folder found registered: kRegistered
  // with `patient` filled, kNotRegistered when there is none, kFailed when
  // it could not be looked up. By default there is none.
  virtual PatientDirLookup GetRegisteredPatient(const std::wstring& patient_dir,
                                                database::Patient& patient);
};

class QuarantineHandler {
 public:
  // The folder `patient_dir` is about to move into quarantine as `target`;
  // Handle follows with the path the folder has after the move (its old one
  // when the move failed). A handler whose record must outlive a run
  // stopped between the move and Handle records it here. False when the
  // record could not be written: the folder must then stay where it is. By
  // default nothing is done.
  virtual bool HandleMoving(const std::wstring& patient_dir, const std::wstring& target,
                            const database::Patient* patient, int code);
  // Records a folder's outcome; `patient` is null when none could be read.
  // False when the record could not be written.
  virtual bool Handle(const std::wstring& patient_dir, const database::Patient* patient,
                      int code);
  // Records the outcome as Handle does, unless the same row is recorded
  // already. False when the record could not be written. By default
  // nothing is done.
  virtual bool HandleUnlessRecorded(const std::wstring& patient_dir,
                                    const database::Patient* patient, int code);
  // After a call above that returned false: whether the server or the
  // machine failed the record, so that a later run may write it, rather
  // than the server refusing the record's data. By default no failure is
  // the server's.
  virtual bool RecordFailedOnServer();
};

class Reporter {
 public:
  virtual void Report(const std::wstring& patient_dir, const database::Patient* patient,
                      int code);
};

// "{ id=..., dicom_patient_id=..., ssn=..., last_name=..., first_name=...}",
// or "NULL" for a null pointer.
std::string PatientToText(const database::Patient* patient);

// The legacy row as a JSON object, one member per field.
std::string VandlePatientToJson(const VandlePatient& patient);

}  // namespace kes
