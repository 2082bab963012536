#!/usr/bin/env bash
# Starts the game in a 1080x1920 window under Xvfb the way a player does (`--test-chapter 1`, no
# special renderer or environment), plays the content's chapter-1 scenario (without its screenshots
# and pixel checks, with measurements at a still and at the trembling line and at the end) and prints,
# for the still line, the trembling line and the end of the chapter: CPU seconds per second,
# frames presented per second, resident memory (and its peak so far), threads, and how long after
# the start the first picture was on screen. Several runs; the median of each figure is quoted.
#
#   bench/window.sh [--game PATH] [--runs N] [--display :N] [--brief]
#
# --brief plays a short scenario once, to check that the measuring still works (CI).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
game="$root/build/release/app/kamishibai"
runs=3
display=""
scenario=""
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    --brief) runs=1; scenario="$here/window/brief.yaml"; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "window.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$game" ] || { echo "window.sh: no game at $game (build it: cmake --preset release && cmake --build --preset release --target kamishibai)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "window.sh: Xvfb is not installed" >&2; exit 2; }

name=window.sh
. "$here/xvfb.sh"

if [ -z "$scenario" ]; then
  # The chapter as content/scenarios/chapter1.yaml plays it, so the measuring follows the content:
  # six seconds on line 2 (a thought, still once typed) and on line 4 (Shae trembles) before they
  # are tapped away, two at the end.
  scenario="$work/chapter1.yaml"
  python3 - "$root/content/scenarios/chapter1.yaml" "$scenario" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().split("\n")
marks = [("line 2: a thought", "still line (line 2, a thought)"),
         ("line 4: a thought, from behind; she trembles", "trembling line (line 4, Shae trembles)")]
out, waiting = [], None
for line in lines:
    # Screenshots and pixel checks are drawn by a second, offscreen renderer with caches of its
    # own, which a player's game does not have: they would be measured as the game's memory.
    if re.match(r"\s*- screenshot:", line) or re.match(r"\s*- expect: \{pixels:", line):
        continue
    for text, label in marks:
        if line.strip().startswith("#") and text in line:
            waiting = label
    if waiting and re.match(r"\s*- tap:", line):
        out.append('  - measure: {label: "%s", seconds: 6}' % waiting)
        waiting = None
    out.append(line)
found = sum(1 for l in out if "- measure:" in l)
if found != len(marks):
    sys.exit("window.sh: the chapter-1 scenario no longer marks line 2 and line 4 as expected")
while out and not out[-1].strip():
    out.pop()
out.append('  - measure: {label: "end of the chapter", seconds: 2}')
open(sys.argv[2], "w").write("\n".join(out) + "\n")
PY
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), no GPU use (Xvfb $display, 1080x1920x24)"
echo "game: $game"
for i in $(seq "$runs"); do
  mkdir -p "$work/data$i"
  if ! DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$game" --size 1080x1920 \
      --data-dir "$work/data$i" --test-chapter 1 --scenario "$scenario" >"$work/run$i.log" 2>&1; then
    echo "window.sh: run $i failed:" >&2
    tail -n 20 "$work/run$i.log" >&2
    exit 1
  fi
  grep '^measure ' "$work/run$i.log" | sed "s/^/run $i: /"
  grep -m1 'drawing with the' "$work/run$i.log" | sed "s/^/run $i: /" || true
done

# Medians over the runs, one row a measured point.
cat "$work"/run*.log | grep '^measure ' | python3 -c '
import re, sys, statistics
rows = {}
order = []
pat = re.compile(r"measure (.*): ([\d.]+) s, ([\d.]+) CPU s/s, ([\d.]+) presents/s, ([\d.]+) MiB resident \(peak ([\d.]+) MiB\), (\d+) threads, first present ([-\d.]+) s")
for line in sys.stdin:
    m = pat.match(line.strip())
    if not m: continue
    label = m.group(1)
    if label not in rows: rows[label] = []; order.append(label)
    rows[label].append([float(x) for x in m.groups()[1:]])
print()
print("median of %d run(s)" % max(len(v) for v in rows.values()))
print("| point | CPU s/s | presents/s | resident MiB | peak MiB | threads | first present s |")
print("|---|---|---|---|---|---|---|")
for label in order:
    cols = list(zip(*rows[label]))
    med = [statistics.median(c) for c in cols]
    print("| %s | %.3f | %.1f | %.1f | %.1f | %d | %.3f |" % (label, med[1], med[2], med[3], med[4], med[5], med[6]))
'
