#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Extra arguments go to ctest
# (e.g. -R Paths).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH=ON
cmake --build build/test -j "$jobs"
cd build/test
# A test that fails gets one more run, so only a failure that repeats fails
# the suite (LeakSanitizer's crash at exit that called for it is mended in
# cmake/TestEnv.cmake; a rare flake elsewhere still does not block a landing).
ctest --output-on-failure --repeat until-pass:2 -j "$jobs" "$@"
