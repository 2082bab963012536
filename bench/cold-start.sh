#!/usr/bin/env bash
# Times a cold start to the title screen as a whole process: the release game started the plain
# way in a 1080x1920 window under Xvfb, a returning player (the language stored), until "Tap to
# Start" shows (bench/window/to-title.yaml), then the process's exit, and when the first picture
# was on screen. Several runs; prints each and the medians.
#
#   bench/cold-start.sh [--game PATH] [--runs N] [--display :N]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
game="$root/build/release/app/kamishibai"
runs=7
display=""
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "cold-start.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$game" ] || { echo "cold-start.sh: no game at $game (build it: cmake --preset release && cmake --build --preset release --target kamishibai)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "cold-start.sh: Xvfb is not installed" >&2; exit 2; }

name=cold-start.sh
. "$here/xvfb.sh"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), Xvfb $display 1080x1920x24"
times=()
firsts=()
for i in $(seq "$runs"); do
  mkdir -p "$work/data$i"
  start=$(date +%s.%N)
  if ! DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$game" --size 1080x1920 \
      --data-dir "$work/data$i" --scenario "$here/window/to-title.yaml" >"$work/run$i.log" 2>&1; then
    echo "cold-start.sh: run $i failed:" >&2
    tail -n 20 "$work/run$i.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc -l)
  times+=("$t")
  first=$(sed -n 's/.*first present \([0-9.]*\) s after start.*/\1/p' "$work/run$i.log" | head -1)
  firsts+=("${first:-nan}")
  printf 'run %d: first picture %.3f s, "Tap to Start" %.3f s after launch\n' "$i" "${first:-0}" "$t"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
printf 'median of %d runs: first picture %.3f s (budget 0.35 s), "Tap to Start" %.3f s\n' "$runs" \
  "$(median "${firsts[@]}")" "$(median "${times[@]}")"
