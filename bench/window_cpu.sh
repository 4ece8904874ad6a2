#!/usr/bin/env bash
# The game's CPU use in a real window: starts the game in its own Xvfb display, lets the scene
# settle, then reads the process's CPU time (every thread) over a span and saves an F12 screenshot
# with the frame-rate overlay on. Run it on a quiet machine; pin the cores with CORES to see a
# smaller machine (CORES=0,1 is a two-core one).
#   bench/window_cpu.sh [GAME] [SCENE] [SECONDS] -- [more play options]
# GAME defaults to build/play/app/furrow, SCENE to the start-up scene (which opens the menu).
# The span's "frame rate:" lines from the game's log follow the CPU figure.
# XDOTOOL, when set, is played into the window once it has settled and before the span is read:
# XDOTOOL="sleep 8 mousemove 1166 606 click 1 sleep 3 mousemove 640 470 click 1 keydown w keydown a"
# waits for the Gameplay scene, skips its intro, closes the objectives card and drives round the
# yard in circles (straight on, the tractor reaches the trailer in about 6 s and the hitching
# cutscene takes over).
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
if [ -n "${XDOTOOL:-}" ]; then
  # shellcheck disable=SC2086  # the commands are words for xdotool
  DISPLAY="$display" xdotool $XDOTOOL
  sleep 1
fi
tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
log="$out/data/furrow.log"
lines=$(wc -l <"$log" 2>/dev/null || echo 0)
a=$(cpu)
sleep "$seconds"
b=$(cpu)
DISPLAY="$display" xdotool key F12 && sleep 1
[ -n "${XDOTOOL:-}" ] && DISPLAY="$display" xdotool keyup w keyup a keyup s keyup d keyup Up keyup Down keyup Left keyup Right
echo "cpu: $(echo "scale=1; 100 * ($b - $a) / $tick / $seconds" | bc)% of one core over ${seconds} s" \
  "(cores: ${cores:-all}, $size${scene:+, scene $scene})"
# The window's own frame-rate lines (one each 5 s) written during the span.
tail -n +"$((lines + 1))" "$log" | grep '^frame rate:' || true
ls "$out"/data/screenshots/*.png 2>/dev/null | head -1 | sed 's/^/screenshot: /'
