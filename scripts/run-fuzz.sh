#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (in build/fuzz) and
# runs each, as many at once as there are cores. Every target first runs
# every input it has kept, its seeds and tests/fuzz/regressions/<name>/ (a
# fault once found stays found), then mutates them for a fixed time. Fails
# when any target finds a fault; the input that shows it is kept in
# build/fuzz/findings/. A target's largest input is the one its line of
# tests/fuzz/max_len.txt gives, else its own or libFuzzer's. See
# docs/fuzzing.md.
# Usage: scripts/run-fuzz.sh [--build-only | --no-build] [seconds per target] [name...]
# (default: all targets together take at most 4.5 minutes of fuzzing, at
# most 20 s and at least 5 s each; every target; names as in fuzz_<name>).
set -euo pipefail
cd "$(dirname "$0")/.."
build=1 fuzz=1
case ${1:-} in
  --build-only) fuzz=0; shift ;;
  --no-build) build=0; shift ;;
esac
seconds=${1:-auto}
shift || true
kDefaultSeconds=20
kBudgetSeconds=270  # all targets together, as many at once as there are cores
kLeastSeconds=5
jobs=$(nproc)
if [ $build = 1 ]; then
  bash scripts/install-deps.sh
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON \
    -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs" --target fuzz_all
fi
[ $fuzz = 1 ] || exit 0

launcher=$PWD/scripts/test-launcher.sh
regressions=$PWD/tests/fuzz/regressions
maxlens=$PWD/tests/fuzz/max_len.txt
cd build/fuzz
root=$PWD
if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < fuzz-targets.txt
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
# fresh working corpus grows from the kept inputs, which stay as they are
# (libFuzzer writes only into the first folder, and runs every input of all
# of them before it mutates any). The targets change their current folder,
# so every path given is absolute.
run_one() {
  local name=$1 env kept length
  mapfile -t env < "$root/test-env.txt"
  mkdir -p "$root/corpus/$name"
  kept=("$root/fuzz-seeds/$name")
  if [ -d "$regressions/$name" ]; then kept+=("$regressions/$name"); fi
  # The target's line of the table, if any: its largest input.
  length=$(awk -v n="$name" '$1 == n { print $2; exit }' "$maxlens")
  if env "${env[@]}" bash "$launcher" "$root/bin/fuzz_$name" ${length:+-max_len="$length"} -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
       -artifact_prefix="$root/findings/$name-" "$root/corpus/$name" "${kept[@]}" \
       >"$root/logs/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -o 'seed corpus: files: [0-9]*' "$root/logs/$name.log" | grep -o '[0-9]*$' | head -1)" \
         "kept inputs replayed, $(grep -o 'Done [0-9]* runs' "$root/logs/$name.log" | tail -1), nothing found"
  else
    echo "fuzz_$name: FINDING (log: build/fuzz/logs/$name.log)"
    grep -m3 -E "ERROR|SUMMARY|Test unit written" "$root/logs/$name.log" || tail -5 "$root/logs/$name.log"
    grep -m6 -E '^ +#[0-9]+ 0x' "$root/logs/$name.log" | sed "s/^/fuzz_$name FINDING /" || true
    return 1
  fi
}
export -f run_one
export root seconds launcher regressions maxlens
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
