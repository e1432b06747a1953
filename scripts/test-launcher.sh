#!/usr/bin/env bash
# Runs a test program with a temporary folder of its own as TMPDIR and removes
# the folder when the program ends, so a test run leaves nothing behind in the
# system's temporary folder. ctest starts every test through it (after `env`
# with the tests' variables), and so do the whole-program runs of .ci/run.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/kx_run.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
TMPDIR=$dir "$@"
