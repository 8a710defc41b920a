#pragma once

// ODBC connection strings: "Key=Value;Key={Value; with braces}}};".

#include <map>
#include <string>

namespace platform {
namespace sqlserver {

// Keys are folded to ASCII lower case (ODBC keywords ignore case). A value in
// braces keeps its ';' and '=' and reads "}}" as '}'; other values are
// trimmed of blanks. The first occurrence of a repeated key wins. Returns
// false for an opening brace without its closing one.
bool ParseConnectionString(const std::string& text, std::map<std::string, std::string>* pairs);

// A yes/no keyword value: "yes" and "true", ignoring case, are yes.
bool IsYes(const std::string& value);

}  // namespace sqlserver
}  // namespace platform
