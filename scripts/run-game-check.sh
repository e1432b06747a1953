#!/usr/bin/env bash
# Builds the game as the game command does (scripts/run-game.sh: GCC,
# Release, the data laid out beside the programs, in build/release/data)
# and plays it once as a person would, on the test clock (KXP_SCRIPT): the
# logo and the opening movie skipped, New Game from the menu, its question
# answered, the story's pages turned, the hero chosen, the level's first
# pictures, Escape, then Quit and its question. Fails unless the game ended with exit code 0,
# its pictures had the size of the window its Config.ini asks for, the menu
# showed, the level was reached (the HUD's health bar in its pictures) and
# Escape brought the menu back over it.
#   --build-only  builds and lays out the data, plays nothing
#   --no-build    plays the last build
# Sourced, it defines the play and its checks and runs nothing
# (scripts/run-long-folder-check.sh plays the game so from other folders,
# scripts/run-real-input-check.sh reads its pictures so).

# --- The play and its checks ---

kx_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The window's client area: the demo's Config.ini asks for an 800 x 600
# window, which a game that read its own settings draws into at this size.
kClientWidth=790
kClientHeight=571
# Points of the 800 x 600 design screen at the scale of the client area.
at() { echo "$(($1 * kClientWidth / 800)) $(($2 * kClientHeight / 600))"; }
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

# game_script <out>: writes the play's keys, clicks and captures to
# <out>/script.txt; its pictures are written into <out>. False when <out>
# holds a space, which a capture step cannot name.
game_script() {
  local out=$1 f
  if [[ $out = *[[:space:]]* ]]; then
    echo "FAILED: the pictures' folder $out holds a space, which a capture step cannot name: set TMPDIR to a folder without one"
    return 1
  fi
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
}

# play_game <data folder> <out> [<seconds>]: starts the game laid out in the
# data folder headless on <out>/script.txt and ends it after <seconds> (600)
# if it has not quit by then; its output goes to <out>/game.out and
# <out>/game.err, its exit code to $game_code (124 when it was ended). Mesa
# keeps its shader cache in $game_shader_cache when set (plays that share
# one compile each shader once), else in <out>; never in the user's home.
play_game() {
  game_code=0
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 \
    MESA_SHADER_CACHE_DIR="${game_shader_cache:-$2/shader-cache}" VARN_DATA="$1" KXP_SCRIPT="$2/script.txt" \
    timeout "${3:-600}" bash "$kx_scripts/run-game.sh" --no-build >"$2/game.out" 2>"$2/game.err" </dev/null || game_code=$?
}

# The colour of one pixel of a picture, as rrggbb (FFmpeg reads the PNG).
pixel() {
  ffmpeg -v error -i "$1" -vf "crop=1:1:$2:$3" -f rawvideo -pix_fmt rgb24 - | od -An -tx1 | tr -d ' \n'
}
# A picture's width and height, as <w>x<h>.
picture_size() {
  ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$1"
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

check_fail() { echo "$check_name: FAILED: $*"; check_status=1; }
# check_game <out> <name>: the checks of a play by play_game whose pictures
# are in <out>. Prints a line that starts with <name> for each that fails
# and is false then; $game_level is the first picture that shows the level.
check_game() {
  local out=$1 f size menu_colour escape_colour
  check_name=$2 check_status=0 game_level=""
  if [ "$game_code" != 0 ]; then
    if [ "$game_code" = 124 ]; then check_fail "the game had not quit when it was ended"; else check_fail "exit code $game_code"; fi
    tail -q -n 20 "$out/game.out" "$out/game.err"
  fi
  for f in "$out"/*.png; do
    [ -e "$f" ] || continue
    size=$(picture_size "$f" 2>/dev/null || true)
    if [ "$size" != "${kClientWidth}x$kClientHeight" ]; then
      check_fail "$(basename "$f") is ${size:-unreadable}, not ${kClientWidth}x$kClientHeight: the window was not the one the game's own Config.ini asks for"
      break
    fi
  done
  # The main menu's background at design point (100, 300) (menuart's
  # kMainBackground), before the game and over the level after Escape.
  menu_colour=$(pixel "$out/menu.png" $(at 100 300) 2>/dev/null || true)
  [ -n "$menu_colour" ] || check_fail "no picture of the menu"
  # The HUD's health bar (menuart's kHealthBar, c02020), full at the level's
  # start, at design point (48, 300).
  for f in "$out"/level-*.png; do
    [ -e "$f" ] || continue
    if near "$(pixel "$f" $(at 48 300) 2>/dev/null)" c02020; then game_level=$(basename "$f" .png); break; fi
  done
  game_level=${game_level#level-}
  [ -n "$game_level" ] || check_fail "the level was not reached: no HUD in the pictures from $kLevel to $kEscape"
  escape_colour=$(pixel "$out/escape.png" $(at 100 300) 2>/dev/null || true)
  if [ -z "$escape_colour" ] || [ "$escape_colour" != "$menu_colour" ]; then
    check_fail "Escape did not bring the menu back (the menu's background $menu_colour, after Escape ${escape_colour:-no picture})"
  fi
  return $check_status
}

# game_from <check> [<data folder>]: $from, the data folder a check plays
# from (default build/release/data); ends the check when it holds no game.
game_from() {
  from=${2:-build/release/data}
  [ -x "$from/TaleOfVarn" ] || { echo "$1: FAILED: no game in $from: lay it out first (scripts/run-game-check.sh --build-only)"; exit 1; }
}

# lay_out <data folder> <folder>: the game and its data, linked from the
# data folder (copied where links cannot be made). The files the game
# writes, its settings and saved games, are copies: written in place through
# a link, they would change the data folder they came from.
lay_out() {
  mkdir -p "$(dirname "$2")"
  cp -al "$1" "$2" 2>/dev/null || { rm -rf "$2"; cp -a "$1" "$2"; }
  local f
  for f in Config.ini SavedGames; do
    if [ -e "$1/$f" ]; then rm -rf "${2:?}/$f"; cp -a "$1/$f" "$2/$f"; fi
  done
}

# keep_report <out> <folder>: the pictures, the script and the game's output
# of a failed play, into <folder> (emptied first), as many as there are.
keep_report() {
  { rm -rf "$2" && mkdir -p "$2" && cp "$1"/*.png "$1"/script.txt "$1"/game.out "$1"/game.err "$2/"; } 2>/dev/null || true
}

[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

# --- The check ---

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
game_script "$out"
start=$SECONDS
play_game "$VARN_DATA" "$out"
echo "run-game-check: the game ended with exit code $game_code after $((SECONDS - start)) s"
if check_game "$out" run-game-check; then
  echo "run-game-check: the level plays from $game_level pictures on (the HUD's health bar shows)"
  echo "run-game-check: passed"
  exit 0
fi
keep_report "$out" "$top/build/release/game-check"
echo "run-game-check: the pictures, the script and the game's output are in build/release/game-check/"
exit 1
