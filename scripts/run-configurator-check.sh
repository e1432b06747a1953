#!/usr/bin/env bash
# Uses the settings program as a person would, on a private X display
# (Xvfb, driven by xdotool), on a desktop whose numbers use a decimal comma
# (German, made with localedef in a folder of its own): VarnConfigurator is
# started in the game's data folder of the release build
# (scripts/run-game-check.sh --build-only), the "Use stencil shadows" box
# is turned with its key (Alt+S), Enter presses the dialog's default button
# (Save), and "Launch game" is clicked. Fails unless Config.ini then holds
# the turned box, the mode the dialog shows (the program always saves a
# full-screen mode) and the mouse sensitivity it held before, written as
# the game reads it, the dialog ends, and the game it started runs from
# those settings: its menu fills the whole 800 x 600 screen. The game is
# ended then, and the data folder's Config.ini put back. Each step waits for
# what it needs (the dialog mapped and viewable, the focus taken, the file
# written), never for a fixed time.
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
for _ in $(seq 600); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "run-configurator-check: Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$out/display")
# No session bus or accessibility bus for GTK to look for; software drawing
# for the game.
export NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LP_NUM_THREADS=2
unset DBUS_SESSION_BUS_ADDRESS

# The game the dialog starts plays this script (the environment goes down to
# it): the logo and movie skipped, its menu captured. It is ended then: this
# check needs no more of it. Its menus take the display's clicks without a
# window manager too (scripts/run-real-input-check.sh plays it so).
{
  echo "2 key 57 down"; echo "4 key 57 up"; echo "10 key 57 down"; echo "12 key 57 up"
  echo "30 capture $out/menu.png"
} >"$out/script.txt"
export KXP_SCRIPT=$out/script.txt

# until_ok <seconds> <command...>: runs the command until it succeeds, for at
# most that many seconds; false then. A try that fails on an X error (a
# window that went away while xdotool walked the tree, one not yet viewable)
# only means another try; the errors go to a log shown on failure.
until_ok() {
  local end=$((SECONDS + $1))
  shift
  until "$@" 2>>"$out/xdotool.log"; do
    [ $SECONDS -lt $end ] || return 1
    kill -0 "$configurator" 2>/dev/null || return 1
    sleep 0.1
  done
}
# The dialog's window, once mapped and viewable (xdotool's search with
# --sync may return it before it is mapped, and focusing it then fails).
find_dialog() {
  window=$(xdotool search --onlyvisible --name '^Tale of Varn config$' | head -1)
  [ -n "$window" ]
}
# The focus on the dialog: --sync returns once the X server has given it.
focus_dialog() { timeout 30 xdotool windowfocus --sync "$window"; }
show_failure() {
  echo "--- Config.ini after"; cat "$data/Config.ini"
  echo "--- the dialog's output"; cat "$out/configurator.log"
  echo "--- xdotool's errors"; cat "$out/xdotool.log" 2>/dev/null || true
}

# The German locale: its numbers use a decimal comma.
mkdir -p "$out/locale"
localedef -i de_DE -f UTF-8 "$out/locale/de_DE.UTF-8" >"$out/localedef.log" 2>&1 || true
if [ ! -f "$out/locale/de_DE.UTF-8/LC_NUMERIC" ] ||
   [ "$(LOCPATH=$out/locale LC_ALL=de_DE.UTF-8 locale decimal_point 2>/dev/null)" != "," ]; then
  echo "run-configurator-check: FAILED: no German locale could be made (the locales package, scripts/install-deps.sh)"
  cat "$out/localedef.log"
  exit 1
fi
sensitivity=$(grep -i '^MouseSensitivity=' "$data/Config.ini" | cut -d= -f2 | tr -d '\r')
[ -n "$sensitivity" ] || { echo "run-configurator-check: FAILED: $data/Config.ini has no MouseSensitivity"; exit 1; }
# What the game writes for it: "%f" in the C library's "C" locale.
kept=$(env LC_ALL=C printf '%f' "$sensitivity")

(cd "$data" && exec env LOCPATH="$out/locale" LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 ./VarnConfigurator) >"$out/configurator.log" 2>&1 &
configurator=$!
window=
if ! until_ok 120 find_dialog; then
  echo "run-configurator-check: FAILED: the dialog never showed"; show_failure; exit 1
fi
if ! until_ok 60 focus_dialog; then
  echo "run-configurator-check: FAILED: the dialog never took the focus"; show_failure; exit 1
fi
before=$(grep -i '^StencilShadows=' "$data/Config.ini" | cut -d= -f2 | tr -d '\r')
# The X server hands the dialog its focus before these keys, and GTK takes
# its events in order: the box is turned before Save is pressed.
if ! xdotool key --window "$window" alt+s Return 2>>"$out/xdotool.log"; then
  echo "run-configurator-check: FAILED: the keys could not be sent"; show_failure; exit 1
fi
# The settings are written when Save is pressed.
end=$((SECONDS + 60))
while cmp -s "$data/Config.ini" "$out/Config.ini.before" && [ $SECONDS -lt $end ]; do sleep 0.1; done
after=$(grep -i '^StencilShadows=' "$data/Config.ini" | cut -d= -f2 | tr -d '\r')
echo "run-configurator-check: StencilShadows $before before, $after after Save"
[ -n "$after" ] && [ "$after" != "$before" ] || fail "Save did not write the turned box into Config.ini"
grep -qi '^Windowed=0' "$data/Config.ini" || fail "Config.ini does not ask for a full screen"
saved=$(grep -i '^MouseSensitivity=' "$data/Config.ini" | cut -d= -f2 | tr -d '\r')
echo "run-configurator-check: MouseSensitivity $sensitivity before, $saved after Save (under de_DE.UTF-8)"
[ "$saved" = "$kept" ] || fail "Save wrote MouseSensitivity=$saved where the game reads $kept"

# "Launch game" (292, 66 of the dialog's 352 x 274 units, 50 x 16), clicked
# at its middle, scaled to the window's size.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $(((292 + 25) * WIDTH / 352)) $(((66 + 8) * HEIGHT / 274)) click 1 2>>"$out/xdotool.log" ||
  fail "Launch game could not be clicked"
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
  show_failure
fi
exit $status
