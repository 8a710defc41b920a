# Shell functions of the Windows build's end-to-end tests (sourced).

# Runs a Windows program under Wine as the tests' harness does.
wine_run() { "$top/scripts/wine-run.sh" "$@"; }

# The host path of a Windows path in the Wine prefix.
wine_unix_path() { wine_run winepath -u "$1" | tr -d '\r'; }
