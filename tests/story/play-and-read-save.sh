#!/bin/sh
# Plays a scenario of the game on a data folder of its own, then reads the save it left behind
# and checks that its player record (the top level of the dump) holds the wanted lines.
#   play-and-read-save.sh [--from-start] GAME SAVE-TOOL SCENARIO LINE...
# The game starts in chapter 1, or with --from-start at its start screen.
set -eu
start="--test-chapter 1"
if [ "$1" = "--from-start" ]; then
  start=""
  shift
fi
game=$1 tool=$2 scenario=$3
shift 3
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$game" --headless $start --data-dir "$data" --scenario "$scenario"
"$tool" dump "$data/sp.orvanta" >"$data/dump.json"
status=0
for line in "$@"; do
  if ! grep -qxF "  $line" "$data/dump.json"; then
    echo "the save holds no line \"$line\"; its record says:"
    grep -E '^  "(completedSituations|collecatableItems)"' "$data/dump.json" || true
    status=1
  fi
done
[ $status -eq 0 ] && echo "the save holds: $*"
exit $status
