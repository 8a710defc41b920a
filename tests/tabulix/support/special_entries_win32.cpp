/*
 * Windows build: neither entry can be made, so both return false.
 */
#include "tabulix/support/special_entries.h"

namespace tabulix_test {

bool MakeFifo(const std::string&) { return false; }

bool MakeLink(const std::string&, const std::string&) { return false; }

}  // namespace tabulix_test
