#!/usr/bin/env bash
# Builds the test programs whose threads meet each other's data (movies
# streamed into textures while the main thread draws, music and sound fed
# from the media graph's threads, the sound layer's pump and notifications) with ThreadSanitizer in build/tsan and runs
# each whole in the tests' environment; any report fails the run. Extra
# arguments go to every program (e.g. --gtest_filter='*Torn*'). A folder of
# its own: ThreadSanitizer cannot share a build with AddressSanitizer.
#   --build-only  installs and builds, runs nothing
#   --no-build    runs the programs of the last build
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
do_build=1 run=1
case ${1:-} in
  --build-only) run=0; shift ;;
  --no-build) do_build=0; shift ;;
esac
jobs=$(nproc)
programs=(test_engine_movie test_engine_music test_platform_sound test_platform_media test_engine_chars_sound_sound3d)
if [ $do_build = 1 ]; then
  bash scripts/install-deps.sh
  # clang, as the sanitizer build (scripts/run-tests.sh): the faster compile.
  CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_TSAN=ON -DKX_BUILD_TESTS=ON \
    -DKX_BUILD_BENCH=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target "${programs[@]}"
fi
[ $run = 1 ] || exit 0
build=$top/build/tsan

# One program whole, in the tests' environment; as many at once as there are
# cores. ThreadSanitizer ends a program that it reported on with status 66.
run_one() {
  local name=$1 log=$build/tsan-$1.log env
  shift
  mapfile -t env < "$build/test-env.txt"
  if (cd "$build" && env "${env[@]}" timeout 1800 bash "$top/scripts/test-launcher.sh" "$build/bin/$name" "$@") \
       >"$log" 2>&1; then
    echo "$name: no reports; $(grep -E '^\[  PASSED  \]' "$log" | tail -1)"
  else
    echo "$name: FAILED under ThreadSanitizer (log: build/tsan/tsan-$name.log)"
    grep -E '^\[  FAILED  \]|WARNING: ThreadSanitizer|SUMMARY: ' "$log" | sort | uniq -c | head -20 || tail -20 "$log"
    return 1
  fi
}
export -f run_one
export top build
printf '%s\n' "${programs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$@"
