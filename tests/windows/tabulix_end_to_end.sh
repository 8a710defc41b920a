#!/usr/bin/env bash
# tabulix.exe under Wine on the patient table of the demo's table archive:
# gets, adds, an update, deletes. The same commands of the Linux program on
# a copy of the table are the reference: outputs, exit codes, the table's
# files and the patient folders (and the recycle bin) must match.
#
#   tests/windows/tabulix_end_to_end.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/wine-no-aslr.sh"
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
. "$top/tests/windows/wine_machine.sh"

work=$(mktemp -d "$windows/tabulix-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$linux/tests/kestrel/make_demo_archives" "$work/archives"
for side in linux windows; do
  mkdir -p "$work/$side/winhost" "$work/$side/home"
  cp -a "$work/archives/table_archive" "$work/$side/table"
done

# base64 of the bytes given, for -b64 values that plain arguments cannot
# carry (a comment of two lines, CR LF between them).
b64() { printf "$1" | base64 -w0; }

# Each command of a run, one per line, its values separated by '|'. D0000001
# is the first patient the table gives the letter D, C0000001 the first it
# gives the letter C.
commands='-g|P0000001
-a|Dupont|Luc|||19750304||||||||notes|
-a|Dupont|Luc|||19750304||||||||notes|
-a|Lefèvre|Zoé|||19900101||||||||é à ü|EXT-9
-g|D0000001
-u|D0000001|Dupont|Lucien|||19750305|M||||||||
-v|-g|D0000001
-s|Dupont
-d|D0000001
-g|D0000001
-d|D0000001'
commands+="
-b64|-a|$(b64 Caron)|$(b64 Anne)|||$(b64 19800101)|||||||$(b64 'line one\r\nline two')||
-g|C0000001
-s|Caron
-v|-g|C0000001"

# A line of Wine's debug channels ("0024:err:module:..."), which
# scripts/wine-run.sh leaves on for errors.
wine_line='^[0-9a-f]{4,}:(err|fixme|warn):'

# Runs the commands with the side's program; prints each one's output,
# errors and exit code. The recycle bin is the freedesktop one in
# XDG_DATA_HOME on both sides (Wine's shell puts what it deletes there).
run_all() {
  local side=$1 program table args status
  if [ "$side" = linux ]; then
    program=("$linux/bin/tabulix")
    table=$work/linux/table/PATIENTS.DBF
  else
    program=(wine_run "$windows/bin/tabulix.exe")
    table=Z:$work/windows/table/PATIENTS.DBF
  fi
  while IFS= read -r line; do
    IFS='|' read -r -a args <<<"$line|"
    status=0
    HV_TABULIX=$table WINHOST_ROOT=$work/$side/winhost XDG_DATA_HOME=$work/$side/home \
      "${program[@]}" "${args[@]}" </dev/null >"$work/$side.out" 2>"$work/$side.err" || status=$?
    echo "\$ tabulix $line"
    # A Windows program's standard streams end its own lines with CR LF.
    # Records (-g and -s without -v) hold no line end of the program's:
    # their bytes are compared as they are, a value's CR LF included.
    case $line in
      -g\|* | -s\|*) od -An -c "$work/$side.out" ;;
      *) sed 's/\r$//' "$work/$side.out" | od -An -c ;;
    esac
    # Wine's own error lines are its, not the program's: shown, not compared.
    if grep -qE "$wine_line" "$work/$side.err"; then
      { echo "Wine's own lines on tabulix $line:"; grep -E "$wine_line" "$work/$side.err"; } >&2
    fi
    grep -Ev "$wine_line" "$work/$side.err" | sed "s/\r$//; s|$work/$side||g; s|Z:||g" || true
    echo "(exit code $status)"
  done <<<"$commands"
}

# The table's files and the patient folders with their files' bytes; the
# recycle bin's entries by name (their deletion times differ).
state() {
  (cd "$work/$1" && find table home -type f ! -name '*.trashinfo' | LC_ALL=C sort | while read -r f; do
     echo "$f $(md5sum <"$f" | cut -c1-32)"
   done)
}

run_all linux >"$work/linux.log"
run_all windows >"$work/windows.log"
failed=0
if ! diff -u "$work/linux.log" "$work/windows.log"; then
  echo "tabulix.exe answers otherwise than tabulix"
  failed=1
fi
if ! diff -u <(state linux) <(state windows); then
  echo "tabulix.exe leaves the table or the folders otherwise than tabulix"
  failed=1
fi
# Both sides doing nothing would compare equal. Only a record's own bytes
# keep a CR in the log.
if ! grep -q 'exit code 0' "$work/windows.log" || [ -z "$(ls "$work/windows/home/Trash/files")" ] ||
   ! grep -q '\\r' "$work/windows.log"; then
  echo "tabulix.exe added, updated, deleted or printed nothing:"
  cat "$work/windows.log"
  failed=1
fi
exit $failed
