# Tests that the Windows build runs each in a Wine prefix of its own
# (wine_own_prefix_tests_<program>, by gtest pattern): they set values of
# the machine's and the user's registry for the programs they start, which
# the shared prefix's other tests would read at the same time. The copy of
# the prepared prefix, its wineserver and its removal are
# scripts/wine-run.sh's.

# The patient folders' root ("Brackwell") and the check at open
# ("Kelvase"), read from the registry by tabulix.
set(wine_own_prefix_tests_tabulix_tool_tests
  FileDataTest.BrackwellRootWhenItIsAString
  FileDataTest.OnlyTheLastLevelOfTheRootIsCreated
  OpenCheckTest.KelvaseTurnsTheCheckOff
  OpenCheckTest.TheCheckLooksUnderTheBrackwellRoot)
