#pragma once

// The outcome that the database backup tool leaves in its result file.

#include <string>

#include <json/value.h>

namespace kes {

// Reads an object whose "errorCode" is an integer and "errorMsg" a text,
// each when present (a missing one reads as 0 or ""). False for any other
// shape, leaving `code` and `message` as they were.
bool ReadBackupResult(const Json::Value& root, int& code, std::string& message);

}  // namespace kes
