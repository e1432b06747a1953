#!/usr/bin/env bash
# Finds the files the tests left behind in a build tree or in the data
# folders their environment names. A test writes only inside its own
# temporary folder: one that writes into the build folder fails for a user
# who cannot write there, and one that writes into the data folders changes
# what the tests after it read.
#   snapshot <tree>  lists the tree's files and those of the data folders
#                    (once nothing but its tests will write them: after the
#                    build, and the game checks that play in its data folder)
#   check <tree>     lists them again and names every file that has come,
#                    changed or gone since, beside the logs the scripts write
#                    on purpose; fails when there is one
# The data folders are the folders test-env.txt names (KX_LEVEL_DATA,
# KX_TEST_DATA, ...), inside the tree or outside it. The list is kept in the
# tree as files-before-tests.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-} tree=${2:-}
case $mode in snapshot | check) ;; *) mode= ;; esac
[ -n "$mode" ] && [ -n "$tree" ] || { echo "usage: check-left-files.sh snapshot|check <tree>"; exit 2; }
tree=${tree%/}
[ -d "$tree" ] || { echo "check-left-files: no tree $tree"; exit 2; }
before=$tree/files-before-tests.txt

# The folders to list: the tree, and each folder of the tests' environment
# that lies outside it (as paths from the top when they lie under it).
folders() {
  local line value here
  echo "$tree"
  [ -f "$tree/test-env.txt" ] || return 0
  here=$(realpath "$tree")
  while IFS= read -r line; do
    value=${line#*=}
    [ "${value:0:1}" = / ] && [ -d "$value" ] || continue
    value=$(realpath "$value")
    case $value/ in "$here"/*) continue ;; esac
    realpath --relative-base="$PWD" "$value"
  done <"$tree/test-env.txt" | sort -u
}

# Path, a tab, then "d" for a folder or size and time of change for the rest.
list() {
  local f
  folders | while IFS= read -r f; do
    find "$f" -path "$before" -prune -o -type d -printf '%p\td\n' -o -printf '%p\tf %s %T@\n'
  done | LC_ALL=C sort
}

# Files the scripts write into a tree on purpose, by their path in it.
on_purpose() {
  case $1 in
    # Each program's output of a whole run (scripts/run-test-programs.sh,
    # scripts/run-tsan.sh), kept to be read after a failure.
    whole-*.log | tsan-*.log) ;;
    # Each test's time alone, which orders the next runs (scripts/run-each-alone.sh).
    alone-costs | alone-costs/*) ;;
    # Mesa's compiled drawing programs, shared by the tests alone (.ci/run).
    shader-cache | shader-cache/*) ;;
    # ctest's record of times and failures, and the tests it finds in each
    # program when it runs them (cmake/Tests.cmake).
    Testing | Testing/* | *'[1]_tests.cmake') ;;
    *) return 1 ;;
  esac
}

if [ "$mode" = snapshot ]; then
  list >"$before"
  echo "check-left-files: $(wc -l <"$before") files and folders listed in $(folders | paste -sd' ')"
  exit 0
fi

[ -f "$before" ] || { echo "check-left-files: no list of $tree before its tests; run the snapshot first"; exit 2; }
found=0
while IFS=$'\t' read -r what path; do
  case $path in "$tree"/*) ! on_purpose "${path#"$tree"/}" || continue ;; esac
  echo "check-left-files: FAILED: $what: $path"
  found=$((found + 1))
done < <(list | awk -F'\t' 'NR == FNR { was[$1] = $2; next }
  { now[$1] = $2; if (!($1 in was)) print "left behind\t" $1; else if ($2 != "d" && was[$1] != $2) print "changed\t" $1 }
  END { for (p in was) if (!(p in now)) print "removed\t" p }' "$before" - | LC_ALL=C sort -t$'\t' -k2)
if [ $found -gt 0 ]; then
  echo "check-left-files: $found files came, changed or went in $tree and its tests' data folders while the"
  echo "  tests ran: a test writes only inside its own temporary folder (tests/support/temp_folder.h)"
  exit 1
fi
echo "check-left-files: nothing left behind in $(folders | paste -sd' ')"
