#!/usr/bin/env bash
# Two tabulix.exe runs started together under Wine on a fresh table of an
# older layout: both succeed, the table is converted once and whole, and
# nothing of the conversion is left beside it. The tables are written by
# the Linux build's make_old_table; the Linux tabulix reads the result.
#
#   tests/windows/tabulix_older_tables.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/wine-no-aslr.sh"
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
. "$top/tests/windows/wine_machine.sh"

work=$(mktemp -d "$windows/tabulix-older.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/winhost" "$work/home"

if ! "$linux/tests/tabulix/make_old_table" "$work/tables"; then
  echo "the older layouts' tables could not be written"
  exit 1
fi

pairs=('-i' '-i'
       '-g M0000001' '-s Mar'
       '-i' '-g B0000001')
failed=0
case_number=0
for layout in middle oldest; do
  for ((p = 0; p < ${#pairs[@]}; p += 2)); do
    case_number=$((case_number + 1))
    dir=$work/table$case_number
    cp -R "$work/tables/$layout" "$dir"
    pids=()
    for side in 0 1; do
      read -r -a args <<<"${pairs[p + side]}"
      HV_TABULIX=Z:$dir/PATIENTS.DBF WINHOST_ROOT=$work/winhost XDG_DATA_HOME=$work/home \
        wine_run "$windows/bin/tabulix.exe" "${args[@]}" </dev/null >"$dir.out$side" 2>"$dir.err$side" &
      pids+=($!)
    done
    for side in 0 1; do
      status=0
      wait "${pids[side]}" || status=$?
      if [ "$status" != 0 ]; then
        echo "$layout layout: tabulix.exe ${pairs[p + side]} beside ${pairs[p + 1 - side]} exited with $status:"
        cat "$dir.err$side"
        failed=1
      fi
    done
    left=$(cd "$dir" && ls | grep -v -E '^(PATIENTS\.(DBF|CDX|FPT)|[A-Z]\.KXM)$' || true)
    if [ -n "$left" ]; then
      echo "$layout layout, ${pairs[p]} beside ${pairs[p + 1]}: left beside the table: $left"
      failed=1
    fi
    # EXTNUM, the last of the fifteen values, is the current layout's own.
    extnum=$(HV_TABULIX=$dir/PATIENTS.DBF WINHOST_ROOT=$work/winhost XDG_DATA_HOME=$work/home \
      "$linux/bin/tabulix" -g M0000001 | tr '\036' '\n' | sed -n 15p)
    if [ "$extnum" != M0000001 ]; then
      echo "$layout layout, ${pairs[p]} beside ${pairs[p + 1]}: the table was not converted"
      failed=1
    fi
  done
done
exit $failed
