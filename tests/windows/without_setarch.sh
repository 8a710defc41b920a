#!/usr/bin/env bash
# End-to-end scripts run as on a machine whose kernel or container refuses
# to turn address randomization off: a setarch that fails stands first on
# PATH, and the runs start with the randomization on. Each script must pass,
# and the warning of scripts/wine-no-aslr.sh come once, from the script
# itself, not from each program it starts.
#
#   tests/windows/without_setarch.sh LINUX_BUILD WINDOWS_BUILD SCRIPT...
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
linux=$1
windows=$2
shift 2

refusing=$(mktemp -d "$windows/without-setarch.XXXXXX")
trap 'rm -rf "$refusing"' EXIT
printf '#!/bin/sh\nexit 1\n' >"$refusing/setarch"
chmod +x "$refusing/setarch"

# setarch without -R gives the runs the randomization back where the suite
# turned it off (where it could not, it stays on).
randomized=()
if [ $((0x$(cat /proc/self/personality) & 0x0040000)) -ne 0 ]; then
  randomized=(setarch "$(uname -m)")
fi

failed=0
for script in "$@"; do
  status=0
  # The mark of a warning the suite gave goes too.
  "${randomized[@]}" env -u KESTREL_WINE_ASLR_ON PATH="$refusing:$PATH" \
    bash "$here/$script" "$linux" "$windows" 2>"$refusing/err" || status=$?
  cat "$refusing/err" >&2
  said=$(grep -c 'cannot turn address randomization off' "$refusing/err" || true)
  if [ "$status" -ne 0 ]; then
    echo "$script failed where setarch fails (exit status $status)"
    failed=1
  fi
  if [ "$said" -ne 1 ]; then
    echo "$script warned $said times that address randomization stays on, not once"
    failed=1
  fi
done
exit $failed
