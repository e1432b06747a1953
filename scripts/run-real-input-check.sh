#!/usr/bin/env bash
# Plays the release game through the X display's own input, as a player's
# mouse and keyboard reach it: on a private X display (Xvfb, no window
# manager), driven by xdotool, with clicks whose press and release arrive
# together, as a touchpad's tap sends them. In a window and in full screen:
# Space until the menu shows, New Game and its Yes, Space through the story
# until the hero choice shows, the shape-shifter and its Yes, the level's
# HUD, a tap there that strikes (the hero's picture changes far more than
# while it stood), Escape to the menu, Quit and its Yes. Fails unless each
# screen shows and the game ends with exit code 0. Each step waits for what
# the screen shows (a pixel of the menu art's colours, or pictures compared),
# never for a fixed time alone; the game runs on the real clock.
#   run-real-input-check.sh [<data folder>]
# The data folder (default build/release/data, laid out by
# `scripts/run-game-check.sh --build-only`) is linked, not changed. A failed
# mode leaves the last screen, the one before the step and the game's output
# in build/release/real-input-check/<mode>/.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
source scripts/run-game-check.sh
game_from run-real-input-check "${1:-}"

# The menu art's colours (tools/menuart/ArtColours.h), as rrggbb.
kMainBackground=202020
kQuestionBackground=182030  # kBackground of the English screens
kButton=2050a0 kButtonHot=3070d0
kHeroButton=404878 kHeroButtonHot=6070b0
kPortrait=406030            # the story's speaker, English
kHealthBar=c02020
# How long a screen may take to show on two busy cores in software drawing;
# the level loads longest.
kScreenSeconds=120
kLevelSeconds=300
# Pixels of the hero's part of the screen (below) whose grey changes by more
# than kGreyStep: a still hero changes about a hundred between shots, a
# strike well over a thousand; the hero stands still over kStillShots shots
# in a row.
kGreyStep=24
kStillPixels=300
kStillShots=5
kStrikeLeast=600

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx_real_input.XXXXXX")
xvfb=0 game=0
cleanup() {
  [ $game = 0 ] || kill "$game" 2>/dev/null || true
  [ $xvfb = 0 ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 600); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "run-real-input-check: FAILED: Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$tmp/display")
# Software drawing, no sound device, Mesa's cache shared by the two modes
# and kept out of the user's home; the game plays on the real clock.
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LP_NUM_THREADS=2
export MESA_SHADER_CACHE_DIR=$tmp/shader-cache
unset KXP_SCRIPT

# --- The screen ---

# shot: the whole screen into $out/screen.png, the one before kept as
# $out/before.png.
shot() {
  [ ! -e "$out/screen.png" ] || mv -f "$out/screen.png" "$out/before.png"
  ffmpeg -v error -y -f x11grab -draw_mouse 0 -video_size 800x600 -i "$DISPLAY" -frames:v 1 "$out/screen.png"
}
# The game's client area on the screen: $X, $Y, $WIDTH, $HEIGHT.
find_window() {
  window=$(xdotool search --onlyvisible --name '^Tale of Varn' 2>/dev/null | head -1)
  [ -n "$window" ] && eval "$(xdotool getwindowgeometry --shell "$window")"
}
# A point of the 800 x 600 design screen on the screen, as "x y".
on_screen() { echo "$((X + $1 * WIDTH / 800)) $((Y + $2 * HEIGHT / 600))"; }
# shows <x> <y> <colour>...: the last shot has one of the colours at a
# design point.
shows() {
  local p c
  p=$(pixel "$out/screen.png" $(on_screen "$1" "$2") 2>/dev/null || true)
  shift 2
  for c in "$@"; do near "$p" "$c" && return 0; done
  return 1
}
# changed <a> <b> [<x> <y> <width> <height>]: the pixels of a part of the
# screen (a design rectangle) whose grey differs by more than kGreyStep
# between two shots. The part is by default the hero's: the grass around
# its body below the lake's shore (design 330, 435 to 450, 555); the lake's
# ripples and the lamp's glow would change it as much as a strike.
changed() {
  local area
  area="crop=$((${5:-120} * WIDTH / 800)):$((${6:-120} * HEIGHT / 600)):$(on_screen "${3:-330}" "${4:-435}" | tr ' ' :)"
  paste <(ffmpeg -v error -i "$1" -vf "$area" -f rawvideo -pix_fmt gray - | od -An -tu1 -v -w1) \
        <(ffmpeg -v error -i "$2" -vf "$area" -f rawvideo -pix_fmt gray - | od -An -tu1 -v -w1) |
    awk -v step=$kGreyStep '{ d = $1 - $2; if (d < 0) d = -d; if (d > step) n++ } END { print n + 0 }'
}

# --- The steps ---

step_failed=""
# wait_for <seconds> <what> <condition...> [-- <action...>]: shoots the
# screen until the condition holds of it, doing the action (if any) before
# each shot; false, noting what was awaited, when the time is up or the game
# has ended.
wait_for() {
  local seconds=$1 what=$2 condition=() action=()
  local end=$((SECONDS + seconds))
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do condition+=("$1"); shift; done
  [ $# = 0 ] || { shift; action=("$@"); }
  while :; do
    [ ${#action[@]} = 0 ] || "${action[@]}" 2>>"$out/xdotool.log" || true
    shot && "${condition[@]}" && return 0
    if ! kill -0 "$game" 2>/dev/null; then step_failed="the game ended while waiting for $what"; return 1; fi
    if [ $SECONDS -ge $end ]; then step_failed="$what did not show within $seconds s"; return 1; fi
    sleep 0.2
  done
}
# point <x> <y>: the pointer to a design point. In full screen the game
# moves its own pointer, within the screen, by the mouse's relative motion
# from where it stands; the play moves it elsewhere. So the mouse is first
# pushed into the top left corner, where both stop, and once the game's
# pointer shows there (motions read together would cancel out), it is moved
# from there in one motion.
point() {
  if [ "$windowed" = 1 ]; then
    xdotool mousemove $(on_screen "$1" "$2")
    return
  fi
  cp "$out/screen.png" "$out/unpinned.png"
  xdotool mousemove_relative -- -4000 -4000
  wait_for $kScreenSeconds "the game's pointer in the top left corner" pinned || return 1
  xdotool mousemove_relative -- $(on_screen "$1" "$2")
}
pinned() { [ "$(changed "$out/unpinned.png" "$out/screen.png" 0 0 16 16)" -ge 8 ]; }
# button <what> <left> <top> <width> <height> <colour> <hot colour>: once the
# button shows (its colour 8 pixels in from its corner), the pointer to its
# middle, and once it lights up, a click whose press and release come
# together.
button() {
  local what=$1 x=$(($2 + 8)) y=$(($3 + 8))
  wait_for $kScreenSeconds "$what" shows $x $y "$6" "$7" || return 1
  point $(($2 + $4 / 2)) $(($3 + $5 / 2)) || return 1
  wait_for $kScreenSeconds "$what lit under the pointer" shows $x $y "$7" || return 1
  xdotool click 1
}
# The question's Yes (600 x 400 window centred on the design screen).
yes_button() { button "$1's Yes" $((100 + 85)) $((100 + 260)) 183 64 $kButton $kButtonHot; }
# story_or_hero / hero_screen: the story's speaker or the hero choice.
hero_screen() { shows $((408 + 8)) $((128 + 8)) $kHeroButton $kHeroButtonHot; }
story_or_hero() { shows 60 60 $kPortrait || hero_screen; }
# still: the last kStillShots shots each differ little from the one before
# where the hero stands; $idle is the most any did.
still() {
  local n
  [ -e "$out/before.png" ] || return 1
  n=$(changed "$out/before.png" "$out/screen.png")
  if [ "$n" -ge $kStillPixels ]; then
    still_shots=0 idle=0
    return 1
  fi
  still_shots=$((still_shots + 1))
  [ "$n" -le "$idle" ] || idle=$n
  [ $still_shots -ge $kStillShots ]
}
# struck: the last shot differs from the one before the tap far more than
# the hero standing still did; stands_again: and then it is back as before
# the tap, which the view coming to rest after the level's start is not.
struck() {
  strike=$(changed "$out/tapped.png" "$out/screen.png")
  [ "$strike" -ge $((idle * 4 > kStrikeLeast ? idle * 4 : kStrikeLeast)) ] && cp "$out/screen.png" "$out/struck.png"
}
stands_again() {
  back=$(changed "$out/tapped.png" "$out/screen.png")
  [ "$back" -lt $((idle * 2 > kStillPixels ? idle * 2 : kStillPixels)) ]
}

# play <mode> <windowed 0/1>: the game laid out afresh in that window mode,
# played through; false with a line saying what did not show.
play() {
  local mode=$1 folder=$tmp/$1
  windowed=$2
  out=$tmp/out-$mode
  mkdir -p "$out"
  lay_out "$from" "$folder"
  sed -i "s/^Windowed=[0-9]*/Windowed=$windowed/" "$folder/Config.ini"
  grep -q "^Windowed=$windowed" "$folder/Config.ini" || { step_failed="its Config.ini has no Windowed key"; return 1; }
  (cd "$folder" && exec ./TaleOfVarn) >"$out/game.out" 2>"$out/game.err" </dev/null &
  game=$!
  wait_for $kScreenSeconds "the game's window" find_window || return 1
  # Space ends the logo, then the movie.
  wait_for $kScreenSeconds "the menu" shows 100 300 $kMainBackground -- xdotool key space || return 1
  find_window || true
  button "New Game" 572 180 183 64 $kButton $kButtonHot || return 1
  wait_for $kScreenSeconds "New Game's question" shows 150 450 $kQuestionBackground || return 1
  yes_button "New Game" || return 1
  wait_for $kScreenSeconds "the story" story_or_hero || return 1
  wait_for $kScreenSeconds "the hero choice" hero_screen -- xdotool key space || return 1
  button "the shape-shifter" 408 128 166 356 $kHeroButton $kHeroButtonHot || return 1
  yes_button "the hero" || return 1
  wait_for $kLevelSeconds "the level's HUD" shows 48 300 $kHealthBar || return 1
  still_shots=0 idle=0
  wait_for $kScreenSeconds "the hero standing still" still || return 1
  cp "$out/screen.png" "$out/tapped.png"
  xdotool click 1
  wait_for 30 "the hero's strike (a picture changed far more than while it stood)" struck || return 1
  wait_for 30 "the hero standing again after the strike" stands_again || return 1
  echo "run-real-input-check: $mode: the tap struck: $strike pixels changed where the hero stands," \
    "at most $idle between shots while it stood, $back once it stood again"
  # Once: a second Escape would close the menu again.
  xdotool key Escape
  wait_for $kScreenSeconds "the menu after Escape" shows 100 300 $kMainBackground || return 1
  button "Quit" 572 500 183 64 $kButton $kButtonHot || return 1
  wait_for $kScreenSeconds "Quit's question" shows 150 450 $kQuestionBackground || return 1
  yes_button "Quit" || return 1
  local end=$((SECONDS + kScreenSeconds))
  while kill -0 "$game" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.2; done
  if kill -0 "$game" 2>/dev/null; then step_failed="the game had not quit $kScreenSeconds s after Quit's Yes"; return 1; fi
  game_code=0
  wait "$game" || game_code=$?
  game=0
  [ "$game_code" = 0 ] || { step_failed="exit code $game_code"; return 1; }
}

status=0
for mode in "window 1" "full-screen 0"; do
  read -r name windowed <<<"$mode"
  start=$SECONDS
  step_failed=""
  if play "$name" "$windowed"; then
    echo "run-real-input-check: $name: menu, New Game, story, hero, level, strike, Escape and Quit by the display's input in $((SECONDS - start)) s, exit code 0: passed"
  else
    status=1
    echo "run-real-input-check: $name: FAILED after $((SECONDS - start)) s: $step_failed"
    tail -q -n 20 "$out/game.out" "$out/game.err" 2>/dev/null || true
    report=$top/build/release/real-input-check/$name
    { rm -rf "$report" && mkdir -p "$report" && cp "$out"/*.png "$out"/game.* "$report/"; } 2>/dev/null || true
    cp "$out/xdotool.log" "$report/" 2>/dev/null || true
    echo "run-real-input-check: the screens and the game's output are in ${report#"$top"/}/"
  fi
  [ $game = 0 ] || { kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; game=0; }
done
exit $status
