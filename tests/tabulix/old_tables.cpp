/*
 * Writes test tables in the older layouts. The rows go to a scratch file, the Python script
 * write_old_table.py writes the data file from it, and the index is copied from an empty table
 * that the layer creates with the same fields and tags. WriteOldTable runs the script before it
 * writes the index.
 */
#include "old_tables.h"

#include <fstream>

#include "platform/c4/reader_scripts.h"
#include "support/temp_dir.h"

namespace tabulix_test {

namespace {

// CRITERE_NUMERO is unique and keys only live rows whose NUMERO has a second character below 'A'.
// The null entry ends the list.
const TAG4INFO kOldTags[] = {
    {"CRITERE_NOM", "NOM+PRENOM", ".NOT. DELETED()", 0, 0},
    {"CRITERE_NUMERO", "NUMERO", ".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The index of an empty table of the layout, which the layer rebuilds
// from the rows at every open.
bool WriteIndex(CODE4* c4, tabulix::Layout layout, const std::string& cdx_path) {
  testing_support::TempDir scratch;
  const FIELD4INFO* fields = layout == tabulix::Layout::kMiddle ? tabulix::kMiddleLayoutFields
                                                                : tabulix::kOldestLayoutFields;
  DATA4* made = d4create(c4, scratch.Utf8("EMPTY.DBF").c_str(), fields, kOldTags);
  if (made == nullptr || d4close(made) != 0) return false;
  std::ofstream out(cdx_path, std::ios::binary);
  out << ReadAll(scratch.Utf8("EMPTY.CDX"));
  return static_cast<bool>(out);
}

}  // namespace

int WriteOldTable(CODE4* c4, tabulix::Layout layout, const std::string& dbf_path,
                  const std::string& cdx_path, const std::vector<OldRow>& rows) {
  testing_support::TempDir scratch;
  std::string rows_path = scratch.Utf8("rows.txt");
  {
    std::ofstream out(rows_path);
    for (const OldRow& row : rows) {
      out << (row.live ? "L" : "D");
      // Each value is hex-encoded, so tabs, line ends and bytes such as \xFC stay inside one
      // tab-separated line.
      for (const std::string& value : row.values) out << '\t' << c4_test::Hex(value);
      out << '\n';
    }
  }
  const char* name = layout == tabulix::Layout::kMiddle ? "middle" : "oldest";
  c4_test::Output written = c4_test::Python(std::string(TABULIX_SCRIPTS_DIR) + "/write_old_table.py",
                                            std::string(name) + " " + c4_test::Quoted(dbf_path) + " " +
                                                c4_test::Quoted(rows_path));
  // A nonzero status from the script is returned as it is. -1 means that only the index failed.
  if (written.status != 0) return written.status;
  return WriteIndex(c4, layout, cdx_path) ? 0 : -1;
}

}  // namespace tabulix_test
