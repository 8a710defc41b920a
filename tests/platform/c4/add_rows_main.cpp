// c4_add_rows TABLE PROCESS ROWS: one writer of c4_test::AddRowsConcurrently.
// Exit code 0 when every call succeeded, 1 when one failed, 2 on bad usage.

#include <cstdlib>
#include <iostream>

#include "concurrent_writers.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: c4_add_rows TABLE PROCESS ROWS\n";
    return 2;
  }
  return c4_test::AddRows(argv[1], std::atoi(argv[2]), std::atoi(argv[3])) == 0 ? 0 : 1;
}
