// The patient table at the size of a large practice, 100,000 patients:
// opening it (no tag is sorted until used), opening it and sorting every
// tag from the rows, seeking by number and by name, and adding one patient
// (the index file written again).
//
// Run: build/bench/c4_table_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/c4/c4dll.h"
#include "platform/c4/c4_test_util.h"

namespace {

constexpr int kPatients = 100000;

const char* const kNames[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT", "RICHARD",
                              "PETIT", "DURAND", "LEROY", "MOREAU", "SIMON", "LAURENT",
                              "LEFEBVRE", "MICHEL", "GARCIA", "DAVID", "BERTRAND", "ROUX",
                              "VINCENT", "FOURNIER", "MOREL", "GIRARD", "ANDRE", "MERCIER"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

std::string Number(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%07d", 'A' + i % 26, i);
  return text;
}

std::string LastName(int i) { return std::string(kNames[i % kNameCount]) + std::to_string(i % 997); }

void Assign(DATA4* data, int j, const std::string& value) {
  f4memoAssignN(d4fieldJ(data, j), value.data(), static_cast<unsigned>(value.size()));
}

int AppendPatient(DATA4* data, int i) {
  d4appendStart(data, 0);
  d4blank(data);
  Assign(data, 1, Number(i));
  Assign(data, 2, LastName(i));
  Assign(data, 3, "Prenom" + std::to_string(i * 7919 % kPatients));
  Assign(data, 6, "19700101");
  Assign(data, 10, "Paris");
  if (i % 10 == 0) Assign(data, 13, "Allergic to penicillin.\r\nSee the file of " + Number(i));
  Assign(data, 15, Number(i));
  return d4append(data);
}

// The table is made once per run in a folder of its own.
class PatientTable {
 public:
  PatientTable() {
    char pattern[] = "/tmp/c4-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    path_ = folder_ + "/PATIENTS.DBF";
    CODE4 c4{};
    code4initLow(&c4, nullptr, kC4VersionId, sizeof(CODE4), 0);
    DATA4* data = d4create(&c4, path_.c_str(), c4_test::kPatientFields, c4_test::kPatientTags);
    for (int i = 1; i <= kPatients; ++i) AppendPatient(data, i);
    d4close(data);
    code4initUndo(&c4);
  }
  ~PatientTable() { std::filesystem::remove_all(folder_); }
  const std::string& path() const { return path_; }

 private:
  std::string folder_, path_;
};

const PatientTable& Table() {
  static PatientTable table;
  return table;
}

class OpenContext {
 public:
  OpenContext() {
    code4initLow(&c4_, nullptr, kC4VersionId, sizeof(CODE4), 0);
    data_ = d4open(&c4_, Table().path().c_str());
  }
  ~OpenContext() { code4initUndo(&c4_); }
  DATA4* data() { return data_; }

 private:
  CODE4 c4_{};
  DATA4* data_ = nullptr;
};

void BM_Open(benchmark::State& state) {
  Table();
  CODE4 c4{};
  code4initLow(&c4, nullptr, kC4VersionId, sizeof(CODE4), 0);
  for (auto _ : state) {
    DATA4* data = d4open(&c4, Table().path().c_str());
    if (data == nullptr || d4index(data, nullptr) == nullptr) state.SkipWithError("open failed");
    d4close(data);
  }
  code4initUndo(&c4);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// What a run that writes pays before its first change: every tag's order.
void BM_OpenSortingEveryTag(benchmark::State& state) {
  Table();
  CODE4 c4{};
  code4initLow(&c4, nullptr, kC4VersionId, sizeof(CODE4), 0);
  for (auto _ : state) {
    DATA4* data = d4open(&c4, Table().path().c_str());
    if (data == nullptr) state.SkipWithError("open failed");
    for (TAG4* tag = d4tagNext(data, nullptr); tag != nullptr; tag = d4tagNext(data, tag)) {
      d4tagSelect(data, tag);
      d4top(data);
    }
    d4close(data);
  }
  code4initUndo(&c4);
}
BENCHMARK(BM_OpenSortingEveryTag)->Unit(benchmark::kMillisecond);

void BM_SeekByNumber(benchmark::State& state) {
  OpenContext open;
  d4tagSelect(open.data(), d4tag(open.data(), "CRITERE_NUMERO"));
  int i = 0;
  for (auto _ : state) {
    i = (i + 7919) % kPatients + 1;
    if (d4seek(open.data(), Number(i).c_str()) != 0) state.SkipWithError("number not found");
  }
}
BENCHMARK(BM_SeekByNumber)->Unit(benchmark::kMicrosecond);

void BM_SeekByName(benchmark::State& state) {
  OpenContext open;
  d4tagSelect(open.data(), d4tag(open.data(), "CRITERE_NOM"));
  int i = 0;
  for (auto _ : state) {
    i = (i + 7919) % kPatients + 1;
    if (d4seek(open.data(), LastName(i).c_str()) != 0) state.SkipWithError("name not found");
  }
}
BENCHMARK(BM_SeekByName)->Unit(benchmark::kMicrosecond);

void BM_AppendOnePatient(benchmark::State& state) {
  OpenContext open;
  // The benchmark runs this function more than once on the same table:
  // the numbers go on from where the last run stopped.
  static int last = kPatients;
  for (auto _ : state) {
    if (AppendPatient(open.data(), ++last) != 0 || d4flush(open.data()) != 0) {
      state.SkipWithError(error4text(open.data()->c4));
    }
  }
}
BENCHMARK(BM_AppendOnePatient)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
