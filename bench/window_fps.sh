#!/usr/bin/env bash
# Whole-process comparison, in one run: frames per second of the demo game in a
# window under a virtual X server (Xvfb) against headless at the same size,
# both with --frames 600 --fixed-step 20 (frames back to back).
#   bench/window_fps.sh [--runs N]     (default 3 runs of each; needs a Release build)
# The time per frame leaves out start-up: it is the difference between a
# 600-frame and a 60-frame run over the 540 frames between them (medians).
# Not run by CI.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=3
[ "${1:-}" = "--runs" ] && runs=$2
build="${BUILD_DIR:-$here/build-release}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGAME_TESTS=OFF -DGAME_BENCH=OFF >/dev/null
cmake --build "$build" >/dev/null
source "$here/scripts/demo-servers"

scratch=$(mktemp -d)
exec {displayfd}>"$scratch/display"
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
display=":$(head -n1 "$scratch/display")"

# Seconds one whole gamehost run takes: fresh root, fresh servers.
one_run() {  # MODE FRAMES
  local root work started ended
  root=$(mktemp -d -p "$scratch") work=$(mktemp -d -p "$scratch")
  pids=()
  demo_servers "$build" "$root" "$work" >/dev/null
  local window=()
  [ "$1" = window ] && window=(--window)
  started=$(date +%s.%N)
  (cd "$root" && DISPLAY=$display EGL_PLATFORM=surfaceless "$build/bin/gamehost" --root "$root" \
     --assets "$assets" --size 960x640 --fixed-step 20 --frames "$2" --timeout-ms 120000 "${window[@]}" >/dev/null)
  ended=$(date +%s.%N)
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
  awk "BEGIN {print $ended - $started}"
}

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

declare -A ms
for mode in headless window; do
  long=() short=()
  for _ in $(seq "$runs"); do
    long+=("$(one_run "$mode" 600)")
    short+=("$(one_run "$mode" 60)")
  done
  l=$(printf '%s\n' "${long[@]}" | median)
  s=$(printf '%s\n' "${short[@]}" | median)
  ms[$mode]=$(awk "BEGIN {print ($l - $s) * 1000 / 540}")
  printf '%-8s  600 frames %.2f s, 60 frames %.2f s: %.3f ms per frame, %.1f frames per second\n' \
    "$mode" "$l" "$s" "${ms[$mode]}" "$(awk "BEGIN {print 1000 / ${ms[$mode]}}")"
done
ratio=$(awk "BEGIN {print ${ms[headless]} / ${ms[window]}}")
printf 'window rate / headless rate: %.3f (target >= 0.85)\n' "$ratio"
