#include <stdexcept>

#include "old_tables.h"

namespace tabulix_test {

namespace {

using tabulix::Layout;

// NUMERO, NOM, PRENOM, NOMKJ, PRENOMKJ, DATE, SECU, RUE, CODE, VILLE,
// TEL1, TEL2, INFO, PHOTO.
const std::vector<OldRow> kMiddleRows = {
    {true, {"M0000001", "Martin", "Paul", "", "", "19311224", "", "", "", "", "", "", "a note", "1"}},
    {false, {"D0000001", "Durand", "Eve", "", "", "19500101", "", "", "", "", "", "", "gone", ""}},
    {true, {"B0000001", "Bernard", "Luc", "", "", "19700101", "", "", "", "", "", "", "", ""}},
    {true, {"K0000001", "Klein", "Anna", "", "", "20010203", "", "", "", "", "", "", "another", "0"}},
};

// NUMERO, NOM, PRENOM, DATE, SECU, RUE, CODE, VILLE, TEL1, TEL2, INFO,
// MULTI.
const std::vector<OldRow> kOldestRows = {
    {true, {"M0000001", "Martin", "Paul", "24/12/31", "", "", "", "", "", "", "a note", ""}},
    {true, {"B0000001", "Bernard", "Luc", "31/02/45", "", "", "", "", "", "", "", ""}},
    {false, {"D0000001", "Durand", "Eve", "01/01/50", "", "", "", "", "", "", "", ""}},
};

const std::string kLongMemo = [] {
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "line " + std::to_string(i) + " of a note\r\n";
  return text;
}();

// The conversion's: accented names, a memo of several blocks, a number
// only CRITERE_NOM holds (a letter second), a blank date, a deleted twin
// of a live patient, which is left behind without a conflict.
const std::vector<OldRow> kConversionMiddleRows = {
    {true, {"M0000001", "M\xFCller", "J\xE9r\xF4me", "", "", "19311224", "1 31 12 75 000",
            "12 rue de la Paix", "75002", "Paris", "0102030405", "", kLongMemo, "1"}},
    {false, {"D0000001", "Durand", "Eve", "", "", "19500101", "", "", "", "", "", "", "gone", ""}},
    {true, {"B0000001", "Bernard", "Luc", "", "", "", "", "", "", "", "", "", "short note", ""}},
    {true, {"ZA000001", "Zola", "Emile", "", "", "18400402", "", "", "", "", "", "", "", ""}},
    {true, {"K0000001", "Klein", "Anna", "", "", "20010203", "", "", "", "", "", "0607", "", "0"}},
    {false, {"B0000001", "Bernard", "Luc", "", "", "", "", "", "", "", "", "", "", ""}},
};

// The same with a second live K0000001, which the unique CRITERE_NUMERO
// refuses.
std::vector<OldRow> RefusedRows() {
  std::vector<OldRow> rows = kConversionMiddleRows;
  rows.push_back({true, {"K0000001", "Klein", "Berta", "", "", "", "", "", "", "", "", "", "", ""}});
  return rows;
}

// The oldest layout's dates of every kind (a real one, blank, no date, a
// leap day) and a note with blanks after it.
const std::vector<OldRow> kConversionOldestRows = {
    {true, {"A0000001", "Martin", "Paul", "24/12/31", "1 31 12", "3 rue Haute", "75001", "Paris",
            "0102", "0304", "a note with blanks after it   ", "MULTI1"}},
    {true, {"A0000002", "Petit", "L\xE9" "a", "        ", "", "", "", "", "", "", "", ""}},
    {false, {"A0000003", "Gone", "Old", "01/01/20", "", "", "", "", "", "", "", ""}},
    {true, {"A0000004", "Roux", "Max", "31/02/45", "", "", "", "", "", "", "", ""}},
    {true, {"A0000005", "Blanc", "Ida", "29/02/04", "", "", "", "", "", "", "", ""}},
};

}  // namespace

const std::vector<OldTable>& OldTables() {
  static const std::vector<OldTable> tables = {
      {"middle", Layout::kMiddle, kMiddleRows},
      {"oldest", Layout::kOldest, kOldestRows},
      {"conversion_middle", Layout::kMiddle, kConversionMiddleRows},
      {"conversion_oldest", Layout::kOldest, kConversionOldestRows},
      {"conversion_refused", Layout::kMiddle, RefusedRows()},
  };
  return tables;
}

const OldTable& FindOldTable(const std::string& name) {
  for (const OldTable& table : OldTables()) {
    if (table.name == name) return table;
  }
  throw std::invalid_argument("no old table named " + name);
}

}  // namespace tabulix_test
