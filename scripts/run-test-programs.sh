#!/usr/bin/env bash
# Runs each test program of build/test once whole, in one process, in the
# environment ctest gives every test (build/test/test-env.txt, through
# scripts/test-launcher.sh): a test that leaves state behind for the next
# fails here although each passes alone. Run after scripts/run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/build/test
mapfile -t env < "$build/test-env.txt"
failed=0
for prog in "$build"/bin/test_*; do
  name=$(basename "$prog")
  log=$build/whole-$name.log
  # As ctest runs them: from the build folder, at most half an hour each.
  if (cd "$build" && env "${env[@]}" timeout 1800 bash "$top/scripts/test-launcher.sh" "$prog") >"$log" 2>&1; then
    echo "$name: $(grep -E '^\[  PASSED  \]' "$log" | tail -1)"
  else
    echo "$name: FAILED when run whole (log: build/test/whole-$name.log)"
    grep -E '^\[  FAILED  \]|ERROR: |SUMMARY: ' "$log" | sort -u | head -20 || tail -20 "$log"
    failed=1
  fi
done
exit $failed
