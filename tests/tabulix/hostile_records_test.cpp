// The progress record and the table's files as a hostile environment
// leaves them: whatever lies under the record's names, and whatever a
// record says, a command either mends the table with its own files in
// their own roles or refuses, naming what it refused, and changes nothing
// inside or outside the table's folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <boost/filesystem.hpp>

#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "tabulix/support/folder_files.h"
#include "tabulix/support/other_xbase_programs.h"
#include "tabulix/support/special_entries.h"
#include "tabulix/support/tabulix_run.h"
#include "tabulix/table_files.h"

namespace {

namespace fs = boost::filesystem;
using tabulix_test::RunResult;
using tabulix_test::TabulixMachine;

constexpr const char* kRecordHeader = "tabulix progress record 2\n";

std::string InData(const TabulixMachine& machine, const std::string& name) {
  return machine.DataFolder() + static_cast<char>(platform::kPathSeparator) + name;
}

std::vector<std::string> WithId(const std::string& number, const std::string& nom) {
  return {"-a_with_id", number, nom, "P", "", "", "19800101", "", "", "", "", "", "", "", "", ""};
}

void Write(const TabulixMachine& machine, const std::string& relative, const std::string& bytes) {
  testing_support::WriteFile(machine.dir().path() / relative, bytes);
}

// What a stranger put in place: false when the system cannot make it.
using Placing = std::function<bool(const TabulixMachine&)>;

Placing Record(const std::string& body, const std::string& name = "data/TABULIX.JOURNAL") {
  return [=](const TabulixMachine& machine) {
    Write(machine, name, kRecordHeader + body + "end\n");
    return true;
  };
}

Placing Bytes(const std::string& bytes, const std::string& name = "data/TABULIX.JOURNAL") {
  return [=](const TabulixMachine& machine) {
    Write(machine, name, bytes);
    return true;
  };
}

Placing Fifo(const std::string& name) {
  return [=](const TabulixMachine& machine) {
    if (name == "data/PATIENTS.DBF") fs::remove(machine.Path(name));
    return tabulix_test::MakeFifo(machine.Path(name));
  };
}

Placing Link(const std::string& target, const std::string& name) {
  return [=](const TabulixMachine& machine) { return tabulix_test::MakeLink(machine.Path(target), machine.Path(name)); };
}

Placing Folder(const std::string& name) {
  return [=](const TabulixMachine& machine) { return fs::create_directory(machine.Path(name)); };
}

Placing HugeFile(const std::string& name) {
  return [=](const TabulixMachine& machine) {
    Write(machine, name, "");
    fs::resize_file(machine.Path(name), 100u << 20);
    return true;
  };
}

// A conversion's record whose pairs each claim that the exchange was made:
// the table's name holds the new file, whose identity is that of `now`
// (the table's file when none), and `old_file` (none: "") is the old one
// under the new file's name. Identities are those of the files on disk.
struct Claim {
  const char* fresh;
  const char* table;
  const char* old_file;
  const char* now = nullptr;
};

std::string IdentityOf(const TabulixMachine& machine, const std::string& name) {
  return name.empty() ? "" : tabulix::FileIdentityText(InData(machine, name));
}

Placing Swap(const std::vector<Claim>& claims) {
  return [=](const TabulixMachine& machine) {
    std::string body = "kind=convert\nstage=swap\n";
    for (const Claim& claim : claims) {
      body += std::string("pair=") + claim.fresh + "|" + claim.table + "|" +
              IdentityOf(machine, claim.now ? claim.now : claim.table) + "|" + IdentityOf(machine, claim.old_file) +
              "\n";
    }
    Write(machine, "data/TABULIX.JOURNAL", kRecordHeader + body + "end\n");
    return true;
  };
}

const Claim kIndexDone = {"PATIENT2.CDX", "PATIENTS.CDX", ""};
const Claim kMemoDone = {"PATIENT2.FPT", "PATIENTS.FPT", ""};

// Files of a stranger put in the table's folder first, for `placing`.
Placing With(const std::vector<std::string>& names, const Placing& placing) {
  return [=](const TabulixMachine& machine) {
    for (const std::string& name : names) Write(machine, "data/" + name, "a stranger's " + name);
    return placing(machine);
  };
}

// Two entries whose names differ only in letter case, both answering to
// the name `placing`'s record gives; none where the file system ignores
// case (Windows).
Placing TwoCases(const Placing& placing) {
  return [=](const TabulixMachine& machine) {
    Write(machine, "data/PATIENT2.CDX", "one");
    Write(machine, "data/patient2.cdx", "the other");
    return machine.Read("data/PATIENT2.CDX") == "one" && placing(machine);
  };
}

// Each step in turn, as long as the system makes them.
Placing All(const std::vector<Placing>& steps) {
  return [=](const TabulixMachine& machine) {
    return std::all_of(steps.begin(), steps.end(), [&](const Placing& step) { return step(machine); });
  };
}

// A second name, `name`, for the file `target` (a hard link).
Placing HardLink(const std::string& target, const std::string& name) {
  return [=](const TabulixMachine& machine) {
    boost::system::error_code error;
    fs::create_hard_link(machine.Path(target), machine.Path(name), error);
    return !error;
  };
}

// A table of the middle layout as other programs write one: "<base>.DBF"
// and ".CDX", its memo file at `fpt`.
Placing MiddleTable(const std::string& base, const std::string& fpt) {
  return [=](const TabulixMachine& machine) {
    fs::create_directories(fs::path(machine.Path(base)).parent_path());
    fs::create_directories(fs::path(machine.Path(fpt)).parent_path());
    return tabulix_test::PutOldTable("middle", machine.Path(base + ".DBF"), machine.Path(base + ".CDX"),
                                     machine.Path(fpt))
        .empty();
  };
}

// Pairs not exchanged: the new file under its own name, the table's under the table's.
const Claim kIndexBefore = {"PATIENT2.CDX", "PATIENTS.CDX", "PATIENTS.CDX", "PATIENT2.CDX"};
const Claim kMemoBefore = {"PATIENT2.FPT", "PATIENTS.FPT", "PATIENTS.FPT", "PATIENT2.FPT"};
// The table's data file claimed as the new one, and PATIENT2.DBF as the old.
const Claim kDataSwapped = {"PATIENT2.DBF", "PATIENTS.DBF", "PATIENT2.DBF"};

struct HostileCase {
  const char* label;
  Placing place;
  std::vector<std::string> command;
  int code;
  const char* named;    // the entry the error line names, in the table folder; none: no error
  const char* message;  // what the error line says after it
  std::vector<std::string> gone = {};  // entries the mend removes besides the record
};

const char* const kNotOwn = " names files that are not the table's own";

const std::vector<std::string> kInfo = {"-i"};
const std::vector<std::string> kAdd = WithId("Z0000001", "Zola");
const char* const kNotRecord = " is not a progress record of this tool";
const std::vector<std::string> kGet = {"-g", "M0000001"};

// Files of a user that a staged file's name of the earlier format matches,
// and a staged file left in each patient's folder.
const std::vector<std::string> kUsersFiles = {"PATIENTS.CDX.backup", "M.KXM/M0000001/FILEDATA.TXT.before",
                                              "B.KXM/B0000001/FILEDATA.TXT.before"};
const std::vector<std::string> kStagedFiles = {"M.KXM/M0000001/FILEDATA.TXT.tabulix-staged-a1",
                                               "B.KXM/B0000001/FILEDATA.TXT.tabulix-staged-b2"};

const char* const kUpdate = "kind=write\nstage=update\nnumber=M0000001\n";

// The letter folder of M0000001 made a link to a folder outside, where a
// user's file has the name of a staged patient file.
Placing LetterFolderOutside(const Placing& placing) {
  return [=](const TabulixMachine& machine) {
    Write(machine, "outside/M0000001/FILEDATA.TXT.tabulix-staged-u1", "a user's file");
    fs::remove_all(machine.Path("data/M.KXM"));
    return tabulix_test::MakeLink(machine.Path("outside"), machine.Path("data/M.KXM")) && placing(machine);
  };
}

// An add's record of the earlier format, made on a table of `rows` rows.
Placing EarlierAdd(int rows) {
  return Bytes("tabulix progress record 1\nkind=write\nstage=add\nrows=" + std::to_string(rows) + "\nend\n");
}
const char* const kDisagrees = " does not agree with the files";
const char* const kCannotMend = " cannot be mended";

std::vector<HostileCase> HostileCases() {
  return {
      {"a FIFO as the record", Fifo("data/TABULIX.JOURNAL"), kInfo, 1, "TABULIX.JOURNAL", kNotRecord},
      {"a FIFO as the record's update", Fifo("data/TABULIX.JOURNAL.new"), kAdd, 1, "TABULIX.JOURNAL.new",
       kNotRecord},
      {"a FIFO as the data file", Fifo("data/PATIENTS.DBF"), kInfo, 1, "PATIENTS.DBF", ": not a regular file"},
      {"a link to a record outside", Link("elsewhere.rec", "data/TABULIX.JOURNAL"), kInfo, 1, "TABULIX.JOURNAL",
       kNotRecord},
      {"a link as the record's update", Link("created-outside", "data/TABULIX.JOURNAL.new"), kAdd, 1,
       "TABULIX.JOURNAL.new", kNotRecord},
      {"a link to a huge file", Link("huge", "data/TABULIX.JOURNAL"), kInfo, 1, "TABULIX.JOURNAL", kNotRecord},
      {"a folder as the record", Folder("data/TABULIX.JOURNAL"), kInfo, 1, "TABULIX.JOURNAL", kNotRecord},
      {"a folder as the record's update", Folder("data/TABULIX.JOURNAL.new"), kAdd, 1, "TABULIX.JOURNAL.new",
       kNotRecord},
      {"a 100 MB record", HugeFile("data/TABULIX.JOURNAL"), kInfo, 1, "TABULIX.JOURNAL", kNotRecord},
      {"a truncated record", Bytes(std::string(kRecordHeader) + "kind=write\nstage=upd"), kInfo, 1,
       "TABULIX.JOURNAL", kNotRecord},
      {"a garbled record", Bytes(std::string("\x01\xff\x7fgarbage\0\n", 13)), kInfo, 1, "TABULIX.JOURNAL",
       kNotRecord},
      {"a pair names a file outside the folder", Swap({{"../victim.txt", "PATIENTS.DBF", "../victim.txt"},
                                                        kIndexDone, kMemoDone}),
       kInfo, 1, "TABULIX.JOURNAL", kNotOwn},
      {"an exchange of another name", Swap({{"../other", "PATIENTS.DBF", "../other.exchange"}, kIndexDone,
                                             kMemoDone}),
       kInfo, 1, "TABULIX.JOURNAL", kNotOwn},
      {"another file of the folder", Swap({{"OTHER.TXT", "PATIENTS.DBF", "OTHER.TXT"}, kIndexDone, kMemoDone}),
       kInfo, 1, "TABULIX.JOURNAL", kNotOwn},
      {"swapped roles", With({"PATIENT2.DBF", "PATIENT2.CDX", "PATIENT2.FPT"}, Swap({{"PATIENTS.DBF", "PATIENT2.DBF", "PATIENTS.DBF"},
                              {"PATIENTS.CDX", "PATIENT2.CDX", "PATIENTS.CDX"},
                              {"PATIENTS.FPT", "PATIENT2.FPT", "PATIENTS.FPT"}})),
       kInfo, 1, "TABULIX.JOURNAL", kNotOwn},
      {"a separator", Swap({{"./PATIENT2.DBF", "PATIENTS.DBF", ""}, kIndexDone, kMemoDone}), kInfo, 1,
       "TABULIX.JOURNAL", kNotOwn},
      {"'..'", Swap({{"..", "PATIENTS.DBF", ""}, kIndexDone, kMemoDone}), kInfo, 1, "TABULIX.JOURNAL", kNotOwn},
      {"one extension twice", Swap({{"PATIENT2.DBF", "PATIENTS.DBF", ""}, kIndexDone, kIndexDone}), kInfo, 1,
       "TABULIX.JOURNAL", kNotOwn},
      {"identities of other files", Swap({{"PATIENT2.DBF", "PATIENTS.DBF", "OTHER.TXT", "../victim.txt"}, kIndexDone, kMemoDone}), kInfo, 1, "TABULIX.JOURNAL",
       " names; they may hold either table"},
      {"two entries answer to one name", TwoCases(Swap({{"PATIENT2.DBF", "PATIENTS.DBF", ""}, kIndexDone, kMemoDone})),
       kInfo, 1, "PATIENT2.CDX", " both answer to PATIENT2.CDX"},
      // (The old data and index files claimed removed already.)
      {"a stranger's file as a cut exchange's old file",
       With({"PATIENT2.FPT.exchange"},
            Swap({{"PATIENT2.DBF", "PATIENTS.DBF", "OTHER.TXT"}, {"PATIENT2.CDX", "PATIENTS.CDX", "OTHER.TXT"},
                  {"PATIENT2.FPT", "PATIENTS.FPT", "OTHER.TXT"}})),
       kInfo, 0, nullptr, ""},
      {"the data file's identities in swapped roles",
       With({"PATIENT2.DBF", "PATIENT2.CDX", "PATIENT2.FPT"}, Swap({kDataSwapped, kIndexBefore, kMemoBefore})),
       kInfo, 1, "TABULIX.JOURNAL", kDisagrees},
      {"every pair's identities in swapped roles",
       With({"PATIENT2.DBF", "PATIENT2.CDX", "PATIENT2.FPT"},
            Swap({kDataSwapped, {"PATIENT2.CDX", "PATIENTS.CDX", "PATIENT2.CDX"},
                  {"PATIENT2.FPT", "PATIENTS.FPT", "PATIENT2.FPT"}})),
       kInfo, 1, "TABULIX.JOURNAL", kDisagrees},
      {"PATIENT2.DBF a hard link to a table in another folder",
       All({MiddleTable("other/PATIENTS", "other/PATIENTS.FPT"), HardLink("other/PATIENTS.DBF", "data/PATIENT2.DBF"),
            With({"PATIENT2.CDX", "PATIENT2.FPT"}, Swap({kDataSwapped, kIndexBefore, kMemoBefore}))}),
       kInfo, 1, "TABULIX.JOURNAL", kCannotMend},
      {"PATIENT2.DBF.exchange a hard link to a table in another folder",
       All({MiddleTable("other/PATIENTS", "other/PATIENTS.FPT"),
            HardLink("other/PATIENTS.DBF", "data/PATIENT2.DBF.exchange"),
            With({"PATIENT2.CDX", "PATIENT2.FPT"},
                 Swap({{"PATIENT2.DBF", "PATIENTS.DBF", "PATIENT2.DBF.exchange"}, kIndexBefore, kMemoBefore}))}),
       kInfo, 1, "TABULIX.JOURNAL", kCannotMend},
      {"the table's data and memo files claimed as new ones it had none of",
       With({"PATIENT2.CDX"}, Swap({{"PATIENT2.DBF", "PATIENTS.DBF", ""}, kIndexBefore,
                                     {"PATIENT2.FPT", "PATIENTS.FPT", ""}})),
       kInfo, 1, "TABULIX.JOURNAL", kDisagrees},
      {"no memo file claimed for an old table of the middle layout",
       All({MiddleTable("data/PATIENT2", "other/PATIENT2.FPT"),
            Swap({kDataSwapped, {"PATIENT2.CDX", "PATIENTS.CDX", "PATIENT2.CDX"},
                  {"PATIENT2.FPT", "PATIENTS.FPT", ""}})}),
       kInfo, 1, "TABULIX.JOURNAL", kDisagrees},
      {"the new files of a table named PATIENT2 beside another",
       Swap({{"PATIENT3.DBF", "PATIENTS.DBF", ""}, {"PATIENT3.CDX", "PATIENTS.CDX", ""},
             {"PATIENT3.FPT", "PATIENTS.FPT", ""}}),
       kInfo, 1, "TABULIX.JOURNAL", kNotOwn},
      {"the table's data file hard-linked by a backup",
       All({HardLink("data/PATIENTS.DBF", "backup.DBF"), Record("kind=convert\nstage=build\n")}), kInfo, 1,
       "TABULIX.JOURNAL", kCannotMend},
      {"a record of the earlier format",
       With({"PATIENTS.CDX.a1B2c3", "M.KXM/M0000001/FILEDATA.TXT.x9y8z7", "M.KXM/M0000001/FILEDATA.TXT.123-4",
             "B.KXM/B0000001/FILEDATA.TXT.q1w2e3", "PATIENTS.DBF.b4c5d6"},
            Bytes("tabulix progress record 1\nkind=write\nstage=update\nnumber=M0000001\nend\n")),
       kInfo, 0, nullptr, "",
       {"data/PATIENTS.CDX.a1B2c3", "data/M.KXM/M0000001/FILEDATA.TXT.x9y8z7",
        "data/M.KXM/M0000001/FILEDATA.TXT.123-4"}},
      {"a negative row count", Record("kind=write\nstage=add\nrows=-5\n"), kInfo, 1, "TABULIX.JOURNAL", kNotRecord},
      {"a huge negative row count", Record("kind=write\nstage=add\nrows=-99999999999999999999\n"), kAdd, 1,
       "TABULIX.JOURNAL", kNotRecord},
      {"a garbled row count", Record("kind=write\nstage=add\nrows=1x\n"), kInfo, 1, "TABULIX.JOURNAL",
       kNotRecord},
      {"more rows than the table holds", Record("kind=write\nstage=add\nrows=3\n"), kInfo, 1, "TABULIX.JOURNAL",
       " tells of more rows than the table holds"},
      {"an add to a smaller table, earlier format", With(kUsersFiles, EarlierAdd(0)), kGet, 1, "TABULIX.JOURNAL",
       " tells of fewer rows than the table holds"},
      {"an add cut after its row, earlier format", With(kUsersFiles, EarlierAdd(1)), kGet, 0, nullptr, "",
       {"data/PATIENTS.CDX.backup", "data/B.KXM/B0000001/FILEDATA.TXT.before"}},
      {"an add cut before its row, earlier format", With(kUsersFiles, EarlierAdd(2)), kGet, 0, nullptr, "",
       {"data/PATIENTS.CDX.backup"}},
      {"an add to a larger table, earlier format", With(kUsersFiles, EarlierAdd(3)), kGet, 1, "TABULIX.JOURNAL",
       " tells of more rows than the table holds"},
      {"an add followed by another program's", With(kStagedFiles, Record("kind=write\nstage=add\nrows=0\n")), kGet,
       0, nullptr, "", {"data/M.KXM/M0000001/FILEDATA.TXT.tabulix-staged-a1"}},
      {"an add cut after its row", With(kStagedFiles, Record("kind=write\nstage=add\nrows=1\n")), kGet, 0, nullptr,
       "", {"data/B.KXM/B0000001/FILEDATA.TXT.tabulix-staged-b2"}},
      {"a number that is a path", Record("kind=write\nstage=delete\nnumber=../../victim.txt\n"), kInfo, 1,
       "TABULIX.JOURNAL", kNotRecord},
      {"a number that names a device", Record("kind=write\nstage=update\nnumber=CON\n"), kInfo, 1,
       "TABULIX.JOURNAL", kNotRecord},
      {"a number in another letter case", Record("kind=write\nstage=delete\nnumber=b0000001\n"), kInfo, 0,
       nullptr, ""},
      {"a patient's letter folder that leads outside", LetterFolderOutside(Record(kUpdate)), kInfo, 1, "M.KXM",
       ": it leads outside"},
  };
}

// Each hostile entry in turn beside a table of two patients, with files
// of a user in the table's folder and its parent: the command's exit code
// and error line, and every entry of both folders as it was.
TEST(HostileRecords, AreRefusedAndChangeNothing) {
  for (const HostileCase& hostile : HostileCases()) {
    SCOPED_TRACE(hostile.label);
    TabulixMachine machine;
    machine.CreateTable();
    ASSERT_EQ(machine.Run(WithId("M0000001", "Martin")).code, 0);
    ASSERT_EQ(machine.Run(WithId("B0000001", "Bernard")).code, 0);
    Write(machine, "victim.txt", "a file of a user");
    Write(machine, "other.exchange", "and another");
    Write(machine, "data/OTHER.TXT", "a file beside the table");
    Write(machine, "elsewhere.rec", std::string(kRecordHeader) + "kind=write\nstage=delete\nnumber=B0000001\nend\n");
    Write(machine, "huge", "");
    fs::resize_file(machine.Path("huge"), 100u << 20);
    if (!hostile.place(machine)) {
      std::cout << "not made on this system: " << hostile.label << std::endl;
      continue;
    }
    std::vector<std::string> before = tabulix_test::TreeListing(machine.dir().Utf8());
    const RunResult run = machine.Run(hostile.command);
    EXPECT_EQ(run.code, hostile.code) << run.err;
    if (hostile.named == nullptr) {
      // A record the tool could have written is mended, and then gone.
      EXPECT_EQ(run.err, "");
      std::vector<std::string> gone = hostile.gone;
      gone.push_back("data/TABULIX.JOURNAL");
      before.erase(std::remove_if(before.begin(), before.end(),
                                  [&](const std::string& line) {
                                    return std::any_of(gone.begin(), gone.end(), [&](const std::string& name) {
                                      return line.rfind(name + " ", 0) == 0;
                                    });
                                  }),
                   before.end());
    } else {
      EXPECT_NE(run.err.find(InData(machine, hostile.named) + hostile.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(tabulix_test::TreeListing(machine.dir().Utf8()), before);
    if (fs::is_regular_file(machine.TablePath())) {
      EXPECT_EQ(tabulix_test::TableNumbers(machine.TablePath()), (std::vector<std::string>{"M0000001", "B0000001"}));
    }
  }
}

}  // namespace
