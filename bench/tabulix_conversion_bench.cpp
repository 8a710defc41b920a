// The middle-layout conversion of a 100,000-patient table: rows per
// second, next to the floor of copying the table's three files (reading
// and writing every byte the conversion must at least move once).
//
//   tabulix_conversion_bench [patients (100000)] [runs (3)]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "tabulix/context4.h"
#include "tabulix/layout_conversion.h"
#include "tabulix/patient_layout.h"

namespace {

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

const TAG4INFO kMiddleTags[] = {
    {"CRITERE_NOM", "NOM+PRENOM", ".NOT. DELETED()", 0, 0},
    {"CRITERE_NUMERO", "NUMERO", ".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Assign(DATA4* data, int j, const std::string& value) {
  f4memoAssignN(d4fieldJ(data, j), value.data(), static_cast<unsigned>(value.size()));
}

std::string Number(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%07d", 'A' + i % 26, i);
  return text;
}

// A middle-layout table as a large practice has it: one patient in ten
// with a comment, one in fifty deleted. The rows go in without an index,
// which would be written again at every append; the index of an empty
// table of the layout is put beside them, and every open rebuilds its
// tags from the rows.
bool MakeMiddleTable(const fs::path& folder, int patients) {
  Context4 context;
  if (context.Init() != 0) return false;
  DATA4* empty = d4create(context.Code(), (folder / "EMPTY.DBF").c_str(), tabulix::kMiddleLayoutFields,
                          kMiddleTags);
  if (empty == nullptr || d4close(empty) != 0) return false;
  DATA4* data = d4create(context.Code(), (folder / "PATIENTS.DBF").c_str(), tabulix::kMiddleLayoutFields,
                         nullptr);
  if (data == nullptr) return false;
  for (int i = 1; i <= patients; ++i) {
    d4appendStart(data, 0);
    d4blank(data);
    d4recall(data);  // the mark of the row deleted before would carry over
    Assign(data, 1, Number(i));
    Assign(data, 2, "NOM" + std::to_string(i * 7919 % patients));
    Assign(data, 3, "Prenom" + std::to_string(i % 997));
    Assign(data, 6, "19700101");
    Assign(data, 8, std::to_string(i) + " rue de la Paix");
    Assign(data, 10, "Paris");
    if (i % 10 == 0) Assign(data, 13, "Allergic to penicillin.\r\nSee the file of " + Number(i));
    if (d4append(data) != 0) return false;
    if (i % 50 == 0) d4delete(data);
  }
  if (d4close(data) != 0) return false;
  fs::rename(folder / "EMPTY.CDX", folder / "PATIENTS.CDX");
  fs::remove(folder / "EMPTY.DBF");
  fs::remove(folder / "EMPTY.FPT");
  return true;
}

// The table has the current layout and every live patient.
bool IsConverted(Context4& context, const std::string& path, long live) {
  DATA4* data = d4open(context.Code(), path.c_str());
  bool ok = data != nullptr && tabulix::RecognizeLayout(data) == tabulix::Layout::kCurrent &&
            d4recCountDo2(data) == live;
  if (data != nullptr) d4close(data);
  return ok;
}

void CopyTable(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const char* name : {"PATIENTS.DBF", "PATIENTS.CDX", "PATIENTS.FPT"}) {
    fs::copy_file(from / name, to / name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  char pattern[] = "/tmp/tabulix-conversion-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path work(pattern);
  const fs::path original = work / "original";
  fs::create_directories(original);
  if (!MakeMiddleTable(original, patients)) {
    std::fprintf(stderr, "cannot make the middle-layout table\n");
    fs::remove_all(work);
    return 1;
  }
  uintmax_t bytes = 0;
  for (const char* name : {"PATIENTS.DBF", "PATIENTS.CDX", "PATIENTS.FPT"}) bytes += fs::file_size(original / name);

  double best_copy = 1e9, best_conversion = 1e9;
  int failed = 0;
  for (int run = 0; run < runs; ++run) {
    const fs::path copy = work / ("copy" + std::to_string(run));
    Clock::time_point start = Clock::now();
    CopyTable(original, copy);
    best_copy = std::min(best_copy, Seconds(start));

    Context4 context;
    context.Init();
    std::string error;
    start = Clock::now();
    int result = tabulix::ConvertToCurrentLayout(context, (copy / "PATIENTS.DBF").string(),
                                                 tabulix::Layout::kMiddle, &error);
    double seconds = Seconds(start);
    if (result != 0) {
      std::fprintf(stderr, "conversion failed: %s\n", error.c_str());
      ++failed;
    }
    best_conversion = std::min(best_conversion, seconds);
    if (result == 0 && !IsConverted(context, (copy / "PATIENTS.DBF").string(), patients - patients / 50)) {
      std::fprintf(stderr, "the converted table is not what it should be\n");
      ++failed;
    }
    fs::remove_all(copy);
  }
  fs::remove_all(work);
  if (failed) return 1;

  std::printf("middle-layout table: %d patients, %.1f MB in its three files; best of %d runs\n",
              patients, bytes / 1e6, runs);
  std::printf("conversion:                  %8.3f s  %10.0f rows/s\n", best_conversion,
              patients / best_conversion);
  std::printf("floor (copying the files):   %8.3f s  %10.0f rows/s\n", best_copy, patients / best_copy);
  std::printf("ratio conversion / floor:    %8.1f\n", best_conversion / best_copy);
  return 0;
}
