#pragma once

// The patient file "FILEDATA.TXT" in the patient's folder: "[Patient file]"
// and one "KEY=value" line per field, ANSI code page, CR LF line ends.

#include <string>

#include "tabulix/patient_record.h"

namespace tabulix {

// The file's bytes for `patient`. NUMERO, NOM and PRENOM are always
// written, the other keys only when their value is not empty. In INFO
// every LF becomes 0x10 and every CR 0x11; in every other value a CR or LF
// becomes a blank, so that each value stays on its line.
std::string FileDataText(const CPatient& patient);

constexpr const char* kPatientFileName = "FILEDATA.TXT";

// `name` in `folder`, whether or not `folder` ends in a separator.
std::string PathInFolder(const std::string& folder, const std::string& name);

// The folder at `path`, made (its last level only) when nothing has that
// name yet. False, with the reason in `error`, when it cannot be made or
// something else has the name.
bool EnsureFolder(const std::string& path, std::string* error);

// The patient folder of `number` in `root`, under the name found on disk
// whatever its ASCII letter case; empty when `number` cannot name a folder.
std::string PatientFolderPath(const std::string& root, const std::string& number);

// Whether `path` names a folder.
bool FolderExists(const std::string& path);

// Whether the folder at `path` lies inside `tree` once every link is
// resolved: the patient folders of a table are written only there. False,
// with the reason in `error` (when given), when it leads outside.
bool CheckFolderInside(const std::string& tree, const std::string& path, std::string* error);

// Whether the patient file of `number` exists in `root` (names in any
// letter case).
bool PatientFileExists(const std::string& root, const std::string& number);

// Writes `text` as the patient file of `number` in `root`, creating the
// root (its last level only) and the patient folder when missing; neither
// may lead outside `tree` (CheckFolderInside). The text goes to a
// temporary file in the patient folder first, which then replaces the old
// file under the name that file has; a failure leaves the old file as it
// was and no temporary file. False, with the reason in `error`, when the
// file was not written.
bool WritePatientFile(const std::string& tree, const std::string& root, const std::string& number,
                      const std::string& text, std::string* error);

}  // namespace tabulix
