#!/usr/bin/env bash
# Builds the benchmarks in the game command's release tree (build/release:
# GCC, Release, no sanitizers; they share its objects) and runs every one
# once, each for one short round (KX_BENCH_SHORT=1: the rounds a benchmark
# fixes are cut to one, bench/short_round.h; the library's own minimum time
# to a hundredth of a second), in the tests' environment, one at a time. A
# benchmark fails when it does not end with exit code 0 or prints no ratio of
# ours to its peer. No figure is judged: one short round measures nothing;
# this finds benchmarks that crash or stop measuring. Extra arguments name
# benchmarks to run (e.g. vfs for bench_vfs).
#   --build-only  builds them, runs nothing
#   --no-build    runs those of the last build
# KX_BENCH_BUILD=<tree> runs another tree's benchmarks and builds nothing
# (e.g. build/test after scripts/run-tests.sh --build-only without
# KX_BENCH_COMPILE_ONLY=ON: the sanitizer build, whose set-ups take minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=1 run=1
case ${1:-} in
  --build-only) run=0; shift ;;
  --no-build) build=0; shift ;;
esac
if [ -n "${KX_BENCH_BUILD:-}" ]; then
  build=0
elif [ $build = 1 ]; then
  bash scripts/install-deps.sh
  # The game command configures this tree without the benchmarks
  # (scripts/run-game.sh); they are added to it here and leave its programs
  # as they were.
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=ON
  cmake --build build/release --target benchmarks -j "$(nproc)"
fi
[ $run = 1 ] || exit 0
build=$top/${KX_BENCH_BUILD:-build/release}
mapfile -t env < "$build/test-env.txt"
if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <(cd "$build/bin" && ls bench_* 2>/dev/null | sed 's/^bench_//')
fi
[ ${#names[@]} -gt 0 ] || { echo "run-bench: no benchmark in $build/bin; build them first"; exit 2; }
echo "run-bench: ${#names[@]} benchmarks, one short round each"
mkdir -p "$build/bench-logs"
status=0
for name in "${names[@]}"; do
  log=$build/bench-logs/$name.log
  start=$SECONDS
  code=0
  # From the build folder, as the tests run; the limit only ends one that hangs.
  (cd "$build" && env "${env[@]}" KX_BENCH_SHORT=1 timeout 900 bash "$top/scripts/test-launcher.sh" \
     "$build/bin/bench_$name" --benchmark_min_time=0.01) >"$log" 2>&1 </dev/null || code=$?
  # Every benchmark states ours against the peer as a ratio ("ours / peer",
  # "peer / ours", "... ratio ..."), or as a figure against its goal.
  ratio=$(grep -m1 -iE '(^|[^a-z])ratio|ours */ *peer|peer */ *ours|goal' "$log" || true)
  if [ $code -eq 0 ] && [ -n "$ratio" ]; then
    echo "bench_$name: ran in $((SECONDS - start)) s; ${ratio:0:110}"
  else
    echo "bench_$name: FAILED ($([ $code -ne 0 ] && echo "exit code $code" || echo "no ratio printed")) after $((SECONDS - start)) s (log: ${log#$top/})"
    grep -E 'ERROR|SUMMARY|error:|Assertion|terminate' "$log" | head -10 || tail -10 "$log"
    status=1
  fi
done
exit $status
