#pragma once

// Writers of one table in processes of their own, as one-command runs of
// the tool are.

#include <string>

namespace c4_test {

// Starts `processes` processes that each add `rows` patients to the table
// at `path`, one open, append and close per row, as one-command runs of the
// tool would, all at once; numbers and ids are the process's letter and
// the row's number. Gives how many processes had a call fail.
int AddRowsConcurrently(const std::string& path, int processes, int rows);

// One writer of AddRowsConcurrently, numbered `process` (from 0): how many
// of its calls failed.
int AddRows(const std::string& path, int process, int rows);

}  // namespace c4_test
