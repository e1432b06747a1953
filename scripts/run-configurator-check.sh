#!/usr/bin/env bash
# Uses the settings program as a person would, on a private X display
# (Xvfb, driven by xdotool): VarnConfigurator is started in the game's data
# folder of the release build (scripts/run-game-check.sh --build-only), the
# "Use stencil shadows" box is turned with its key (Alt+S), Enter presses
# the dialog's default button (Save), and "Launch game" is clicked. Fails
# unless Config.ini then holds the turned box and the mode the dialog
# shows (the program always saves a full-screen mode), the dialog ends, and
# the game it started runs from those settings: its menu fills the whole
# 800 x 600 screen. The game is ended then, and the data folder's
# Config.ini put back.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
data=${VARN_DATA:-$top/build/release/data}
[ -x "$data/VarnConfigurator" ] || { echo "run-configurator-check: no $data/VarnConfigurator; run scripts/run-game-check.sh --build-only first"; exit 2; }

out=$(mktemp -d "${TMPDIR:-/tmp}/kx_configurator_check.XXXXXX")
cp "$data/Config.ini" "$out/Config.ini.before"
xvfb=0 configurator=0
# The game the dialog starts, by its whole command line (the program's
# path in the data folder, nothing else: other games on the machine are left
# alone).
game_pids() { pgrep -x -f "$data/TaleOfVarn" || true; }
cleanup() {
  local p
  [ $configurator = 0 ] || kill "$configurator" 2>/dev/null || true
  for p in $(game_pids); do kill "$p" 2>/dev/null || true; done
  [ $xvfb = 0 ] || kill "$xvfb" 2>/dev/null || true
  cp "$out/Config.ini.before" "$data/Config.ini"
  rm -rf "$out"
}
trap cleanup EXIT
status=0
fail() { echo "run-configurator-check: FAILED: $*"; status=1; }

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "run-configurator-check: Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$out/display")
# No session bus or accessibility bus for GTK to look for; software drawing
# for the game.
export NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LP_NUM_THREADS=2
unset DBUS_SESSION_BUS_ADDRESS

# The game the dialog starts plays this script (the environment goes down to
# it): the logo and movie skipped, its menu captured. It is ended then: the
# menu's clicks would need the pointer, which the X server, with no window
# manager to give the game focus, does not hand it (the release game check
# quits through the menu).
{
  echo "2 key 57 down"; echo "4 key 57 up"; echo "10 key 57 down"; echo "12 key 57 up"
  echo "30 capture $out/menu.png"
} >"$out/script.txt"
export KXP_SCRIPT=$out/script.txt

(cd "$data" && exec ./VarnConfigurator) >"$out/configurator.log" 2>&1 &
configurator=$!
window=$(timeout 120 xdotool search --sync --name '^Tale of Varn config$' | head -1) || true
[ -n "$window" ] || { echo "run-configurator-check: FAILED: the dialog never showed"; cat "$out/configurator.log"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1
before=$(grep -i '^StencilShadows=' "$data/Config.ini" | cut -d= -f2 | tr -d '\r')
xdotool key --window "$window" alt+s
sleep 0.5
xdotool key --window "$window" Return
# The settings are written when Save is pressed.
for _ in $(seq 100); do ! cmp -s "$data/Config.ini" "$out/Config.ini.before" && break; sleep 0.1; done
after=$(grep -i '^StencilShadows=' "$data/Config.ini" | cut -d= -f2 | tr -d '\r')
echo "run-configurator-check: StencilShadows $before before, $after after Save"
[ -n "$after" ] && [ "$after" != "$before" ] || fail "Save did not write the turned box into Config.ini"
grep -qi '^Windowed=0' "$data/Config.ini" || fail "Config.ini does not ask for a full screen"

# "Launch game" (292, 66 of the dialog's 352 x 274 units, 50 x 16), clicked
# at its middle, scaled to the window's size.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $(((292 + 25) * WIDTH / 352)) $(((66 + 8) * HEIGHT / 274)) click 1
# The dialog ends; the game it started shows its menu.
for _ in $(seq 600); do kill -0 "$configurator" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$configurator" 2>/dev/null; then fail "the dialog did not end after Launch game"; fi
configurator=0
for _ in $(seq 600); do [ -e "$out/menu.png" ] && break; sleep 1; done
if [ -e "$out/menu.png" ]; then
  sleep 1  # written whole
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$out/menu.png")
  echo "run-configurator-check: the game started from the settings; its menu is $size"
  [ "$size" = 800x600 ] || fail "the game's menu is $size, not the full screen's 800x600"
else
  fail "the game never showed its menu"
fi
[ -n "$(game_pids)" ] || fail "the game was not running"
if [ $status = 0 ]; then
  echo "run-configurator-check: passed"
else
  echo "--- Config.ini after"; cat "$data/Config.ini"; echo "--- the dialog's output"; cat "$out/configurator.log"
fi
exit $status
