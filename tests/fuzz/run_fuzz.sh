#!/usr/bin/env bash
# Runs one fuzz program of the fuzz build for SECONDS and prints one line:
# its executions and coverage. Usage: run_fuzz.sh FUZZ_BUILD_DIR NAME SECONDS
# New inputs go to FUZZ_BUILD_DIR/corpus/NAME (the seeds in the tree are only
# read), crashes to FUZZ_BUILD_DIR/artifacts. Exit 77 when the program is not
# built, so that CTest reports the smoke run as skipped.
set -uo pipefail
dir=$1 name=$2 seconds=$3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$dir/bin/${name}_fuzz"
if [ ! -x "$program" ]; then
  echo "$name: not built (run scripts/fuzz)"
  exit 77
fi
mkdir -p "$dir/corpus/$name" "$dir/artifacts" "$dir/logs"
log="$dir/logs/$name.log"
# Leak checks stay on; a fuzz input that leaks is a finding like any other.
"$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$dir/artifacts/$name-" "$dir/corpus/$name" "$here/corpus/$name" >"$log" 2>&1
status=$?
runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
last=$(grep -E '^#[0-9]+' "$log" | tail -1)
cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
corp=$(grep -oE 'corp: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
if [ "$status" -ne 0 ]; then
  echo "$name: FAILED after ${runs:-?} executions (log: $log)"
  grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$log" | head -20
  exit 1
fi
echo "$name: ${runs:-?} executions in ${seconds}s, coverage ${cov:-?} edges, ${ft:-?} features, corpus ${corp:-?}"
