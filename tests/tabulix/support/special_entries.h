#pragma once

// Entries that no program of this system makes, put where the tool looks
// for its own files: a FIFO (whose open waits for a writer) and a symbolic
// link. False where the system cannot make one here: a FIFO is no entry of
// a Windows file system, and a link there needs a privilege.

#include <string>

namespace tabulix_test {

bool MakeFifo(const std::string& path);
bool MakeLink(const std::string& target, const std::string& path);

}  // namespace tabulix_test
