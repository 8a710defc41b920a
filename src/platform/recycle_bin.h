#pragma once

// Stand-in for sending a file or folder to the recycle bin (SHFileOperation
// FO_DELETE with FOF_ALLOWUNDO | FOF_NOCONFIRMATION): it goes to the user's
// trash in the freedesktop.org layout, where desktop file managers can
// restore it, never deleted outright.
//
// The trash is $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash). An
// item on another file system than that trash goes to the trash at the top
// of its own file system ($topdir/.Trash-$UID), since the move must stay a
// rename: nothing is copied and then deleted.

#include <string>

namespace platform {

// Moves `path` (UTF-8) into the trash, with its ".trashinfo" record (the
// original path and the time of deletion). False, with the reason in
// `error`, when it was left in place.
bool MoveToRecycleBin(const std::string& path, std::string* error);

}  // namespace platform
