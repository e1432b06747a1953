#!/usr/bin/env bash
# Installs what is missing, builds the programs (optimised, no sanitizers),
# puts them beside the game's data and starts TaleOfVarn there. Extra
# arguments go to the game.
#   --build-only  installs, builds and lays out the data folder, starts nothing
#   --no-build    starts the game of the last build in its data folder
# (.ci/run builds beside its other phases and plays the game apart with
# these: scripts/run-game-check.sh.)
set -euo pipefail
cd "$(dirname "$0")/.."
build=1 start=1
case ${1:-} in
  --build-only) start=0; shift ;;
  --no-build) build=0; shift ;;
esac
data="${VARN_DATA:-$PWD/data}"
if [ $build = 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF
  cmake --build build/release -j "$(nproc)"
  mkdir -p "$data"
  # The game reads its files from its program's folder, as on Windows: the
  # programs and their libraries live in the data folder (found there by $ORIGIN);
  # the shader compiler runs beside the libraries.
  for f in build/release/bin/TaleOfVarn build/release/bin/VarnConfigurator build/release/bin/KxCgCompiler build/release/bin/lib*.so; do
    if [ -e "$f" ]; then cp -f "$f" "$data/"; fi
  done
  # The settings program's help page ships beside it.
  cp -f configurator/Support.html "$data/"
  # The menu and HUD pictures, the logo and the click sound, drawn by our own
  # generator; the level list, the heroes, the slot index, the movies and (when
  # there is none yet) Config.ini, written by the demo data tool.
  build/release/bin/menuart "$data"
  build/release/bin/demodata "$data"
  # The demo levels and their packages (Levels/, Data/), from the level
  # writer's scripts; the picture writers draw on a window nobody sees.
  SDL_VIDEODRIVER=offscreen build/release/bin/levelmake tools/levelmake/levels/demo.txt "$data"
  SDL_VIDEODRIVER=offscreen build/release/bin/levelmake tools/levelmake/levels/hall.txt "$data"
  # The second level's building (Data/building.pbs, its pictures in leveltex/).
  SDL_VIDEODRIVER=offscreen build/release/bin/bspmake "$data" demo
fi
[ $start = 1 ] || exit 0
cd "$data"
# Say what ran and how it ended, so a run that shows nothing (no display, an
# early exit) is not taken for a failure of this script.
set +e
./TaleOfVarn "$@"
code=$?
echo "run-game: ran $data/TaleOfVarn in $data; it ended with exit code $code"
exit $code
