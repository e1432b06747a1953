#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (in build/fuzz) and
# runs each on its seeds for a fixed time, as many at once as there are cores.
# Fails when any target finds a fault; the input that shows it is kept in
# build/fuzz/findings/. Usage: scripts/run-fuzz.sh [seconds per target] [name...]
# (default 20 s, shortened when there are so many targets that all of them
# would take more than 4.5 minutes; every target; names as in fuzz_<name>).
# See docs/fuzzing.md.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-auto}
shift || true
kDefaultSeconds=20
kBudgetSeconds=270  # all targets together, as many at once as there are cores
kLeastSeconds=5
bash scripts/install-deps.sh
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON \
  -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_all

launcher=$PWD/scripts/test-launcher.sh
cd build/fuzz
root=$PWD
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for f in bin/fuzz_*; do
    case $f in *_seeds) continue ;; esac
    names+=("${f#bin/fuzz_}")
  done
fi
if [ "$seconds" = auto ]; then
  rounds=$(( (${#names[@]} + jobs - 1) / jobs ))
  seconds=$kDefaultSeconds
  if [ $(( rounds * seconds )) -gt $kBudgetSeconds ]; then seconds=$(( kBudgetSeconds / rounds )); fi
  if [ "$seconds" -lt $kLeastSeconds ]; then seconds=$kLeastSeconds; fi
fi
echo "run-fuzz: ${#names[@]} targets, $seconds s each, $jobs at once"
rm -rf corpus logs
mkdir -p corpus logs findings

# One target, in the tests' environment and a temporary folder of its own: a
# fresh working corpus grows from the seeds, which stay as made. The targets
# change their current folder, so every path given is absolute.
run_one() {
  local name=$1 env
  mapfile -t env < "$root/test-env.txt"
  mkdir -p "$root/corpus/$name"
  if env "${env[@]}" bash "$launcher" "$root/bin/fuzz_$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
       -artifact_prefix="$root/findings/$name-" "$root/corpus/$name" "$root/fuzz-seeds/$name" \
       >"$root/logs/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -o 'Done [0-9]* runs' "$root/logs/$name.log" | tail -1), nothing found"
  else
    echo "fuzz_$name: FINDING (log: build/fuzz/logs/$name.log)"
    grep -m3 -E "ERROR|SUMMARY|Test unit written" "$root/logs/$name.log" || tail -5 "$root/logs/$name.log"
    return 1
  fi
}
export -f run_one
export root seconds launcher
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
