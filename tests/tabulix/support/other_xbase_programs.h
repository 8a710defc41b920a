#pragma once

// What the tests take from other xBase programs of the host: tables of the
// older layouts as those programs wrote them, and their reading of this
// system's tables. The Linux build runs the programs (python3-dbf,
// python3-dbfread, Perl's XBase::Index); a Windows program cannot start
// them under Wine, so the Windows build copies the tables the Linux
// build's make_old_table wrote beforehand (OLD_TABLES_DIR) and leaves the
// reading to the tests' own reader.

#include <string>
#include <utility>
#include <vector>

namespace tabulix_test {

// Puts the table `name` of OldTables() (old_tables.h) at `dbf_path` and
// `cdx_path`, its memo file (middle layout) at `fpt_path`. Empty when it is
// there, else why the test cannot run (the writer is not installed); a
// table that should have been written and was not is a failure too.
std::string PutOldTable(const std::string& name, const std::string& dbf_path, const std::string& cdx_path,
                        const std::string& fpt_path);

// The current layout's table as the other programs read it: every row,
// `rows` of them (TableNumbers), and in each tag one key for each live
// record number of `live_records` and no other. Nothing in the Windows
// build, nor when the readers are not installed.
void ExpectOtherReadersAgree(const std::string& dbf_path, const std::string& cdx_path,
                             const std::vector<std::string>& rows, const std::vector<unsigned>& live_records);

// A tag's keys as (record number, key without its trailing blanks), in
// index order.
using TagKeys = std::vector<std::pair<long, std::string>>;

// The current layout's table as the other programs read it: exactly
// `live_rows` (every field's bytes, text without its trailing blanks,
// dates as YYYYMMDD, memos whole) and no deleted row, and each tag
// (`tags`, by full name) with exactly its keys. Nothing in the Windows
// build, nor when the readers are not installed.
void ExpectOtherReadersRead(const std::string& dbf_path, const std::string& cdx_path,
                            const std::vector<std::vector<std::string>>& live_rows,
                            const std::vector<std::pair<std::string, TagKeys>>& tags);

}  // namespace tabulix_test
