#!/usr/bin/env bash
# Builds the game as the game command does (scripts/run-game.sh: GCC,
# Release, the data laid out beside the programs, in build/release/data)
# and plays it once as a person would, on the test clock (KXP_SCRIPT): the
# logo and the opening movie skipped, New Game from the menu, its question
# answered, the story's pages turned, the hero chosen, the level's first
# pictures, Escape, then Quit and its question. Fails unless the game ended with exit code 0,
# the menu showed, the level was reached (the HUD's health bar in its
# pictures) and Escape brought the menu back over it.
#   --build-only  builds and lays out the data, plays nothing
#   --no-build    plays the last build
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=1 play=1
case ${1:-} in
  --build-only) play=0; shift ;;
  --no-build) build=0; shift ;;
esac
export VARN_DATA=$top/build/release/data
if [ $build = 1 ]; then
  # A data folder of a build before is laid out afresh.
  rm -rf "$VARN_DATA"
  bash scripts/run-game.sh --build-only
fi
[ $play = 1 ] || exit 0

out=$(mktemp -d "${TMPDIR:-/tmp}/kx_game_check.XXXXXX")
trap 'rm -rf "$out"' EXIT

# Points of the 800 x 600 design screen at the scale of the window's client
# area (790 x 571: the demo's Config.ini asks for an 800 x 600 window).
at() { echo "$(($1 * 790 / 800)) $(($2 * 571 / 600))"; }
# A click at a design point: pointer there, the left button down and up.
click() {
  echo "$1 point $(at "$2" "$3")"
  echo "$(($1 + 2)) button left down"
  echo "$(($1 + 4)) button left up"
}
# The frames the steps are keyed by (pictures presented, from 1). The game
# runs on the test clock, one step of 1/60 s a picture, so they are the
# same on every machine; each screen shows for some pictures before and after
# the step that needs it.
kMenu=30     # the menu, after the logo and the movie are skipped
kNew=40      # New Game, then its question's Yes 20 pictures later
kPages=80    # from here space every 10 pictures turns the story's pages
kHero=260    # the hero choice (from about 150): the shape-shifter, then Yes
kLevel=290   # the level plays from here (its loading presents no picture)
kEscape=400
{
  echo "# logo and movie skipped with space, as the whole-game tests do"
  echo "2 key 57 down"; echo "4 key 57 up"
  echo "10 key 57 down"; echo "12 key 57 up"
  echo "$kMenu capture $out/menu.png"
  click $kNew $((572 + 91)) $((180 + 32))                            # New Game
  click $((kNew + 20)) $((100 + 85 + 91)) $((100 + 260 + 32))        # its question: Yes
  for ((f = kPages; f < kHero - 10; f += 10)); do                   # a page turns when shown
    echo "$f key 57 down"; echo "$((f + 2)) key 57 up"
  done
  click $kHero $((408 + 83)) $((128 + 178))                         # the shape-shifter
  click $((kHero + 20)) $((100 + 85 + 91)) $((100 + 260 + 32))       # its question: Yes
  for ((f = kLevel; f < kEscape; f += 10)); do echo "$f capture $out/level-$f.png"; done
  echo "$kEscape key 1 down"; echo "$((kEscape + 2)) key 1 up"
  echo "$((kEscape + 30)) capture $out/escape.png"
  click $((kEscape + 40)) $((572 + 91)) $((500 + 32))                # Quit
  click $((kEscape + 60)) $((100 + 85 + 91)) $((100 + 260 + 32))     # its question: Yes
} >"$out/script.txt"

# The colour of one pixel of a picture, as rrggbb (FFmpeg reads the PNG).
pixel() {
  ffmpeg -v error -i "$1" -vf "crop=1:1:$2:$3" -f rawvideo -pix_fmt rgb24 - | od -An -tx1 | tr -d ' \n'
}
# Whether a pixel is within 8 of a colour in each channel.
near() {
  local p=$1 c=$2 i
  [ ${#p} = 6 ] || return 1
  for i in 0 2 4; do
    local d=$((16#${p:i:2} - 16#${c:i:2}))
    [ ${d#-} -le 8 ] || return 1
  done
}

start=$SECONDS
code=0
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 \
  KXP_SCRIPT=$out/script.txt timeout 600 bash scripts/run-game.sh --no-build >"$out/game.log" 2>&1 </dev/null || code=$?
echo "run-game-check: the game ended with exit code $code after $((SECONDS - start)) s"
status=0
fail() { echo "run-game-check: FAILED: $*"; status=1; }
[ $code = 0 ] || { fail "exit code $code"; tail -20 "$out/game.log"; }

# The main menu's background at design point (100, 300) (menuart's
# kMainBackground), before the game and over the level after Escape.
menu_colour=$(pixel "$out/menu.png" $(at 100 300) 2>/dev/null || true)
[ -n "$menu_colour" ] || fail "no picture of the menu"
# The HUD's health bar (menuart's kHealthBar, c02020), full at the level's
# start, at design point (48, 300).
level=""
for f in "$out"/level-*.png; do
  [ -e "$f" ] || continue
  if near "$(pixel "$f" $(at 48 300))" c02020; then level=$(basename "$f" .png); break; fi
done
if [ -n "$level" ]; then
  echo "run-game-check: the level plays from ${level#level-} pictures on (the HUD's health bar shows)"
else
  fail "the level was not reached: no HUD in the pictures from $kLevel to $kEscape"
fi
escape_colour=$(pixel "$out/escape.png" $(at 100 300) 2>/dev/null || true)
if [ -z "$escape_colour" ] || [ "$escape_colour" != "$menu_colour" ]; then
  fail "Escape did not bring the menu back (the menu's background $menu_colour, after Escape ${escape_colour:-no picture})"
fi
if [ $status = 0 ]; then echo "run-game-check: passed"; else
  mkdir -p "$top/build/release/game-check" && cp "$out"/*.png "$out/game.log" "$out/script.txt" "$top/build/release/game-check/" 2>/dev/null
  echo "run-game-check: the pictures, the script and the game's output are in build/release/game-check/"
fi
exit $status
