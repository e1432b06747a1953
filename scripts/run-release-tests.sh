#!/usr/bin/env bash
# Builds the test programs in the game command's release tree (build/release:
# GCC, Release, no sanitizers; they share its objects) and runs every test
# alone, each a process started afresh as ctest starts it
# (scripts/run-each-alone.sh with KX_EACH_ALONE_COLD=1: the drawing driver
# is not loaded before the fork, so each test's heap begins as a fresh
# start's), then each program whole (scripts/run-test-programs.sh), its tests
# twice in the one process, each round in an order shuffled by the commit
# as in the sanitizer tree's whole run, then the
# play-through's cases (scripts/run-playthrough.sh). The tests otherwise run
# only under the sanitizers, whose allocator, checks and clang build differ
# from the game as shipped: a test that fails only here fails on the build
# players get, one that fails only alone depends on what the tests before it
# left in the heap, and one that fails only in the second round on what it
# left itself. glibc fills every block as it is freed (and every new one with
# other bytes) for all three runs: a test that reads memory it freed, or
# never set, then reads garbage in every order, not only in an unlucky one.
# Mesa then draws on the thread that asks, without rasterizer threads:
# Debian 12's llvmpipe lets its rasterizer thread wake the waiters of a
# fence that the drawing thread has already seen done and freed, harmless
# while the freed block keeps its bytes, but a wait without end once glibc
# has filled it (a game of the whole-game tests hung so, twice in 150 runs
# with one rasterizer thread, never in 300 without).
#   --build-only  builds them, runs nothing
#   --no-build    runs those of the last build
set -euo pipefail
cd "$(dirname "$0")/.."
build=1 run=1
case ${1:-} in
  --build-only) run=0; shift ;;
  --no-build) build=0; shift ;;
esac
if [ $build = 1 ]; then
  bash scripts/install-deps.sh
  # The game command configures this tree without the tests
  # (scripts/run-game.sh); they are added to it here, the benchmarks stay as
  # the tree has them, and the game's programs stay as they were.
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=ON
  cmake --build build/release -j "$(nproc)"
fi
[ $run = 1 ] || exit 0
[ -s build/release/test-programs.txt ] || { echo "run-release-tests: no tests in build/release; build them first"; exit 2; }
status=0
export KX_TEST_ENV_EXTRA="MALLOC_PERTURB_=165 LP_NUM_THREADS=0 ${KX_TEST_ENV_EXTRA:-}"
KX_TEST_BUILD=build/release KX_EACH_ALONE_SKIP=test_playthrough KX_EACH_ALONE_COLD=1 \
  bash scripts/run-each-alone.sh || status=1
KX_TEST_BUILD=build/release KX_SHUFFLE=1 KX_REPEAT=2 bash scripts/run-test-programs.sh || status=1
KX_TEST_BUILD=build/release bash scripts/run-playthrough.sh || status=1
exit $status
