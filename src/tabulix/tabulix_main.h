#pragma once

// The entry of the patient-table tool: one command per run on the table
// that "HV_TABULIX" names; the process exit code.
//
//   tabulix [-v] [-b64] command arguments...
//
// Exit codes: 0 success, 1 error or not found, 2 add refused, 3 the
// table's production index is missing.

int RunTabulix(int argc, char** argv);
