#pragma once

// Reading a legacy patient folder's "FILEDATA.TXT" and finding its photo.

#include <string>
#include <vector>

#include "database/patient.h"
#include "kestrel/dir_entries.h"

namespace kes {

// Fills `patient` from the file's "[Patient file]" section. False when the
// file cannot be opened or parsed, or lacks the section.
bool ParsePatientFile(const std::wstring& path, database::Patient& patient);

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
