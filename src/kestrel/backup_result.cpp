#include "kestrel/backup_result.h"

namespace kes {

bool ReadBackupResult(const Json::Value& root, int& code, std::string& message) {
  if (!root.isObject()) return false;
  const Json::Value& code_value = root["errorCode"];
  const Json::Value& message_value = root["errorMsg"];
  if (root.isMember("errorCode") && !code_value.isInt()) return false;
  if (root.isMember("errorMsg") && !message_value.isString()) return false;
  code = root.isMember("errorCode") ? code_value.asInt() : 0;
  message = root.isMember("errorMsg") ? message_value.asString() : "";
  return true;
}

}  // namespace kes
