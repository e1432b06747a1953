#!/usr/bin/env bash
# Runs a test program with a temporary folder of its own as TMPDIR and removes
# the folder when the program ends, so a test run leaves nothing behind in the
# system's temporary folder. ctest starts every test through it (after `env`
# with the tests' variables), and so do the whole-program runs of .ci/run.
# KX_LEAKS_CHECKED_WHOLE=1 leaves out LeakSanitizer's scan at the program's
# end (a third of a short test's processor time): .ci/run sets it for ctest's
# thousand single-test processes only, since its whole-program runs that
# follow run every one of those tests again with the scan.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/kx_run.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
# Without the scan, KX_SHADER_CACHE=<folder> lets the processes share Mesa's
# compiled drawing programs there instead of each compiling its own (a
# quarter of a drawing test's processor time); the cache's writer thread,
# still busy at exit, is a danger to the scan only.
if [ "${KX_LEAKS_CHECKED_WHOLE:-0}" = 1 ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  if [ -n "${KX_SHADER_CACHE:-}" ]; then
    export MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR=$KX_SHADER_CACHE
  fi
fi
TMPDIR=$dir "$@"
