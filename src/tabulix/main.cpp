// The legacy patient-table tool: one command per run, see tabulix_main.h.

#include "tabulix/tabulix_main.h"

int main(int argc, char** argv) { return RunTabulix(argc, argv); }
