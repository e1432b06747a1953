#!/usr/bin/env bash
# Runs every test of build/test in a process of its own, as ctest does, but
# forked from one started run of its program instead of started afresh
# (--kx_each_alone, tests/support/main/test_main.cpp): each test still
# begins from the state a fresh start leaves, in a temporary folder of its
# own, without paying the start (the sanitizers, seventy libraries, the
# static records) a thousand times. The programs run one after another, each
# with as many tests at once as there are cores, longest first as the last
# run measured them (build/test/alone-costs/). Prints each failed test's
# output and one line of totals a program; fails when any test failed.
# KX_EACH_ALONE_SKIP="<program> ..." leaves those programs out (.ci/run
# plays the play-through's cases in a phase of their own). Run after a build
# (scripts/run-tests.sh --build-only).
# KX_TEST_BUILD=<tree> runs another tree's programs (e.g. build/release,
# scripts/run-release-tests.sh). KX_TEST_ENV_EXTRA="NAME=value ..." adds to
# (or overrides) the tests' environment.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/${KX_TEST_BUILD:-build/test}
jobs=$(nproc)
mapfile -t env < "$build/test-env.txt"
mkdir -p "$build/alone-costs"
mapfile -t programs < "$build/test-programs.txt"
status=0
for name in "${programs[@]}"; do
  [ -n "$name" ] || continue
  case " ${KX_EACH_ALONE_SKIP:-} " in *" $name "*) continue ;; esac
  # A play-through case is a whole game: two drawing threads and two cores
  # each, ten minutes at most (as ctest gives it, cmake/Tests.cmake).
  each=("${env[@]}") n=$jobs limit=300
  if [ "$name" = test_playthrough ]; then
    each+=(LP_NUM_THREADS=2) n=$(( jobs > 1 ? jobs / 2 : 1 )) limit=600
  fi
  each+=(${KX_TEST_ENV_EXTRA:-})  # split on purpose: NAME=value a word
  if ! (cd "$build" && env "${each[@]}" bash "$top/scripts/test-launcher.sh" "$build/bin/$name" \
          --kx_each_alone="$n" --kx_timeout="$limit" --kx_costs="$build/alone-costs/$name.txt" "$@" </dev/null) 2>&1 | sed "s/^kx_each_alone/$name/"; then
    status=1
  fi
done
exit $status
