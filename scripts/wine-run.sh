#!/usr/bin/env bash
# Runs one Windows program under Wine: CMake's CROSSCOMPILING_EMULATOR for
# the Windows build, so that CTest starts every test program through it.
#
# scripts/wine-tests.sh prepares the run (a fresh WINEPREFIX, one
# `wineserver -p` kept alive for it) and exports WINEPREFIX; without it,
# a prefix beside the build is used and made on first use.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build-win/wineprefix}
export WINEDEBUG=-all
# No display: a message box returns at once instead of waiting for a click.
unset DISPLAY WAYLAND_DISPLAY
# The SQL Server stand-in is reached through the host's unixODBC, which reads
# ODBCSYSINI from the Unix environment Wine started with (a test's own
# setenv stays on the Windows side): the caller sets it.
if [ -n "${KESTREL_ODBCSYSINI_DIR:-}" ] && [ -z "${ODBCSYSINI:-}" ]; then
  export ODBCSYSINI=$KESTREL_ODBCSYSINI_DIR
fi
# The stand-in driver reads WINHOST_ROOT from that Unix environment too: a
# program started without one gets a fresh machine folder, named to its
# tests (as a Windows path on Wine's Z: drive) in KESTREL_WINE_WINHOST_ROOT
# and removed when it ends.
if [ -n "${WINHOST_ROOT:-}" ]; then
  exec wine "$@"
fi
machine=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-test-winhost-XXXXXX")
trap 'rm -rf "$machine"' EXIT
export WINHOST_ROOT=$machine KESTREL_WINE_WINHOST_ROOT="Z:$machine"
status=0
wine "$@" || status=$?
exit $status
