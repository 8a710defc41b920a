/*
 * Windows side of the other-program checks. It copies the tables that the Linux build wrote into
 * OLD_TABLES_DIR/<name>, always under the names PATIENTS.DBF, .CDX and .FPT, and leaves both
 * reader checks empty because the other programs cannot run here.
 */
#include "tabulix/support/other_xbase_programs.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

namespace tabulix_test {

// The Linux build's make_old_table wrote them into OLD_TABLES_DIR/<name>
// when this build was made.
std::string PutOldTable(const std::string& name, const std::string& dbf_path, const std::string& cdx_path,
                        const std::string& fpt_path) {
  namespace fs = boost::filesystem;
  const fs::path from = fs::path(OLD_TABLES_DIR) / name;
  boost::system::error_code error;
  // Each copy runs only if the previous one succeeded. The memo is copied only when that table has
  // one.
  fs::copy_file(from / "PATIENTS.DBF", dbf_path, error);
  if (!error) fs::copy_file(from / "PATIENTS.CDX", cdx_path, error);
  if (!error && fs::exists(from / "PATIENTS.FPT")) fs::copy_file(from / "PATIENTS.FPT", fpt_path, error);
  if (error) {
    // A missing or failed copy counts as a test failure even though the caller also receives a
    // reason to skip.
    ADD_FAILURE() << from.string() << ": " << error.message();
    return "no table of the Linux build's make_old_table";
  }
  return "";
}

void ExpectOtherReadersAgree(const std::string&, const std::string&, const std::vector<std::string>&,
                             const std::vector<unsigned>&) {}

void ExpectOtherReadersRead(const std::string&, const std::string&, const std::vector<std::vector<std::string>>&,
                            const std::vector<std::pair<std::string, TagKeys>>&) {}

}  // namespace tabulix_test
