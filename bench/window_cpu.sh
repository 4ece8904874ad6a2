#!/usr/bin/env bash
# The game's CPU use in a real window: starts the game in its own Xvfb display, lets the scene
# settle, then reads the process's CPU time (every thread) over a span and saves an F12 screenshot
# with the frame-rate overlay on. Run it on a quiet machine; pin the cores with CORES to see a
# smaller machine (CORES=0,1 is a two-core one).
#   bench/window_cpu.sh [GAME] [SCENE] [SECONDS] -- [more play options]
# GAME defaults to build/play/app/furrow, SCENE to the start-up scene (which opens the menu).
set -euo pipefail
game="${1:-build/play/app/furrow}"
scene="${2:-}"
seconds="${3:-20}"
shift $(($# > 3 ? 3 : $#))
[ "${1:-}" = "--" ] && shift
cores="${CORES:-}"
size="${SIZE:-1280x720}"
out="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $game_pid $xvfb 2>/dev/null || true' EXIT
sleep 1
args=(play --size "$size" --data-dir "$out/data" --fps)
[ -n "$scene" ] && args+=(--scene "$scene")
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")
start=$(date +%s.%N)
DISPLAY="$display" SDL_AUDIODRIVER=dummy "${pin[@]}" "$game" "${args[@]}" "$@" \
  >"$out/stdout" 2>&1 &
game_pid=$!
sleep 6
tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
a=$(cpu)
sleep "$seconds"
b=$(cpu)
DISPLAY="$display" xdotool key F12 && sleep 1
echo "cpu: $(echo "scale=1; 100 * ($b - $a) / $tick / $seconds" | bc)% of one core over ${seconds} s" \
  "(cores: ${cores:-all}, $size${scene:+, scene $scene})"
ls "$out"/data/screenshots/*.png 2>/dev/null | head -1 | sed 's/^/screenshot: /'
