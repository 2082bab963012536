#!/usr/bin/env bash
# The dance battle's delay from a press to its judgement, in a 1080x1920 window under Xvfb: the
# release game plays content/scenarios/dab-battle-win.yaml up to the battle (without its
# screenshots; a save where the dance group is eligible), and from the moment the battle shows, an
# outside client presses the hit zone through the X server's test extension (XTest), at irregular
# intervals so that the presses fall anywhere in the game's frame. The game, with
# `diagnostics.tapReport` set, tells the moment it judged each tap on the system's monotonic clock;
# the delay is that moment minus the moment the press was sent to the X server (the same clock).
#
#   bench/dab-latency.sh [--game PATH] [--presses N] [--display :N]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
game="$root/build/release/app/kamishibai"
savetool="$root/build/release/tools/save/kamishibai-save"
presses=20
display=""
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game="$2"; shift 2 ;;
    --presses) presses="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "dab-latency.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$game" ] || { echo "dab-latency.sh: no game at $game (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
[ -x "$savetool" ] || { echo "dab-latency.sh: no save tool at $savetool" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "dab-latency.sh: Xvfb is not installed" >&2; exit 2; }
command -v stdbuf >/dev/null || { echo "dab-latency.sh: stdbuf (coreutils) is missing" >&2; exit 2; }

name=dab-latency.sh
. "$here/xvfb.sh"

# The content's own way to the battle, then time for the presses.
python3 - "$root/content/scenarios/dab-battle-win.yaml" "$work/to-battle.yaml" "$presses" <<'PY'
import re, sys
out = []
for line in open(sys.argv[1]).read().split("\n"):
    if re.match(r"\s*- screenshot:", line):
        continue
    out.append(line)
    if "until: {node: /Canvas/DabGame, active: true" in line:
        break
else:
    sys.exit("dab-latency.sh: the dance-battle scenario no longer waits for the battle to show")
out.append("  - seconds: %d" % (int(sys.argv[3]) + 4))
open(sys.argv[2], "w").write("\n".join(out) + "\n")
PY
mkdir -p "$work/data"
"$savetool" make "$root/tests/game/dab-battle-save.json" "$work/data/sp.orvanta" >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), no GPU use (Xvfb $display, 1080x1920x24)"
echo "game: $game"
DISPLAY="$display" python3 - "$game" "$work" "$presses" <<'PY'
import ctypes, os, random, re, statistics, subprocess, sys, threading, time

game, work, presses = sys.argv[1], sys.argv[2], int(sys.argv[3])
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
for f in (x11.XFlush, x11.XCloseDisplay):
    f.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
proc = subprocess.Popen(
    ["stdbuf", "-oL", "-eL", game, "--size", "1080x1920", "--data-dir", os.path.join(work, "data"),
     "--test-chapter", "1", "--set", "diagnostics.tapReport=true", "--scenario",
     os.path.join(work, "to-battle.yaml")],
    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)

judged = []
def read_err():
    pat = re.compile(r"dab tap judged: (hit|miss) at ([\d.]+) ms")
    for line in proc.stderr:
        m = pat.search(line)
        if m:
            judged.append((m.group(1), float(m.group(2))))
threading.Thread(target=read_err, daemon=True).start()

shown = False
sent = []
for line in proc.stdout:
    if not shown and line.startswith("ok") and "until: {node: /Canvas/DabGame, active: true" in line:
        shown = True
        dpy = x11.XOpenDisplay(None)
        if not dpy:
            sys.exit("dab-latency.sh: cannot open the display")
        # the middle of the hit zone (the window covers the screen from its top-left corner)
        xtst.XTestFakeMotionEvent(dpy, -1, 280, 1080, 0)
        x11.XSync(dpy, 0)
        time.sleep(1.5)
        for i in range(presses):
            time.sleep(random.uniform(0.55, 0.95))
            t = time.clock_gettime_ns(time.CLOCK_MONOTONIC) / 1e6
            xtst.XTestFakeButtonEvent(dpy, 1, 1, 0)
            x11.XSync(dpy, 0)
            sent.append(t)
            time.sleep(0.04)
            xtst.XTestFakeButtonEvent(dpy, 1, 0, 0)
            x11.XSync(dpy, 0)
        x11.XCloseDisplay(dpy)
    if line.startswith("FAIL"):
        print(line.strip(), file=sys.stderr)
proc.wait()
time.sleep(0.2)
if not shown:
    sys.exit("dab-latency.sh: the battle never showed (exit %d)" % proc.returncode)
if len(judged) != len(sent):
    sys.exit("dab-latency.sh: %d presses sent, %d judged" % (len(sent), len(judged)))
delays = [j[1] - s for j, s in zip(judged, sent)]
if min(delays) < 0:
    sys.exit("dab-latency.sh: a judgement came before its press; the clocks do not agree")
hits = sum(1 for j in judged if j[0] == "hit")
delays.sort()
q = lambda p: delays[min(len(delays) - 1, int(round(p * (len(delays) - 1))))]
print("presses: %d (%d judged hits, %d misses)" % (len(delays), hits, len(delays) - hits))
print("press to judgement, ms: min %.1f, median %.1f, mean %.1f, 90th percentile %.1f, max %.1f"
      % (delays[0], statistics.median(delays), statistics.mean(delays), q(0.9), delays[-1]))
PY
