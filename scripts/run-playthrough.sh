#!/usr/bin/env bash
# Plays the demo through (tests/playthrough) on the last sanitizer build, each
# case in a process of its own, in the environment ctest gives it (two
# drawing threads). Each case prints the hashes of its checkpoints' pictures
# and sound, and how many pictures it took in how many seconds.
#   --twice  runs two copies of each case at once and fails unless their
#            logs are the same line for line
# Extra arguments go to the test program (e.g. --gtest_filter=*Without*).
# KX_PLAYTHROUGH_PICTURES=<folder> in the environment writes each
# checkpoint's picture there as <case's name>-<picture>.png.
# Run after a build (scripts/run-tests.sh --build-only, or the target
# test_playthrough). KX_TEST_BUILD=<tree> plays another tree's program
# (e.g. build/release, scripts/run-release-tests.sh). KX_TEST_ENV_EXTRA=
# "NAME=value ..." adds to (or overrides) the tests' environment.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/${KX_TEST_BUILD:-build/test}
twice=0
if [ "${1:-}" = --twice ]; then
  twice=1
  shift
fi
program=$build/bin/test_playthrough
[ -x "$program" ] || { echo "run-playthrough: no $program; build the target test_playthrough first"; exit 2; }
mapfile -t env < "$build/test-env.txt"
env+=(LP_NUM_THREADS=2 ${KX_TEST_ENV_EXTRA:-})  # the extra split on purpose: NAME=value a word
out=$(mktemp -d "${TMPDIR:-/tmp}/kx_playthrough.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The cases, as GoogleTest lists them ("Suite." then indented names).
mapfile -t cases < <(cd "$build" && env "${env[@]}" "$program" --gtest_list_tests "$@" |
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
[ ${#cases[@]} -gt 0 ] || { echo "run-playthrough: no case to run"; exit 2; }

# run <case> <copy>: the case's output into $out/<case>.<copy>.
run() {
  (cd "$build" && env "${env[@]}" bash "$top/scripts/test-launcher.sh" "$program" --gtest_filter="$1") \
    >"$out/$1.$2" 2>&1
}

status=0
for c in "${cases[@]}"; do
  if [ $twice = 1 ]; then
    run "$c" a & a=$!
    run "$c" b & b=$!
    wait $a && ok_a=0 || ok_a=$?
    wait $b && ok_b=0 || ok_b=$?
    copies=(a b)
  else
    run "$c" a && ok_a=0 || ok_a=$?
    ok_b=0
    copies=(a)
  fi
  for k in "${copies[@]}"; do
    grep -E '^playthrough' "$out/$c.$k" | sed "s/^/$c ($k): /"
  done
  if [ $ok_a -ne 0 ] || [ $ok_b -ne 0 ]; then
    echo "$c: FAILED"
    for k in "${copies[@]}"; do grep -E 'Failure|Expected|Actual|Which is|ERROR: |SUMMARY: |step ' "$out/$c.$k" | head -n 30 || true; done
    status=1
    continue
  fi
  if [ $twice = 1 ]; then
    # The hashes must agree; the seconds may not.
    if diff <(grep -E '^playthrough [a-z]+:' "$out/$c.a") <(grep -E '^playthrough [a-z]+:' "$out/$c.b") >"$out/diff"; then
      echo "$c: passed twice, the same logs"
    else
      echo "$c: the two runs' logs DIFFER:"
      cat "$out/diff"
      status=1
    fi
  else
    echo "$c: passed"
  fi
done
exit $status
