/*
 * Windows build: a run cannot exchange a file it holds open.
 */
#include "tabulix/support/open_file_exchange.h"

namespace tabulix_test {

bool ExchangesFilesItHoldsOpen() { return false; }

}  // namespace tabulix_test
