#!/usr/bin/env bash
# kestrel.exe under Wine on the sample archives of `make demo`: a check and a
# migration of each, on Wine's machine (its registry, its common documents
# and application data folders) with the SQL Server stand-in of the Linux
# build. The same runs of the Linux program (scripts/demo.sh) are the
# reference: exit codes, reports, archive trees and server rows must match.
#
#   tests/windows/kestrel_end_to_end.sh LINUX_BUILD WINDOWS_BUILD
#
# Run by scripts/wine-tests.sh, whose WINEPREFIX it uses; what it puts into
# the prefix (the server's configuration and registry key, the tool's
# reports) is removed at the end.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/wine-no-aslr.sh"
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
. "$top/tests/windows/wine_machine.sh"

work=$(mktemp -d "$windows/kestrel-e2e.XXXXXX")
documents=$(wine_unix_path 'C:\users\Public\Documents')
program_data=$(wine_unix_path 'C:\ProgramData')
server_key='HKLM\SOFTWARE\Classes\Pellam\Lumaro'
cleanup() {
  rm -rf "$work" "$documents/Halvorn" "$program_data/PQ"
  wine_run reg delete "$server_key" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
# What an interrupted run left would be taken for this run's.
rm -rf "$documents/Halvorn" "$program_data/PQ"

# The reference: the Linux program's runs, in $work/linux.
"$top/scripts/demo.sh" "$linux" "$work/linux" >"$work/linux.out"

# The Windows machine: the instance in a host folder (the driver is a Linux
# module, scripts/wine-run.sh), the configuration in the common documents,
# the server's key in the registry; the archives are those of the demo.
export WINHOST_ROOT=$work/windows/winhost ODBCSYSINI=$linux/odbc
unset WINHOST_SHELL_OPEN
archives=$work/windows/archives
mkdir -p "$WINHOST_ROOT" "$archives" "$documents/Halvorn/Lumaro"
"$linux/tools/sqlserver_instance/sqlserver_instance" VAVIVIRAZO >/dev/null
"$linux/tests/kestrel/make_demo_archives" "$archives"
cat >"$documents/Halvorn/Lumaro/config.json" <<JSON
{
  "dbBackup" : { "keepCount" : 15, "time" : "12:00:00" },
  "dbConnectionPoolSize" : 10,
  "dbServerName" : "localhost\\\\VAVIVIRAZO",
  "logLevel" : "info",
  "patientRootDir" : "C:/Users/Public/Documents/Halvorn/Lumaro/PatientRoot",
  "acquisitionCharacterSet" : "unicode",
  "enableDicom" : false,
  "enableCors" : false,
  "versionNumber" : 1,
  "webPort" : 9002,
  "workerThreadNumber" : 4
}
JSON
wine_run reg add "$server_key" /v InstallDir /d "Z:$windows/bin" /f >/dev/null
wine_run reg add "$server_key" /v DbBackupTool /d 'qora_db_backup/QoraDbBackup.exe' /f >/dev/null

# The runs, as demo.sh makes them: a report is named after the second its
# run starts in.
for archive in table_archive journal_archive; do
  for mode in -c ''; do
    sleep 1
    status=0
    wine_run "$windows/bin/kestrel.exe" -f $mode "Z:$archives/$archive" </dev/null >>"$work/windows.out" || status=$?
    echo "(exit code $status)" >>"$work/windows.out"
  done
done

failed=0
# The archives' folder as kestrel.exe writes it: the root was typed with '/',
# every path it builds and stores is written with '\'.
windows_archives="Z:${work//\//\\}\\windows\\archives"
# Text for a sed pattern that matches it as it stands.
literal() { sed 's/[][\\.|*^$]/\\&/g' <<<"$1"; }
# Compares what both sides' $1 (a command run with the side's folder)
# prints, under the name $2; the Windows side's '\' read as '/'.
compare() {
  if ! diff -u <("$1" "$work/linux" "$work/linux/archives") \
               <("$1" "$work/windows" "$windows_archives" | tr '\\' '/') >"$work/diff"; then
    echo "kestrel.exe differs from kestrel in $2:"
    cat "$work/diff"
    failed=1
  fi
}

exit_codes() { grep "^(exit code" "$1.out"; }
# The reports without their times, the archives' folder, line ends and the
# backup file's place. Folders are reported in the order the file system
# lists them, which is its own on each: the status lines are sorted.
reports() {
  local report text
  for report in $(ls -tr "$(report_folder "$1")"/*_report-*.txt); do
    echo "== $(basename "$report" | sed -E 's/-[0-9T]+\.txt$//')"
    text=$(tr -d '\r' <"$report" | sed -E -e 's/^\[[^]]*\] \[[A-Z ]*\] //' -e "s|$(literal "$2")||g" \
      -e 's/(backed up to ).*/\1.../')
    grep -v '^Status:' <<<"$text" || true
    grep '^Status:' <<<"$text" | LC_ALL=C sort || true
  done
}
report_folder() {
  case $1 in
    */linux) echo "$1/winhost/ProgramData/PQ/QoraMigrationTool" ;;
    *) echo "$program_data/PQ/QoraMigrationTool" ;;
  esac
}
# Every entry of the archives after the runs, without the untouched copies
# demo.sh keeps; backup folders are named by fresh UUIDs.
trees() {
  (cd "$1/archives" && find . -path './*.untouched' -prune -o -print | sed -E 's/[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}/UUID/g' | LC_ALL=C sort)
}
# The patients and their folders in the server's database, without the
# archives' folder $2 (when given).
rows() {
  sqlite3 "$1/winhost/sqlserver/VAVIVIRAZO/QORA.sqlite" \
    "SELECT p.dicom_patient_id, p.last_name, p.first_name, p.sex, p.birth_date, p.deleted,
            d.path, d.active
       FROM patient p LEFT JOIN patient_dir d ON d.patient_id = p.id
      ORDER BY p.dicom_patient_id, d.path" | sed -e "s|$(literal "${2:-^\$}")||g"
}

compare exit_codes "exit codes"
compare reports "reports"
compare trees "archive trees"
compare rows "server rows"
# Both sides empty would compare equal.
if [ "$(rows "$work/windows" "$windows_archives" | grep -c '|%ImageRepo%\\')" != 31 ]; then
  echo "the migrations did not give the server the 3 + 28 patients of the archives, with Windows paths"
  failed=1
fi
# A path that mixes both separators, in what kestrel.exe wrote (its log,
# reports and lists) or stored.
mixed=$( (grep -rIh '' "$program_data/PQ"; rows "$work/windows" "") | tr -d '\r' |
  grep -E '\\[^ |]*/|/[^ |]*\\' || true)
if [ -n "$mixed" ]; then
  echo "kestrel.exe wrote paths with '/' in them:"
  echo "$mixed"
  failed=1
fi
if [ "$(exit_codes "$work/windows" | sort -u)" != "(exit code 0)" ]; then
  echo "a run of kestrel.exe failed:"
  cat "$work/windows.out"
  failed=1
fi
exit $failed
