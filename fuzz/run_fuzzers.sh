#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given seconds, at most
# nproc at once, and fails when any of them found something.
#
#   fuzz/run_fuzzers.sh BUILD SECONDS [TARGET...]
#
# Each target starts from its committed seeds (fuzz/corpus/<target>) and the
# corpus that earlier runs in this build folder grew (BUILD/fuzz-corpus/<target>,
# where new inputs go). Findings (crash-*, leak-*, timeout-*, oom-*) and each
# target's log go to fuzz/findings/<target>/, which git ignores.
set -uo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: run_fuzzers.sh BUILD SECONDS [TARGET...]}" && pwd)
seconds=${2:?usage: run_fuzzers.sh BUILD SECONDS [TARGET...]}
shift 2

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for binary in "$build"/fuzz/*_fuzz; do
    name=$(basename "$binary")
    targets+=("${name%_fuzz}")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "run_fuzzers: no fuzz targets in $build/fuzz" >&2; exit 1; }

# The targets' scratch folders go to memory, all of them under one folder
# that is removed at the end, whatever a target left behind.
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_base/kestrel-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run_one() {
  local name=$1
  local findings="$top/fuzz/findings/$name"
  local corpus="$build/fuzz-corpus/$name"
  local seeds="$top/fuzz/corpus/$name"
  local dict="$top/fuzz/dict/$name.dict"
  mkdir -p "$findings" "$corpus" "$scratch/$name"
  local args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
              -artifact_prefix="$findings/")
  [ -f "$dict" ] && args+=(-dict="$dict")
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  local started=$(date +%s)
  TMPDIR="$scratch/$name" "$build/fuzz/${name}_fuzz" "${args[@]}" "${dirs[@]}" \
    > "$findings/last_run.log" 2>&1
  local rc=$?
  local execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/last_run.log" | tail -1)
  local found=$(find "$findings" -maxdepth 1 -type f ! -name last_run.log | wc -l)
  printf '%-14s %s rc=%d seconds=%d executions=%s corpus=%d findings=%d\n' "$name" \
    "$([ $rc -eq 0 ] && echo ok || echo FAILED)" "$rc" "$(( $(date +%s) - started ))" \
    "${execs:-?}" "$(ls "$corpus" | wc -l)" "$found"
  [ $rc -eq 0 ] || tail -40 "$findings/last_run.log" | sed "s/^/  $name: /"
  return $rc
}
export -f run_one
export top build seconds scratch

echo "fuzzing ${#targets[@]} targets for $seconds s each, $(nproc) at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {}
status=$?
if [ $status -ne 0 ]; then
  echo "fuzzing found something: see fuzz/findings/" >&2
  exit 1
fi
echo "fuzzing: no findings"
