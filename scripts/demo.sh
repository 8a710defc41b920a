#!/usr/bin/env bash
# The sample runs of `make demo`: two generated archives (a dBASE-table
# archive and a journal archive), a machine folder for them (WINHOST_ROOT)
# with the server's configuration, registry key and SQL Server stand-in
# instance, then a sanity check and a migration of each archive.
#
# Usage: scripts/demo.sh [BUILD [FOLDER]]   (BUILD defaults to build, already
# built; FOLDER to BUILD/demo)
# Everything lives in FOLDER, made afresh by every run; nothing outside it is
# touched. The Windows build's end-to-end test runs it for the Linux runs it
# compares with its own.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
demo=${2:-$build/demo}
kestrel=$build/bin/kestrel
archives=$demo/archives

rm -rf "$demo"
mkdir -p "$archives"

# The machine: shared folders, the server's configuration and registry key,
# and its SQL Server instance. ODBC finds the stand-in driver in the build.
export WINHOST_ROOT=$demo/winhost
export ODBCSYSINI=$build/odbc
unset WINHOST_SHELL_OPEN  # the reports are summed up below, not opened
config_dir=$WINHOST_ROOT/Users/Public/Documents/Halvorn/Lumaro
mkdir -p "$WINHOST_ROOT/ProgramData" "$config_dir"

cat > "$config_dir/config.json" <<JSON
{
  "dbBackup" : { "keepCount" : 15, "time" : "12:00:00" },
  "dbConnectionPoolSize" : 10,
  "dbServerName" : "localhost\\\\VAVIVIRAZO",
  "logLevel" : "info",
  "patientRootDir" : "$WINHOST_ROOT/Users/Public/Documents/Halvorn/Lumaro/PatientRoot",
  "acquisitionCharacterSet" : "unicode",
  "enableDicom" : false,
  "enableCors" : false,
  "versionNumber" : 1,
  "webPort" : 9002,
  "workerThreadNumber" : 4
}
JSON

# The server's install folder is the build's bin folder, which holds the
# database backup tool's stand-in.
cat > "$WINHOST_ROOT/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]
"InstallDir"="$build/bin"
"DbBackupTool"="qora_db_backup/QoraDbBackup.exe"
REG

"$build/tools/sqlserver_instance/sqlserver_instance" VAVIVIRAZO >/dev/null

"$build/tests/kestrel/make_demo_archives" "$archives"
# An untouched copy of each archive stays beside the one that is migrated,
# to compare the two.
for archive in table_archive journal_archive; do
  cp -a "$archives/$archive" "$archives/$archive.untouched"
done

# Runs kestrel with the arguments and says how it ended (-1 is 255 here).
# A report is named after the second its run starts in, so runs are kept a
# second apart to give each its own report.
run_kestrel() {
  local status=0
  sleep 1
  echo
  echo "\$ kestrel $*"
  "$kestrel" "$@" </dev/null || status=$?
  echo "(exit code $status)"
}

# The report that the last run wrote, and its summary lines.
summarize_last_report() {
  local report
  report=$(ls -t "$WINHOST_ROOT"/ProgramData/PQ/QoraMigrationTool/*_report-*.txt | head -n 1)
  echo "Report: $report"
  # The lines without their time and level: the archive, each folder that
  # was not migrated, the counts and the server database backup.
  sed -n -E -e 's/^\[[^]]*\] \[[A-Z ]*\] //' \
    -e '/^(ARCHIVE ROOT|TRQ VERSION|Status|QORA DB backup)|: [0-9]+$/p' "$report" |
    sed -E -e 's/^ +//' -e 's/^/    /'
}

for archive in table_archive journal_archive; do
  echo
  echo "=== $archive"
  run_kestrel -f -c "$archives/$archive"
  summarize_last_report
  run_kestrel -f "$archives/$archive"
  summarize_last_report
done

echo
echo "Machine folder (WINHOST_ROOT): $WINHOST_ROOT"
echo "Migrated archives: $archives/table_archive, $archives/journal_archive"
echo "Untouched copies:  $archives/table_archive.untouched, $archives/journal_archive.untouched"
echo "Reports: $WINHOST_ROOT/ProgramData/PQ/QoraMigrationTool"
echo "Log:     $WINHOST_ROOT/ProgramData/PQ/QoraMigrationTool/log/db_upgrade.log"
echo "Server databases: $WINHOST_ROOT/sqlserver/VAVIVIRAZO"
