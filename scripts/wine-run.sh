#!/usr/bin/env bash
# Runs one Windows program under Wine: CMake's CROSSCOMPILING_EMULATOR for
# the Windows build, so that CTest starts every test program through it.
#
# scripts/wine-tests.sh prepares the run (a fresh WINEPREFIX, one
# `wineserver -p` kept alive for it) and exports WINEPREFIX; without it,
# a prefix beside the build is used and made on first use.
#
# A run that fails says which step failed on standard error: the machine
# folder, Wine itself, or the program (with its exit status). Wine's own
# error lines ("0123:err:...") stay on: a program that never started is
# otherwise a failure without a word.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-no-aslr.sh"
export WINEPREFIX=${WINEPREFIX:-$here/../build-win/wineprefix}
# Wine's error channel only: its fixmes name what it has not implemented on
# every run. (Debian's `wine` also prints a hint about 32-bit Wine on every
# start unless the value begins with -all.)
export WINEDEBUG=${WINEDEBUG:--all,err+all}
# No display: a message box returns at once instead of waiting for a click.
unset DISPLAY WAYLAND_DISPLAY
# The SQL Server stand-in is reached through the host's unixODBC, which reads
# ODBCSYSINI from the Unix environment Wine started with (a test's own
# setenv stays on the Windows side): the caller sets it.
if [ -n "${KESTREL_ODBCSYSINI_DIR:-}" ] && [ -z "${ODBCSYSINI:-}" ]; then
  export ODBCSYSINI=$KESTREL_ODBCSYSINI_DIR
fi

say() { echo "wine-run.sh: $*" >&2; }

if ! command -v wine >/dev/null; then
  say "cannot run ${1:-a program}: no 'wine' on PATH (scripts/setup-windows.sh installs it)"
  exit 127
fi

# KESTREL_WINE_OWN_PREFIX (set by CTest on the tests that change the
# registry) runs the program in a copy of the suite's prepared prefix
# (KESTREL_WINE_PREPARED_PREFIX, from scripts/wine-tests.sh) with a
# wineserver of its own, stopped and removed when the program ends, so that
# what it writes never reaches the prefix the other tests share. The
# program is told by KESTREL_WINE_PRIVATE_REGISTRY.
own=
stop_own() {
  WINEPREFIX=$own wineserver -k 2>/dev/null || true
  WINEPREFIX=$own wineserver -w 2>/dev/null || true
  rm -rf "$own"
}
if [ -n "${KESTREL_WINE_OWN_PREFIX:-}" ]; then
  prepared=${KESTREL_WINE_PREPARED_PREFIX:-}
  if [ -z "$prepared" ] || [ ! -d "$prepared" ]; then
    say "cannot run $1 in a prefix of its own: no prepared prefix to copy (scripts/wine-tests.sh prepares one)"
    exit 125
  fi
  if ! own=$(mktemp -d "$(dirname "$prepared")/own.XXXXXX" 2>&1); then
    say "cannot run $1 in a prefix of its own: no folder for the copy: $own"
    exit 125
  fi
  trap stop_own EXIT
  # A signal ends the script through its EXIT trap, which stops the copy's
  # wineserver: one left running would outlive the suite.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if ! copied=$("$here/wine-prefix-copy.sh" "$prepared" "$own" 2>&1); then
    say "cannot run $1 in a prefix of its own: copying $prepared failed: $copied"
    exit 125
  fi
  export WINEPREFIX=$own HOME=$own/home KESTREL_WINE_PRIVATE_REGISTRY=1
  # The server keeps the streams it started with: a file, not this
  # script's output, which CTest reads to its end.
  if ! wineserver -p >"$own/wineserver.log" 2>&1; then
    say "cannot run $1 in a prefix of its own: its wineserver did not start: $(cat "$own/wineserver.log")"
    exit 125
  fi
fi

# In a copy, Wine runs in the background: a signal then ends this script at
# once, and its EXIT trap stops the copy's wineserver with the program,
# instead of waiting for a program that may never end.
run_wine() {
  if [ -z "$own" ]; then
    wine "$@"
    return
  fi
  wine "$@" 0<&0 &
  wait $!
}

# The stand-in driver reads WINHOST_ROOT from that Unix environment too: a
# program started without one gets a fresh machine folder, named to its
# tests (as a Windows path on Wine's Z: drive) in KESTREL_WINE_WINHOST_ROOT
# and removed when it ends. A caller that gives one judges the program's
# exit status and output itself.
if [ -n "${WINHOST_ROOT:-}" ]; then
  if [ -z "$own" ]; then exec wine "$@"; fi
  status=0
  run_wine "$@" || status=$?
  exit "$status"
fi
machine_parent=${TMPDIR:-/tmp}
if ! machine=$(mktemp -d "$machine_parent/kestrel-test-winhost-XXXXXX" 2>&1); then
  say "cannot run $1: no machine folder could be made in $machine_parent: $machine"
  exit 125
fi
trap 'rm -rf "$machine"; if [ -n "$own" ]; then stop_own; fi' EXIT
export WINHOST_ROOT=$machine KESTREL_WINE_WINHOST_ROOT="Z:$machine"

status=0
run_wine "$@" || status=$?
if [ "$status" -ne 0 ]; then
  # Wine's own lines above say why when it could not start the program. A
  # Windows exit code reaches Linux as its low byte (-1 as 255); a shell
  # reports a process ended by a signal as 128 + the signal, which a
  # program's own code may equal.
  why="the program's exit code"
  if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
    why="$why, or Wine ended by signal $((status - 128))"
  fi
  say "$1 under Wine ended with exit status $status ($why; WINEPREFIX=$WINEPREFIX, machine folder $machine)"
fi
exit "$status"
