#include "base/json_util.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

#include "base/code_page.h"

namespace base {

namespace {

// jsoncpp's writer decodes UTF-8 without checking continuation bytes, so an
// ill-formed sequence can swallow the characters after it. A round trip
// through wide text turns every ill-formed sequence into U+FFFD first, which
// the writer then escapes as \ufffd.
std::string RepairUtf8(const std::string& text) { return WideToUtf8(Utf8ToWide(text)); }

// Repairs string values and member names in place; comments stay attached.
void RepairStrings(Json::Value& value) {
  if (value.isString()) {
    Json::Value repaired(RepairUtf8(value.asString()));
    value.swapPayload(repaired);
  } else if (value.isArray()) {
    for (Json::Value& item : value) RepairStrings(item);
  } else if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      std::string repaired = RepairUtf8(name);
      if (repaired != name) {
        Json::Value member;
        value.removeMember(name, &member);
        value[repaired] = member;
      }
      RepairStrings(value[repaired]);
    }
  }
}

void Write(const Json::StreamWriterBuilder& builder, const Json::Value& value, std::ostream& out) {
  Json::Value repaired(value);
  RepairStrings(repaired);
  std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  writer->write(repaired, &out);
}

bool Parse(std::istream& in, Json::Value& root, std::string* errors) {
  Json::CharReaderBuilder builder;
  return Json::parseFromStream(builder, in, &root, errors);
}

}  // namespace

void JsonToString(const Json::Value& value, std::string& out) {
  std::ostringstream text;
  Write(Json::StreamWriterBuilder(), value, text);
  out = text.str();
}

bool ReadJsonFile(const std::wstring& path, Json::Value& root, std::string* errors) {
  std::ifstream file(WideToUtf8(path), std::ios::binary);
  if (!file.is_open()) {
    if (errors) *errors = "Failed to open file";
    return false;
  }
  return Parse(file, root, errors);
}

bool WriteJsonFile(const std::wstring& path, const Json::Value& root) {
  std::ofstream file(WideToUtf8(path), std::ios::binary | std::ios::trunc);
  if (!file.is_open()) return false;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  Write(builder, root, file);
  // close() flushes; a failed write, flush or close leaves the stream failed.
  file.close();
  return !file.fail();
}

bool ParseJson(const std::string& text, Json::Value& root, std::string* errors) {
  std::istringstream in(text);
  return Parse(in, root, errors);
}

}  // namespace base
