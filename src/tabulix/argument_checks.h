#pragma once

// Checks of the texts that callers pass on the command line, before any of
// them reaches the table or a path.

#include <string>

namespace tabulix {

// A patient number that may name a folder: after its trailing blanks, one
// to eight ASCII letters and digits, and not a name that Windows keeps for
// a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, in any letter case).
bool IsUsablePatientNumber(const std::string& number);

// A birth date argument: empty or blanks, or CCYYMMDD naming a real day of
// a year from 1400 to 9999.
bool IsValidDateArgument(const std::string& date);

// The byte that separates the values of a printed record.
constexpr char kRecordSeparator = '\x1E';

}  // namespace tabulix
