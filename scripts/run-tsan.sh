#!/usr/bin/env bash
# Builds the test programs whose threads meet each other's data (movies
# streamed into textures while the main thread draws, music and sound fed
# from the media graph's threads, the sound layer's pump and notifications) with ThreadSanitizer in build/tsan and runs
# each whole in the tests' environment; any report fails the run. Extra
# arguments go to every program (e.g. --gtest_filter='*Torn*'). A folder of
# its own: ThreadSanitizer cannot share a build with AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/install-deps.sh
jobs=$(nproc)
programs=(test_engine_movie test_engine_music test_platform_sound test_engine_chars_sound_sound3d)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_TSAN=ON -DKX_BUILD_TESTS=ON \
  -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target "${programs[@]}"
build=$top/build/tsan
mapfile -t env < "$build/test-env.txt"
failed=0
for name in "${programs[@]}"; do
  log=$build/tsan-$name.log
  # ThreadSanitizer ends a program that it reported on with status 66.
  if (cd "$build" && env "${env[@]}" timeout 1800 bash "$top/scripts/test-launcher.sh" "$build/bin/$name" "$@") \
       >"$log" 2>&1; then
    echo "$name: no reports; $(grep -E '^\[  PASSED  \]' "$log" | tail -1)"
  else
    echo "$name: FAILED under ThreadSanitizer (log: build/tsan/tsan-$name.log)"
    grep -E '^\[  FAILED  \]|WARNING: ThreadSanitizer|SUMMARY: ' "$log" | sort | uniq -c | head -20 || tail -20 "$log"
    failed=1
  fi
done
exit $failed
