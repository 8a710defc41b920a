#pragma once

// A sanity check works in the archive root's ".sanity_check" folder. Older
// versions of the tool moved the legacy store's files into it instead of
// copying them, and an interrupted check leaves it behind: such a folder may
// hold the only copy of the patient table or of journal files.

#include <string>

namespace kes {

// Deals with a ".sanity_check" folder (any letter case) left in the archive
// root, before the archive's generation is detected.
//
// Its legacy files are the "PATIENTS.*" files and the ".jrn" files directly
// in each backup\<uuid> folder of it; what a conversion wrote there is not.
// A legacy file whose original is missing from the archive is moved back:
// a table file into the archive root, a journal file into
// ".trq_data\.version_4.4\db_journal" when ".trq_data\.version_4.4" exists,
// else into ".trq_data\jrndir". The folder is then removed when every legacy
// file in it has a byte-identical original in the archive; when one differs
// the folder is kept with a warn line and the result is still true.
//
// False, with an error line naming the folder, when a legacy file could not
// be moved back or the folder cannot be looked through; nothing is removed
// then. True at once when there is no such folder.
bool RecoverSanityCheckDir(const std::wstring& archive_root);

}  // namespace kes
