#!/usr/bin/env bash
# Copies a prepared Wine prefix whose wineserver is stopped into an empty
# folder, for a run that must change its own prefix (its registry) without
# touching the one it was copied from.
#   scripts/wine-prefix-copy.sh FROM TO
#
# Wine's programs and libraries (some 700 MB) are shared as hard links:
# nothing writes them once the prefix is prepared. Every other file is a
# copy of its own, since Wine rewrites some of them in place (win.ini).
# The user's folders that link into FROM's home link into TO's.
set -euo pipefail

from=$(cd "$1" && pwd)
to=$(cd "$2" && pwd)

cp -al "$from/." "$to/"

# A hard link becomes a file of its own: copied beside it, then renamed
# over it.
while IFS= read -r -d '' file; do
  cp -p "$file" "$file.copy"
  mv -f "$file.copy" "$file"
done < <(find "$to" -type f \! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.nls' -o -iname '*.sys' \
  -o -iname '*.drv' -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.tlb' \
  -o -iname '*.ax' -o -iname '*.ds' -o -iname '*.msstyles' \) -print0)

while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case $target in
    "$from" | "$from"/*) ln -sfn "$to${target#"$from"}" "$link" ;;
  esac
done < <(find "$to" -type l -print0)
