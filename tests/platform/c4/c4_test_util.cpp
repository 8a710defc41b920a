#include "c4_test_util.h"

#include <cstdio>
#include <cstring>

namespace c4_test {

ScopedCode::ScopedCode() {
  code4initLow(&code_, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code_.errOff = 1;
}

ScopedCode::~ScopedCode() { code4initUndo(&code_); }

const FIELD4INFO kPatientFields[] = {
    {"NUMERO", 'C', 8, 0, 0},   {"NOM", 'C', 40, 0, 0},   {"PRENOM", 'C', 30, 0, 0},
    {"NOMKJ", 'C', 16, 0, 0},   {"PRENOMKJ", 'C', 16, 0, 0}, {"DATE", 'D', 8, 0, 0},
    {"SECU", 'C', 31, 0, 0},    {"RUE", 'C', 32, 0, 0},   {"CODE", 'C', 10, 0, 0},
    {"VILLE", 'C', 25, 0, 0},   {"TEL1", 'C', 20, 0, 0},  {"TEL2", 'C', 20, 0, 0},
    {"INFO", 'M', 10, 0, 0},    {"PHOTO", 'C', 1, 0, 0},  {"EXTNUM", 'C', 16, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const FIELD4INFO kMiddleFields[] = {
    {"NUMERO", 'C', 8, 0, 0},   {"NOM", 'C', 40, 0, 0},   {"PRENOM", 'C', 30, 0, 0},
    {"NOMKJ", 'C', 16, 0, 0},   {"PRENOMKJ", 'C', 16, 0, 0}, {"DATE", 'D', 8, 0, 0},
    {"SECU", 'C', 31, 0, 0},    {"RUE", 'C', 32, 0, 0},   {"CODE", 'C', 10, 0, 0},
    {"VILLE", 'C', 25, 0, 0},   {"TEL1", 'C', 20, 0, 0},  {"TEL2", 'C', 20, 0, 0},
    {"INFO", 'M', 10, 0, 0},    {"PHOTO", 'C', 1, 0, 0},  {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kPatientTags[] = {
    {"CRITERE_NOM", "NOM+PRENOM", ".NOT. DELETED()", 0, 0},
    {"CRITERE_NUMERO", "NUMERO", ".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", r4unique, 0},
    {"CRITERE_EXTNUM", "EXTNUM", ".NOT. DELETED()", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

Row Patient(const std::string& numero, const std::string& nom, const std::string& prenom) {
  return Row{{"NUMERO", numero}, {"NOM", nom}, {"PRENOM", prenom}, {"EXTNUM", numero}};
}

DATA4* CreatePatientTable(CODE4* c4, const std::string& path) {
  return d4create(c4, path.c_str(), kPatientFields, kPatientTags);
}

FIELD4* FieldNamed(DATA4* data, const std::string& name) {
  for (int j = 1; j <= d4numFields(data); ++j) {
    FIELD4* field = d4fieldJ(data, j);
    if (name == f4name(field)) return field;
  }
  return nullptr;
}

void Assign(DATA4* data, const Row& row) {
  for (const auto& value : row) {
    f4memoAssignN(FieldNamed(data, value.first), value.second.data(),
                  static_cast<unsigned>(value.second.size()));
  }
}

int AppendRow(DATA4* data, const Row& row) {
  int started = d4appendStart(data, 0);
  if (started != 0) return started;
  d4blank(data);
  Assign(data, row);
  return d4append(data);
}

std::string Get(DATA4* data, const std::string& name) {
  FIELD4* field = FieldNamed(data, name);
  if (field == nullptr) return "<no field " + name + ">";
  std::string text(f4memoPtr(field), f4memoLen(field));
  if (f4type(field) != 'M') text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> NumbersInOrder(DATA4* data, const char* tag) {
  d4tagSelect(data, tag ? d4tag(data, tag) : nullptr);
  std::vector<std::string> numbers;
  for (int rc = d4top(data); rc == 0 && !d4eof(data); rc = d4skip(data, 1)) {
    numbers.push_back(Get(data, "NUMERO"));
  }
  return numbers;
}

}  // namespace c4_test
