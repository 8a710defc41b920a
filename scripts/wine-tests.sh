#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: a fresh WINEPREFIX for the run,
# one wineserver kept alive for all its test programs (so that each starts
# in well under a second), stopped at the end whatever the outcome.
#   scripts/wine-tests.sh BUILD_DIR [ctest arguments...]
#
# The prefix as prepared is also kept aside, never run in: the tests that
# set the registry's values run in copies of it, each with its own
# wineserver (scripts/wine-run.sh, KESTREL_WINE_OWN_PREFIX).
set -euo pipefail

. "$(dirname "$0")/wine-no-aslr.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
run=$(mktemp -d "$build/wineprefix.XXXXXX")
prefix=$run/shared
prepared=$run/prepared
mkdir "$prefix" "$prepared"
export WINEPREFIX=$prefix KESTREL_WINE_PREPARED_PREFIX=$prepared
# Wine's own errors only, as scripts/wine-run.sh keeps them.
export WINEDEBUG=${WINEDEBUG:--all,err+all}
# Wine's recycle bin is the freedesktop trash in the Unix user's home: a
# home inside the prefix keeps what the tests send there out of the user's
# own trash, and it goes with the prefix.
export HOME=$prefix/home
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY
# Every test program gets a machine folder of its own (scripts/wine-run.sh).
unset WINHOST_ROOT
# The one wineserver holds a descriptor for every file, pipe and thread of
# every program in the suite: at full parallelism, with tests that start
# hundreds of programs, that passes the 1024 an ordinary user gets by
# default, and programs then fail to open files ("Too many open files").
# The limit is raised as far as the user may.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# The wineservers of copies whose wine-run.sh was killed before it could
# stop them are stopped here too.
stop() {
  local own
  for own in "$prefix" "$run"/own.*; do
    [ -d "$own" ] || continue
    WINEPREFIX=$own wineserver -k 2>/dev/null || true
    WINEPREFIX=$own wineserver -w 2>/dev/null || true
  done
  rm -rf "$run"
}
trap stop EXIT

# A step of the prefix's preparation; its output is shown only when it
# fails, and then no test runs in a prefix half made.
prepare() {
  local log=$prefix/prepare.log
  if ! "$@" >"$log" 2>&1; then
    echo "wine-tests.sh: preparing the test prefix failed: $*" >&2
    cat "$log" >&2
    exit 1
  fi
}

prepare wineserver -p
prepare wineboot -i
# kestrel opens each report it writes with the program the machine keeps
# for text files. Under Wine without a display that is a Notepad nobody can
# close, and it holds the test's output open; here it is a command that
# ends at once.
prepare wine reg add 'HKLM\Software\Classes\txtfile\shell\open\command' /ve /t REG_EXPAND_SZ \
  /d '%SystemRoot%\system32\cmd.exe /c exit' /f
# The wineserver writes the registry's files when it stops; the copy is
# taken then, and the suite's server started again.
prepare wineserver -k
prepare wineserver -w
prepare "$here/wine-prefix-copy.sh" "$prefix" "$prepared"
prepare wineserver -p
# The system's services start with a server's first program and live as
# long as the server: started here, they keep the log open, not the output
# of the first test, which CTest would wait on to the suite's end.
prepare wine cmd /c exit
# A program that uses the desktop (a window, a message box, the desktop
# window itself) starts Wine's desktop process when none runs. That process
# keeps the program's output open for as long as any other program uses
# the desktop, and in a suite some program nearly always does: CTest then
# waits on the test that started it until its timeout, though the test has
# passed. So the desktop is started here, with its output in the log, and a
# program that never ends before the server uses it all along, so that the
# desktop never closes and no test starts it again.
# The holder is a command prompt reading a pipe that nobody writes to; it
# is on the desktop once it has printed its prompt, and the server's stop
# ends it.
holder=$run/desktop-holder
mkfifo "$holder"
wine cmd <>"$holder" >"$holder.log" 2>&1 &
for _ in $(seq 600); do
  [ -s "$holder.log" ] && break
  sleep 0.1
done
if [ ! -s "$holder.log" ]; then
  echo "wine-tests.sh: preparing the test prefix failed: the desktop's holder (wine cmd) did not start" >&2
  exit 1
fi
prepare wine rundll32.exe user32.dll,GetDesktopWindow
cd "$build"
ctest --output-on-failure "$@"
