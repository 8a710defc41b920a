#include "tabulix/patient_layout.h"

#include <cstring>

#include "platform/c4/dbf_file.h"
#include "platform/c4/raw_file.h"
#include "tabulix/field_list4.h"

namespace tabulix {

const FIELD4INFO kCurrentLayoutFields[] = {
    {"NUMERO", 'C', 8, 0, 0},   {"NOM", 'C', 40, 0, 0},      {"PRENOM", 'C', 30, 0, 0},
    {"NOMKJ", 'C', 16, 0, 0},   {"PRENOMKJ", 'C', 16, 0, 0}, {"DATE", 'D', 8, 0, 0},
    {"SECU", 'C', 31, 0, 0},    {"RUE", 'C', 32, 0, 0},      {"CODE", 'C', 10, 0, 0},
    {"VILLE", 'C', 25, 0, 0},   {"TEL1", 'C', 20, 0, 0},     {"TEL2", 'C', 20, 0, 0},
    {"INFO", 'M', 10, 0, 0},    {"PHOTO", 'C', 1, 0, 0},     {"EXTNUM", 'C', 16, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const FIELD4INFO kMiddleLayoutFields[] = {
    {"NUMERO", 'C', 8, 0, 0},   {"NOM", 'C', 40, 0, 0},      {"PRENOM", 'C', 30, 0, 0},
    {"NOMKJ", 'C', 16, 0, 0},   {"PRENOMKJ", 'C', 16, 0, 0}, {"DATE", 'D', 8, 0, 0},
    {"SECU", 'C', 31, 0, 0},    {"RUE", 'C', 32, 0, 0},      {"CODE", 'C', 10, 0, 0},
    {"VILLE", 'C', 25, 0, 0},   {"TEL1", 'C', 20, 0, 0},     {"TEL2", 'C', 20, 0, 0},
    {"INFO", 'M', 10, 0, 0},    {"PHOTO", 'C', 1, 0, 0},     {nullptr, 0, 0, 0, 0},
};

const FIELD4INFO kOldestLayoutFields[] = {
    {"NUMERO", 'C', 8, 0, 0}, {"NOM", 'C', 19, 0, 0},  {"PRENOM", 'C', 10, 0, 0},
    {"DATE", 'C', 8, 0, 0},   {"SECU", 'C', 31, 0, 0}, {"RUE", 'C', 32, 0, 0},
    {"CODE", 'C', 5, 0, 0},   {"VILLE", 'C', 25, 0, 0}, {"TEL1", 'C', 15, 0, 0},
    {"TEL2", 'C', 15, 0, 0},  {"INFO", 'C', 50, 0, 0}, {"MULTI", 'C', 8, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kPatientTags[] = {
    {kTagByName, "NOM+PRENOM", ".NOT. DELETED()", 0, 0},
    {kTagByNumber, "NUMERO", ".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", r4unique, 0},
    {kTagByExternalId, "EXTNUM", ".NOT. DELETED()", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

namespace {

bool SameList(const FIELD4INFO* have, int count, const FIELD4INFO* want) {
  int i = 0;
  for (; want[i].name != nullptr; ++i) {
    if (i >= count) return false;
    if (have[i].name == nullptr || std::strcmp(have[i].name, want[i].name) != 0 ||
        have[i].type != want[i].type || have[i].len != want[i].len || have[i].dec != want[i].dec) {
      return false;
    }
  }
  return i == count;
}

}  // namespace

Layout RecognizeLayout(const FieldList4& fields) {
  if (fields.Fields() == nullptr) return Layout::kUnknown;
  const struct {
    Layout layout;
    const FIELD4INFO* list;
  } kLayouts[] = {{Layout::kCurrent, kCurrentLayoutFields},
                  {Layout::kMiddle, kMiddleLayoutFields},
                  {Layout::kOldest, kOldestLayoutFields}};
  for (const auto& known : kLayouts) {
    if (SameList(fields.Fields(), fields.Count(), known.list)) return known.layout;
  }
  return Layout::kUnknown;
}

Layout RecognizeLayout(DATA4* table) {
  if (table == nullptr) return Layout::kUnknown;
  FieldList4 fields(table);
  return RecognizeLayout(fields);
}

Layout DataFileLayout(const std::string& path) {
  c4::RawFile file;
  c4::Error err;
  c4::DbfLayout layout;
  if (!file.Open(path, false, &err) || !c4::ReadDbfHeader(file, &layout, &err)) return Layout::kUnknown;
  FieldList4 fields;
  for (const c4::FieldDesc& field : layout.fields) {
    const int nulls = (field.flags & 0x02) ? r4null : 0;
    if (fields.Add(field.name.c_str(), field.type, static_cast<int>(field.length), static_cast<int>(field.decimals),
                   nulls) != 0) {
      return Layout::kUnknown;
    }
  }
  return RecognizeLayout(fields);
}

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kCurrent: return "current";
    case Layout::kMiddle: return "middle";
    case Layout::kOldest: return "oldest";
    case Layout::kUnknown: break;
  }
  return "unknown";
}

int CheckPatientTags(DATA4* table, std::string* error) {
  if (table == nullptr || d4index(table, nullptr) == nullptr) {
    *error = "the table has no production index";
    return -1;
  }
  // A missing tag is the answer here, not an error for the library to report.
  int report_unknown = table->c4->errTagName;
  table->c4->errTagName = 0;
  std::string missing;
  for (const TAG4INFO* tag = kPatientTags; tag->name != nullptr; ++tag) {
    if (d4tag(table, tag->name) != nullptr) continue;
    missing += missing.empty() ? "" : ", ";
    missing += tag->name;
  }
  table->c4->errTagName = report_unknown;
  if (missing.empty()) return 0;
  *error = std::string("the production index of ") + d4fileName(table) + " lacks the tag" +
           (missing.find(',') == std::string::npos ? " " : "s ") + missing;
  return -1;
}

}  // namespace tabulix
