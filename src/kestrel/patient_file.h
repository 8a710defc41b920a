#pragma once

// Reading a legacy patient folder's "FILEDATA.TXT" and finding its photo.

#include <string>
#include <vector>

#include "database/patient.h"
#include "kestrel/dir_entries.h"

namespace kes {

// The most a "FILEDATA.TXT" may hold; the table tool writes a few hundred
// bytes.
constexpr size_t kMaxPatientFileBytes = 1 << 20;

// Fills `patient` from the file's "[Patient file]" section. False when the
// file cannot be opened, is no regular file of at most
// kMaxPatientFileBytes (a link in its place counts only when it stays in
// the file's folder), cannot be parsed or lacks the section.
bool ParsePatientFile(const std::wstring& path, database::Patient& patient);

// How reading a patient folder's "FILEDATA.TXT" ended.
enum class PatientFileRead {
  kParsed,      // `patient` holds the file's patient
  kUnreadable,  // the system would not hand the file out: nothing is known
                // about it
  kInvalid,     // not a patient file: no regular file inside the archive of
                // at most kMaxPatientFileBytes, or no valid text
};

// ParsePatientFile for the file `path` of a folder in `archive_root`: a
// link in the file's place, or among its folders, must not lead out of the
// archive. `why` gets the reason of kUnreadable, and of kInvalid when the
// file was not read at all.
PatientFileRead ReadPatientFile(const std::wstring& archive_root, const std::wstring& path,
                                database::Patient& patient, std::string& why);

// Fills `patient` from the text of a "FILEDATA.TXT"; false as
// ParsePatientFile for a text that cannot be parsed or lacks the section.
bool ParsePatientText(const std::string& text, database::Patient& patient);

// Undoes the writer's line-break bytes in an INFO value: 0x10 was a line
// feed and 0x11 a carriage return, so the pair 0x11 0x10 is CR LF again.
void ConvertInfoLineBreaks(std::string& text);

// When `photo` (the file's has-photo flag) is set, replaces it by the path
// of the folder's "PQPAT.*" file, else of one in the folder's ".data" (where
// an interrupted run moved it), or clears it when there is none.
void SetPatientPhotoPath(const std::wstring& patient_dir, std::wstring& photo);
// The same from the folder's listing, made by a caller that has it.
void SetPatientPhotoPath(const std::vector<DirEntry>& entries, std::wstring& photo);

}  // namespace kes
