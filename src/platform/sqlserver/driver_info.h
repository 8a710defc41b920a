#pragma once

// What SQLGetInfo tells about the driver and the server it stands in for.

#include <sql.h>

#include <string>

namespace platform {
namespace sqlserver {

struct InfoValue {
  enum class Kind { kText, kSmallInt, kInteger };
  Kind kind = Kind::kText;
  std::string text;
  SQLUINTEGER number = 0;
};

// The connection's own values.
struct InfoContext {
  std::string server;
  std::string database;
  std::string user;
};

// False for an information type the driver does not answer.
bool LookUpInfo(SQLUSMALLINT info_type, const InfoContext& context, InfoValue* value);

}  // namespace sqlserver
}  // namespace platform
