# What the Windows build leaves out of the test programs, each with its
# reason: whole programs (linux_only_programs), sources of a program
# (linux_only_sources_<program>) and tests by gtest pattern
# (linux_only_tests_<program>). The POSIX_ONLY lists of tests/platform and
# tests/base say the same for the platform's Linux stand-ins.

# soci_wide_tests start a PostgreSQL server of the host's.
set(linux_only_programs soci_wide_tests)

# The host's Python and Perl writers and readers of the tables
# (python3-dbf, python3-dbfread, Perl's XBase::Index), which a Windows
# program cannot start under Wine: the older layouts' tables they write and
# the checks they make of converted and interrupted tables.
set(linux_only_sources_tabulix_tests layout_conversion_test.cpp old_tables.cpp)
# The Windows build's runs cut short start from the tables the Linux build
# wrote (tests/tabulix/CMakeLists.txt) and check through the tests' own
# reader (tabulix/support/other_xbase_programs.h).
set(linux_only_sources_tabulix_tool_tests old_tables.cpp)

set(linux_only_tests_tabulix_tool_tests
  # A file size limit on the child (setrlimit), Linux's way to make a write
  # fail as on a full disk.
  FaultsTest.AnAddWhoseWriteFailsIsAFailedAdd
  # The Linux stand-ins the tests set up: the registry's file under
  # WINHOST_ROOT, the freedesktop trash under XDG_DATA_HOME, the ANSI code
  # page of WINHOST_ACP (on Windows the system's own).
  FileDataTest.BrackwellRootWhenItIsAString
  FileDataTest.KanjiInTheAnsiCodePage
  OpenCheckTest.KelvaseTurnsTheCheckOff
  OpenCheckTest.TheCheckLooksUnderTheBrackwellRoot
  FaultsTest.DeleteSendsThePatientFolderToTheTrash
  FaultsTest.PlainArgumentsTheCodePageCannotHoldAreRefused
  AnsiText.TrimRightNeverSplitsADoubleByteCharacter
  # Names that differ in letter case only, which a case-blind file system
  # takes for one (and Wine does not rename a file to a change of case).
  FileDataTest.FoldersAndFileAreFoundInAnyLetterCase
  OpenCheckTest.TheCheckWritesIntoFoldersOfAnyLetterCase
  OpenTest.TheNamesOnDiskAreKept
  OpenTest.AMiddleLayoutTableIsConvertedUnderItsOwnNames)

# Special files (named pipes, links to /dev/full and /dev/zero) and
# permission faults shown by switching to "nobody".
set(linux_only_sources_kestrel_tests dir_entries_test.cpp logging_test.cpp migrator_hostile_test.cpp)
set(linux_only_tests_kestrel_tests
  # A link that cannot be followed, which Wine cannot make.
  RecoverSanityCheckDirTest.UnreadableEntryIsKept
  # The viewer is named by WINHOST_SHELL_OPEN, Linux's stand-in; Windows
  # opens the report with the program the machine keeps for text files,
  # which a test cannot name without changing the machine's settings.
  ReporterTest.ViewerNamedByTheEnvironmentGetsTheReport)
set(linux_only_tests_tools_tests
  # The machine's folders set up under WINHOST_ROOT; on Windows they are
  # the system's, which the backups and results of the tests that run at
  # the same time share.
  BackupToolTest.BacksUpTheDatabaseAndReportsSuccess
  BackupToolTest.BadCommandLineWritesNoResult)

set(linux_only_tests_kestrel_entry_tests
  # Windows removes no folder that is a process's current folder.
  ArchiveRootTest.RelativeRootInAVanishedCurrentFolderThrows
  KestrelCommandLineTest.AnUnhandledErrorEndsTheRunWithMinusOne
  # Mapped drives read from the registry's file under WINHOST_ROOT.
  ArchiveRootUncTest.OnlyARootOnAMappedDriveChanges
  # Roots written with '/', and a mapped drive read from the registry's
  # file under WINHOST_ROOT.
  KestrelCommandLineTest.TheRunGetsTheRootsAbsoluteAndUncForm
  # The program run with a pseudo-terminal for its standard input.
  KestrelCommandLineTest.HelpWaitsForAKeyAtATerminal
  # Folders made unwritable by switching to "nobody", and the machine's
  # application-data folder taken away, which on Windows is the system's.
  KestrelFailedRunTest.AFailedRunOnFoldersItCannotWriteSaysWhy)

set(linux_only_tests_interrupted_migration_tests
  # The disk filled on a tmpfs mounted over the machine folder, so that the
  # log and the report run out of room with the server; Windows mounts no
  # file system of a test's own (capping the server's databases runs on
  # both).
  FullDisk/FullDiskMigrationTest.*_tmpfs
  # The writer's waiting is seen in /proc, which lists the files each
  # process has open; Windows shows no such list to a test.
  ConcurrentRunsTest.TabulixAddWaitsWhileTheTableMovesAndFindsItGone)

set(linux_only_tests_upgrade_manager_tests
  # Windows has no signals: a tool ended by TerminateProcess exits with a
  # code, as one that ends itself does.
  UpgradeTest.ToolEndedBySignalFailsTheConversion
  # The exception comes from a current folder removed under the run, and
  # Windows removes no folder that is a process's current folder.
  UpgradeTest.CheckStoppedByAnExceptionIsClosed
  MigrationTest.ExceptionsFinishTheRunAndRestoreOnlyBeforeTheRun)
