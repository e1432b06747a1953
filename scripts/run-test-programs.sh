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
# KX_REPEAT=<n> runs each program's tests n times in the one process
# (--gtest_repeat; shuffled, each round in another order that follows from
# the seed): a test that passes only the first time a process runs it, since
# it trips on what it left itself, fails in the second round.
# Names of programs as arguments run those only. KX_TEST_ENV_EXTRA="NAME=value
# ..." adds to (or overrides) the tests' environment.
# A failure prints the command that runs the same program again, with the
# same order, rounds, tree and environment.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
tree=${KX_TEST_BUILD:-build/test}
build=$top/$tree
jobs=$(nproc)
repeat=${KX_REPEAT:-1}
case $repeat in
  '' | *[!0-9]* | 0) echo "run-test-programs: KX_REPEAT=$repeat is not a count of rounds"; exit 2 ;;
esac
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
[ "$repeat" = 1 ] || echo "each program's tests $repeat times in one process"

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

# The settings that run a program as this run does, for the line a failure
# prints: the environment's extra quoted as one word.
again=${seed:+KX_SHUFFLE=1 KX_SHUFFLE_SEED=$seed }
[ "$repeat" = 1 ] || again+="KX_REPEAT=$repeat "
[ -z "${KX_TEST_BUILD:-}" ] || again+="KX_TEST_BUILD=$KX_TEST_BUILD "
extra=$(echo ${KX_TEST_ENV_EXTRA:-})  # split on purpose: one space between
[ -z "$extra" ] || again+="KX_TEST_ENV_EXTRA='$extra' "

run_one() {
  local name=$1 log=$build/whole-$1.log env start status=0 flags=()
  mapfile -t env < "$build/test-env.txt"
  env+=(${KX_TEST_ENV_EXTRA:-})  # split on purpose: NAME=value a word
  [ -z "$seed" ] || flags=(--gtest_shuffle "--gtest_random_seed=$seed")
  [ "$repeat" = 1 ] || flags+=("--gtest_repeat=$repeat")
  start=$SECONDS
  # As ctest runs them: from the build folder. The limit only ends a program
  # that hangs: `test_game_shell` alone took 4 minutes on two quiet cores and
  # 30 on two cores of a machine loaded twentyfold, so it is an hour a round.
  (cd "$build" && env "${env[@]}" timeout $((3600 * repeat)) bash "$top/scripts/test-launcher.sh" "$build/bin/$name" ${flags[@]+"${flags[@]}"}) \
    >"$log" 2>&1 || status=$?
  if [ $status = 0 ]; then
    # A test that needs an untouched process reports a skip here when it
    # passed in one started afresh (tests/support/fresh_process.h). With
    # rounds, the counts are the last round's.
    echo "$name: $(grep -E '^\[  PASSED  \]' "$log" | tail -1 | sed 's/\.$//')$(grep -E '^\[  SKIPPED \] [0-9]+ tests?,' "$log" |
      tail -1 | sed 's/^\[  SKIPPED \]\(.*\), listed below:/, and\1 skipped/')$([ "$repeat" = 1 ] || echo ", in each of $repeat rounds") in $((SECONDS - start)) s"
  else
    echo "$name: FAILED when run whole after $((SECONDS - start)) s (log: $tree/whole-$name.log)"
    # Each failed test once, with the rounds it failed in (one that fails
    # only after the first trips on what a round before it left), and the
    # test the program ended in, when it ended inside one: the limit's
    # (timeout's status) or a crash's.
    awk -v status=$status '/^Repeating all tests \(iteration [0-9]+\)/ { round = $5 + 0 }
         /^\[ RUN      \] / { running = $4 }
         /^\[       OK \] |^\[  SKIPPED \] / { running = "" }
         /^\[  FAILED  \] [^ ]+\.[^ ]+/ { running = ""; t = $4; sub(/,$/, "", t); if (!(t in rounds)) { order[++n] = t; rounds[t] = "" }
           if (round && index(" " rounds[t] " ", " " round " ") == 0) rounds[t] = rounds[t] (rounds[t] == "" ? "" : " ") round }
         /ERROR: |SUMMARY: / && !seen[$0]++ { other[++m] = $0 }
         END { for (i = 1; i <= n && i <= 20; i++) { r = rounds[order[i]]
                 print "[  FAILED  ] " order[i] (r == "" ? "" : (r ~ / / ? " (rounds " : " (round ") r ")") }
               for (i = 1; i <= m && i <= 10; i++) print other[i]
               if (running != "")
                 print "  " (status == 124 ? "ended at the limit" : "the program ended with status " status) " in " running (round ? " (round " round ")" : "")
               if (n + m == 0 && running == "") exit 1 }' "$log" || tail -20 "$log"
    echo "  the same run again: ${again}bash scripts/run-test-programs.sh $name"
    return 1
  fi
}
export -f run_one
export top tree build seed="${seed:-}" repeat again
printf '%s\n' "${order[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
