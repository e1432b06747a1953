#!/usr/bin/env bash
# Installs what is missing, builds the programs (optimised, no sanitizers) and
# starts TaleOfVarn in its data folder. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)"
data="${VARN_DATA:-$PWD/data}"
mkdir -p "$data"
cd "$data"
exec "$OLDPWD/build/release/bin/TaleOfVarn" "$@"
