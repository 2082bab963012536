#!/usr/bin/env bash
# Builds the benchmark programs and runs each once, briefly, so that they keep building and
# running; the figures are not judged (the machine that runs this may be busy). Then the window
# measurement in short, when Xvfb is there.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j"${JOBS:-4}"
status=0
for program in build/bench/bench/*/*_bench; do
  echo "== $program"
  case "$program" in
    */soak_bench) args=(2) ;; # two cycles of the soak, not three hundred
    *) args=(--benchmark_min_time=0.01 --benchmark_repetitions=1) ;;
  esac
  rc=0
  "$program" "${args[@]}" >/dev/null || rc=$?
  # The soak's memory figure (exit 3) is for its long run; here it only has to play its cycles.
  if [ $rc -ne 0 ] && ! { [ $rc -eq 3 ] && [ "${program##*/}" = soak_bench ]; }; then
    echo "$program failed" >&2
    status=1
  fi
done
if command -v Xvfb >/dev/null; then
  echo "== bench/window.sh --brief"
  bench/window.sh --brief --game build/bench/app/kamishibai || status=1
fi
exit $status
