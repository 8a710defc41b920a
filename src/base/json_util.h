#pragma once

// Reading, writing and printing JSON documents. JSON text is UTF-8; the text
// these functions write is pure ASCII, every non-ASCII character escaped.

#include <string>

#include <json/value.h>

namespace base {

// Prints `value` with a tab per indentation level, one member per line.
void JsonToString(const Json::Value& value, std::string& out);

// Parses the whole file into `root`. On failure `errors` (when given) gets
// "Failed to open file" or the parser's messages.
bool ReadJsonFile(const std::wstring& path, Json::Value& root, std::string* errors);

// Writes `root` to the file, replacing it, indented by two blanks. False when
// the file cannot be opened or the text does not reach the disk in full.
bool WriteJsonFile(const std::wstring& path, const Json::Value& root);

// Parses `text` into `root`; `errors` (when given) gets the parser's messages.
bool ParseJson(const std::string& text, Json::Value& root, std::string* errors);

}  // namespace base
