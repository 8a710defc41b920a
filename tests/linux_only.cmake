# What the Windows build leaves out of the test programs, each with its
# reason: whole programs (linux_only_programs), sources of a program
# (linux_only_sources_<program>) and tests by gtest pattern
# (linux_only_tests_<program>). Test programs' support libraries add their
# Linux-only helpers themselves (if(NOT WIN32) in their CMakeLists.txt).

# The wide strings' PostgreSQL cases start a PostgreSQL server of the
# host's (the SQL Server stand-in's and SQLite's run in both builds).
set(linux_only_sources_soci_wide_tests postgres_server.cpp wide_string_odbc_posix_test.cpp)

# The host's Python writer of the older layouts' tables (python3-dbf),
# which a Windows program cannot start under Wine. The Windows build's
# conversions and runs cut short start from the tables the Linux build
# wrote (tests/tabulix/CMakeLists.txt) and check through the tests' own
# reader only: the host's readers of converted and interrupted tables
# (python3-dbfread, Perl's XBase::Index) are run by the Linux build's
# tabulix/support/other_xbase_programs_posix.cpp.
set(linux_only_sources_tabulix_tests old_tables.cpp)
set(linux_only_sources_tabulix_tool_tests old_tables.cpp)

set(linux_only_tests_tabulix_tool_tests
  # A file size limit on the child (setrlimit), Linux's way to make a write
  # fail as on a full disk.
  FaultsTest.AnAddWhoseWriteFailsIsAFailedAdd
  # The Linux stand-ins the tests set up: the freedesktop trash under
  # XDG_DATA_HOME, the ANSI code page of WINHOST_ACP (on Windows the
  # system's own). (The registry's values run in both builds:
  # own_wine_prefix.cmake.)
  FileDataTest.KanjiInTheAnsiCodePage
  FaultsTest.DeleteSendsThePatientFolderToTheTrash
  FaultsTest.PlainArgumentsTheCodePageCannotHoldAreRefused
  AnsiText.TrimRightNeverSplitsADoubleByteCharacter
  # Names that differ in letter case only, which a case-blind file system
  # takes for one.
  FileDataTest.FoldersAndFileAreFoundInAnyLetterCase
  OpenCheckTest.TheCheckWritesIntoFoldersOfAnyLetterCase
  # Letter and patient folders that are links, which Wine cannot make.
  FileDataLinks.NothingIsWrittenThroughAFolderLeadingOutside
  # A table its user may read but not write: rights that stop the process,
  # shown by switching to "nobody" (Wine as the superuser writes a file
  # whose read-only attribute is set).
  OpenReadOnly.OnlyWhatMustChangeTheTableFails)

# Special files (named pipes, links, links to /dev/full and /dev/zero),
# permission faults shown by switching to "nobody", names that are no
# UTF-8 and Linux's own texts of errors; the log's folder taken away from
# the machine, which on Windows is the system's.
set(linux_only_sources_kestrel_tests
  dir_entries_posix_test.cpp logging_posix_test.cpp migrator_hostile_posix_test.cpp)
set(linux_only_tests_kestrel_tests
  # A link that cannot be followed, which Wine cannot make.
  RecoverSanityCheckDirTest.UnreadableEntryIsKept
  # The viewer is named by WINHOST_SHELL_OPEN, Linux's stand-in; Windows
  # opens the report with the program the machine keeps for text files,
  # which a test cannot name without changing the machine's settings (the
  # test prefix's command ends at once: TheMachinesViewerIsAskedToOpenTheReport).
  ReporterTest.ViewerNamedByTheEnvironmentGetsTheReport)
set(linux_only_tests_tools_tests
  # The machine's folders set up under WINHOST_ROOT; on Windows they are
  # the system's, which the backups and results of the tests that run at
  # the same time share.
  BackupToolTest.BacksUpTheDatabaseAndReportsSuccess
  BackupToolTest.BadCommandLineWritesNoResult
  # A file size limit on the child (setrlimit), Linux's way to make a write
  # fail as on a full disk.
  IngestToolsTest.TableToolThatCannotWriteLeavesNoOutput)

set(linux_only_tests_kestrel_entry_tests
  # Windows removes no folder that is a process's current folder.
  ArchiveRootTest.RelativeRootInAVanishedCurrentFolderThrows
  KestrelCommandLineTest.AnUnhandledErrorEndsTheRunWithMinusOne
  # Mapped drives read from the registry's file under WINHOST_ROOT. Windows
  # asks the network provider (WNetGetConnectionW), which under Wine names
  # a remote share only for a drive on a network file system (SMB, NFS)
  # mounted on the host, and never reads the user's Network key.
  ArchiveRootUncTest.OnlyARootOnAMappedDriveChanges
  KestrelCommandLineTest.TheRunGetsTheUncFormOfARootOnAMappedDrive
  # The program run with a pseudo-terminal for its standard input.
  KestrelCommandLineTest.HelpWaitsForAKeyAtATerminal
  # Folders made unwritable by switching to "nobody", and the machine's
  # application-data folder taken away, which on Windows is the system's.
  KestrelFailedRunTest.AFailedRunOnFoldersItCannotWriteSaysWhy
  # Links and FIFOs in the lock file's place, which Wine cannot make, and an
  # archive made read-only by switching to "nobody".
  KestrelFailedRunTest.ALockThatCannotBeTakenSaysWhy)

set(linux_only_tests_interrupted_migration_tests
  # The disk filled on a tmpfs mounted over the machine folder, so that the
  # log and the report run out of room with the server; Windows mounts no
  # file system of a test's own (capping the server's databases runs on
  # both).
  FullDisk/FullDiskMigrationTest.*_tmpfs
  # The archive's disk filled on a tmpfs mounted over it.
  Generation1/TableToolOutOfRoomTest.*
  # The writer's waiting is seen in /proc, which lists the files each
  # process has open; Windows shows no such list to a test.
  ConcurrentRunsTest.TabulixAddWaitsWhileTheTableMovesAndFindsItGone
  ConcurrentRunsTest.CheckWaitsForATabulixWriteUnderWay)

set(linux_only_tests_upgrade_manager_tests
  # Windows has no signals: a tool ended by TerminateProcess exits with a
  # code, as one that ends itself does.
  UpgradeTest.ToolEndedBySignalFailsTheConversion
  # The exception comes from a current folder removed under the run, and
  # Windows removes no folder that is a process's current folder.
  UpgradeTest.CheckStoppedByAnExceptionIsClosed
  MigrationTest.ExceptionsFinishTheRunAndRestoreOnlyBeforeTheRun)

# The SQL Server stand-in driver's own workings, which are Linux code; the
# Windows build reaches the driver through ODBC only (the database and
# soci_wide tests).
set(linux_only_programs sqlserver_tests)

# The platform layer's services, whose portable cases run in both builds
# (with Windows' own in *_win32_test.cpp). Left out, in *_posix_test.cpp:
# what only Linux lets a test make (fifos, links, links to devices, rights
# taken away with chmod, signals, sessions, zombies, fork and posix_spawn),
# Linux's own texts of errors, and the Linux stand-ins' own files (the
# registry's file and the special folders under WINHOST_ROOT, the
# freedesktop trash under XDG_DATA_HOME).
set(linux_only_sources_platform_tests
  archive_lock_link_posix_test.cpp
  contained_file_posix_test.cpp
  file_system_posix_test.cpp
  folder_listing_posix_test.cpp
  process_posix_test.cpp
  recycle_bin_posix_test.cpp
  registry_posix_test.cpp
  special_folder_posix_test.cpp)
set(linux_only_tests_platform_tests
  # Windows renames nothing over an open file, and removes nothing that a
  # run opened without sharing its removal.
  ArchiveLockTest.KeepsOutTheNextRunAfterTheFileWasReplaced
  ArchiveLockTest.KeepsOutTheNextRunAfterTheFileWasRemoved
  # The ANSI code page is the system's on Windows, not WINHOST_ACP.
  PlatformCodePageTest.AnsiCodePageIsReadFromTheEnvironment
  # Windows' file system folds every letter's case and takes names that
  # differ in case only for one.
  FileNameCaseTest.OnlyAsciiLettersFold
  FileNameCaseTest.AnExactMatchWinsOverOtherCases
  # Making links needs a right an ordinary Windows user lacks.
  FileNameCaseTest.SaysWhetherTheFoundEntryExists)

# The base layer's files and processes, whose portable cases run in both
# builds. Left out, in *_posix_test.cpp: fifos, links, rights taken away
# with chmod (which the effective user id decides), /dev/full, a second
# file system under /dev/shm, names that are not UTF-8 or too long,
# /proc/self/exe, Linux's own texts of errors (ENOTDIR, EINVAL); children
# ended by signals, in sessions of their own, and collected as zombies;
# forks (the tests' temporary folders); and the product's places read from
# the Linux stand-ins of the registry and the special folders under
# WINHOST_ROOT.
set(linux_only_sources_base_tests
  file_copy_posix_test.cpp
  file_io_posix_test.cpp
  file_list_posix_test.cpp
  file_move_posix_test.cpp
  file_remove_posix_test.cpp
  file_util_posix_test.cpp
  process_util_posix_test.cpp
  product_util_posix_test.cpp
  temp_dir_posix_test.cpp)
set(linux_only_tests_base_tests
  # The ANSI code page is the system's on Windows, not WINHOST_ACP.
  CodePageTest.AnsiCodePageComesFromTheMachineSetting
  # Mapped drives are the system's, not the stand-in's file.
  MappedDriveTest.*)

# The patient table's tests: the host's Python and Perl readers, a file
# size limit (setrlimit) in a forked child, and the POSIX lock wait on a
# thread cancelled at its deadline (Windows waits on the run's own thread).
# (The helpers that start those readers are added to c4_test_support in the
# Linux build only.)
set(linux_only_sources_c4_tests independent_readers_test.cpp table_lock_posix_test.cpp
    write_failure_test.cpp)
set(linux_only_tests_c4_tests
  # The ANSI code page is the system's on Windows, not WINHOST_ACP.
  C4TableTest.ATableThatNamesNoCodePageIsInTheMachinesCodePage
  # Wine refuses to rename a file over one that is open
  # (ERROR_ACCESS_DENIED), even one opened with FILE_SHARE_DELETE.
  C4TableLockTest.AWaiterOpensTheTableRenamedOverTheOneItWaitedFor
  C4TableLockTest.ARunThatFindsTheTableReplacedAfterItsDeadlineGivesUp)
