#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test once, each in a process of
# its own. Extra arguments go to ctest (e.g. -R Paths).
#   --build-only  installs and builds, runs nothing
#   --no-build    runs the tests of the last build
# (.ci/run times the build and the tests apart with these.)
set -euo pipefail
cd "$(dirname "$0")/.."
build=1 test=1
case ${1:-} in
  --build-only) test=0; shift ;;
  --no-build) build=0; shift ;;
esac
jobs=$(nproc)
if [ $build = 1 ]; then
  bash scripts/install-deps.sh
  # KX_BENCH_COMPILE_ONLY=ON in the environment compiles the benchmarks
  # without linking them, KX_BUILD_BENCH=OFF leaves them out (.ci/run builds
  # them in the release tree: scripts/run-bench.sh). clang compiles this tree
  # about a third faster than GCC (the test units nearly twice as fast), and
  # the build is most of a CI run's time; a folder configured before keeps
  # its compiler.
  CC=clang CXX=clang++ cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH="${KX_BUILD_BENCH:-ON}" \
    -DKX_BENCH_COMPILE_ONLY="${KX_BENCH_COMPILE_ONLY:-OFF}"
  # One job more than cores: a link or a data writer often waits on the disk.
  cmake --build build/test -j "$((jobs + 1))"
fi
[ $test = 1 ] || exit 0
cd build/test
# Every test runs once: a test that fails now and then is a fault to find,
# never one to run again.
ctest --output-on-failure -j "$jobs" "$@"
