#!/usr/bin/env bash
# Runs each test program of build/test once whole, in one process, in the
# environment ctest gives every test (build/test/test-env.txt, through
# scripts/test-launcher.sh): a test that leaves state behind for the next
# fails here although each passes alone. As many programs run at once as
# there are cores, each with a temporary folder of its own and one drawing
# thread (LP_NUM_THREADS=1 in that environment), the longest first as the
# last run of their tests measured them. The programs are those the build lists in
# build/test/test-programs.txt, except the play-through: each of its cases is
# a whole game, whose globals are built before its entry point, so it runs
# one case a process only (ctest, scripts/run-each-alone.sh). Run after
# scripts/run-tests.sh.
# KX_TEST_BUILD=<tree> runs another tree's programs (e.g. build/release,
# scripts/run-release-tests.sh); the order still comes from the sanitizer
# tree's record when that tree has none of its own.
# KX_SHUFFLE=1 runs each program's tests in an order shuffled by a seed
# taken from the commit (KX_SHUFFLE_SEED=<1..99999> gives another): the same
# commit always runs the same order, each new one another, so a test that
# passes only after what the tests before it left fails sooner or later,
# and a failure names the command that repeats its order.
# Names of programs as arguments run those only. KX_TEST_ENV_EXTRA="NAME=value
# ..." adds to (or overrides) the tests' environment.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
tree=${KX_TEST_BUILD:-build/test}
build=$top/$tree
jobs=$(nproc)
seed= commit=
if [ "${KX_SHUFFLE:-0}" = 1 ]; then
  seed=${KX_SHUFFLE_SEED:-}
  if [ -z "$seed" ]; then
    # GoogleTest takes 1 to 99999 (0 would be the time of day).
    commit=$(git rev-parse --short=8 HEAD 2>/dev/null || echo 0)
    seed=$(( 16#$commit % 99999 + 1 ))
  fi
  echo "each program's tests in the order of seed $seed (${commit:+commit $commit; }KX_SHUFFLE_SEED sets another)"
fi

# Each program's expected time: the sum of its tests' times in the last run
# of each test alone (scripts/run-each-alone.sh), or else in ctest's record
# (the test names of a program are in the list ctest found in it).
record=$build
if [ ! -d "$record/alone-costs" ] && [ ! -f "$record/Testing/Temporary/CTestCostData.txt" ]; then
  record=$top/build/test
fi
costs=$record/Testing/Temporary/CTestCostData.txt
order=()
while read -r _ name; do order+=("$name"); done < <(
  while read -r name; do
    list=$record/${name}[1]_tests.cmake
    alone=$record/alone-costs/$name.txt
    total=0
    if [ -f "$alone" ]; then
      total=$(awk '{ t += $2 } END { printf "%d", t }' "$alone") || total=0
    elif [ -f "$costs" ] && [ -f "$list" ]; then
      total=$(grep -o '^add_test(\[=\[[^]]*\]=\]' "$list" | sed 's/^add_test(\[=\[//; s/\]=\]$//' |
        awk -v costs="$costs" 'BEGIN { while ((getline l < costs) > 0) { split(l, f, " "); c[f[1]] = f[3] } }
                               { t += c[$0] } END { printf "%d", t }') || total=0
    fi
    echo "$total $name"
  done < <(if [ $# -gt 0 ]; then printf '%s\n' "$@"; else grep -vx 'test_playthrough' "$build/test-programs.txt"; fi) |
    sort -rn -s -k1,1)

run_one() {
  local name=$1 log=$build/whole-$1.log env start status=0 shuffled=()
  mapfile -t env < "$build/test-env.txt"
  env+=(${KX_TEST_ENV_EXTRA:-})  # split on purpose: NAME=value a word
  [ -z "$seed" ] || shuffled=(--gtest_shuffle "--gtest_random_seed=$seed")
  start=$SECONDS
  # As ctest runs them: from the build folder. The limit only ends a program
  # that hangs: `test_game_shell` alone took 4 minutes on two quiet cores and
  # 30 on two cores of a machine loaded twentyfold, so it is an hour.
  (cd "$build" && env "${env[@]}" timeout 3600 bash "$top/scripts/test-launcher.sh" "$build/bin/$name" ${shuffled[@]+"${shuffled[@]}"}) \
    >"$log" 2>&1 || status=$?
  if [ $status = 0 ]; then
    # A test that needs an untouched process reports a skip here when it
    # passed in one started afresh (tests/support/fresh_process.h).
    echo "$name: $(grep -E '^\[  PASSED  \]' "$log" | tail -1 | sed 's/\.$//')$(grep -E '^\[  SKIPPED \] [0-9]+ tests?,' "$log" |
      tail -1 | sed 's/^\[  SKIPPED \]\(.*\), listed below:/, and\1 skipped/') in $((SECONDS - start)) s"
  else
    echo "$name: FAILED when run whole after $((SECONDS - start)) s (log: $tree/whole-$name.log)"
    # timeout's status: the test the limit ended.
    [ $status != 124 ] || grep -E '^\[ RUN      \]' "$log" | tail -1 | sed 's/^/  ended at the limit in: /'
    grep -E '^\[  FAILED  \]|ERROR: |SUMMARY: ' "$log" | sort -u | head -20 || tail -20 "$log"
    [ -z "$seed" ] ||
      echo "  the same order again: KX_SHUFFLE=1 KX_SHUFFLE_SEED=$seed${KX_TEST_BUILD:+ KX_TEST_BUILD=$KX_TEST_BUILD} bash scripts/run-test-programs.sh $name"
    return 1
  fi
}
export -f run_one
export top tree build seed="${seed:-}"
printf '%s\n' "${order[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
