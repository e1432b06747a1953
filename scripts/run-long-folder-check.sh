#!/usr/bin/env bash
# Plays the release game from data folders whose paths are long, with the
# play and the checks of scripts/run-game-check.sh (sourced): from a folder
# of 300 bytes, past the 260 characters of a Windows path, and from one of
# 3839, the longest a program runs from (kxp::kLongestProgramFolder); and
# starts it from one of 3840, which must end it with exit code 1 and a
# message naming the folder, its length and the limit, before it draws a
# picture. The folders' names hold a space and "é"; another program's
# Config.ini lies in the two folders above each game's folder, and every
# Config.ini must be left as it was: a game that took its folder from a cut
# path would read or write one above. Each case prints a line with its time.
#   run-long-folder-check.sh [<data folder>]
# The data folder (default build/release/data, laid out by
# `scripts/run-game-check.sh --build-only`) is linked, not changed. A failed
# case leaves its pictures and the game's output in
# build/release/long-folder-check/<bytes>/.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
source scripts/run-game-check.sh
game_from run-long-folder-check "${1:-}"

kLongestFolder=3839   # kxp::kLongestProgramFolder, platform/include/kxp/program.h
kLongestName=150      # the padding names' bytes: short enough for any file system
kWord="Tale é"        # begins every name below the temporary folder
# The play takes about 15 s on two cores; a game that missed the Quit click
# (in a window of another size) plays on until it is ended.
kPlaySeconds=120
# bytes of the game's folder, what it must do there
kCases=("300 play" "$kLongestFolder play" "$((kLongestFolder + 1)) refuse")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx_long_folder.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# The path the game will see: the system's, with no link in it.
tmp=$(cd "$tmp" && pwd -P)
# Another program's settings.
printf '[Video]\nXRes=1024\nYRes=768\n' >"$tmp/other.ini"
# The cases compile Mesa's shaders once.
game_shader_cache=$tmp/shader-cache

# The length of a string in bytes, whatever the locale.
bytes() {
  local LC_ALL=C
  echo ${#1}
}

# long_folder <base> <bytes>: the path below <base> that is exactly <bytes>
# bytes long, in names of up to kLongestName bytes that begin with kWord,
# filled up with 'd'. The base must leave room for one name.
long_folder() {
  local LC_ALL=C
  local path=$1 length=$2 size fill
  while [ ${#path} -lt "$length" ]; do
    size=$((length - ${#path} - 1))
    if [ $size -gt $kLongestName ]; then
      # Never leave less than a whole name for the next one.
      size=$((size - kLongestName - 1 >= ${#kWord} ? kLongestName : size - ${#kWord} - 1))
    fi
    printf -v fill '%*s' $((size - ${#kWord})) ''
    path+=/$kWord${fill// /d}
  done
  echo "$path"
}

# check_settings_kept <game folder> [own]: the Config.ini files in the two
# folders above the game's hold the other program's settings as before the
# run; with "own", the game's own Config.ini holds its settings as before.
check_settings_kept() {
  local up=$1 where
  if [ "${2:-}" = own ] && ! cmp -s "$from/Config.ini" "$1/Config.ini"; then
    check_fail "the game's own Config.ini changed"
  fi
  for where in "the folder above the game's" "the folder above that"; do
    up=$(dirname "$up")
    cmp -s "$tmp/other.ini" "$up/Config.ini" || check_fail "the other program's Config.ini in $where changed"
  done
}

# check_refused <game folder> <out> <bytes>: the game ended at once with
# exit code 1 and said why on stderr, naming the folder, its length and the
# longest it runs from.
check_refused() {
  local game=$1 out=$2 length=$3 err
  check_name="run-long-folder-check: $length bytes" check_status=0
  err="$out/game.err"
  [ "$game_code" = 1 ] || check_fail "exit code $game_code, not 1"
  LC_ALL=C grep -qFx "Program not started: TaleOfVarn cannot run from its folder" "$err" ||
    check_fail "no \"Program not started\" box on stderr for TaleOfVarn"
  LC_ALL=C grep -qFx "$game" "$err" || check_fail "the message does not name the folder by its full path"
  LC_ALL=C grep -qF "The folder's path is $length bytes long; the longest TaleOfVarn runs from is $kLongestFolder bytes" "$err" ||
    check_fail "the message does not give the folder's length $length and the limit $kLongestFolder"
  if compgen -G "$out/*.png" >/dev/null; then check_fail "the game drew pictures: $(cd "$out" && echo *.png)"; fi
  return $check_status
}

status=0
for c in "${kCases[@]}"; do
  read -r length expect <<<"$c"
  start=$SECONDS
  base=$tmp/$length
  if [ $(($(bytes "$base") + 1 + $(bytes "$kWord"))) -gt "$length" ]; then
    echo "run-long-folder-check: $length bytes: FAILED: no room below the temporary folder $tmp; set TMPDIR to a shorter one"
    status=1
    continue
  fi
  game=$(long_folder "$base" "$length")
  lay_out "$from" "$game"
  above=("$(dirname "$game")" "$(dirname "$(dirname "$game")")")
  for up in "${above[@]}"; do cp "$tmp/other.ini" "$up/Config.ini"; done
  out=$tmp/out-$length
  mkdir "$out"
  game_script "$out"
  play_game "$game" "$out" $kPlaySeconds
  if [ "$expect" = play ]; then
    check_game "$out" "run-long-folder-check: $length bytes" || true
    check_settings_kept "$game"
    what="played to the level (from picture $game_level), Escape and Quit"
  else
    check_refused "$game" "$out" "$length" || true
    check_settings_kept "$game" own
    what="refused with exit code 1, naming the folder, its length and the limit"
  fi
  if [ $check_status = 0 ]; then
    echo "run-long-folder-check: $length bytes: $what in $((SECONDS - start)) s: passed"
  else
    status=1
    report=$top/build/release/long-folder-check/$length
    keep_report "$out" "$report"
    printf '%s\n' "$game" >"$report/folder.txt" 2>/dev/null || true
    cp "${above[0]}/Config.ini" "$report/Config-above-1.ini" 2>/dev/null || true
    cp "${above[1]}/Config.ini" "$report/Config-above-2.ini" 2>/dev/null || true
    echo "run-long-folder-check: $length bytes: FAILED after $((SECONDS - start)) s; its pictures, script, the game's output," \
      "its folder's path and the Config.ini files of the two folders above are in ${report#"$top"/}/"
  fi
done
exit $status
