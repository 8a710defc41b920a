// A sanity check of the archive named by the first argument, run in a
// process of its own so that a stand-in tool can end it midway. It lies
// beside the upgrade manager's test program, whose tool folders it uses.
// Ends with 0 once the check has returned, whatever its outcome.

#include "base/code_page.h"
#include "kestrel/upgrade_manager.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  kes::UpgradeManager manager(base::Utf8ToWide(argv[1]), 0);
  manager.Check();
  return 0;
}
