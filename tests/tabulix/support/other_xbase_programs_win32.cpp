#include "tabulix/support/other_xbase_programs.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

namespace tabulix_test {

// The Linux build's make_old_table wrote them into OLD_TABLES_DIR/<layout>
// when this build was made.
std::string PutOlderTable(const TabulixMachine& machine, tabulix::Layout layout) {
  namespace fs = boost::filesystem;
  const fs::path from = fs::path(OLD_TABLES_DIR) / (layout == tabulix::Layout::kMiddle ? "middle" : "oldest");
  boost::system::error_code error;
  for (fs::directory_iterator file(from, error), end; !error && file != end; file.increment(error)) {
    fs::copy_file(file->path(), machine.dir().path() / "data" / file->path().filename(), error);
  }
  if (error || !machine.Exists("data/PATIENTS.DBF")) {
    ADD_FAILURE() << from.string() << ": " << (error ? error.message() : "no table");
    return "no table of the Linux build's make_old_table";
  }
  return "";
}

void ExpectOtherReadersAgree(const TabulixMachine&, const std::vector<std::string>&, const std::vector<unsigned>&) {}

}  // namespace tabulix_test
