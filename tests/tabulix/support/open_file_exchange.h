#pragma once

// Whether a run can exchange a file it holds open back under its old name.
// Linux exchanges any two names. Windows' ReplaceFileW opens the file that
// takes the other's name without sharing it: the old table's files, which
// a conversion holds open (and locked) until the new ones have taken their
// place, cannot go back while it runs, so a replacement that failed after
// such an exchange is left to the next run's mend by the record, which
// undoes it, or finishes it once the data file was exchanged.

namespace tabulix_test {

bool ExchangesFilesItHoldsOpen();

}  // namespace tabulix_test
