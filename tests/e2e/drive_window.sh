#!/usr/bin/env bash
# Plays the real game in a real window through the windowing system's input, as a person
# would: the main menu's Start button, a walk forward, a turn, two shots. Run under an X
# server (the window test starts one with xvfb-run). Usage: drive_window.sh HORDE OUT_DIR
set -euo pipefail
horde=$1
out=$2
mkdir -p "$out"
rm -f "$out/dump.jsonl" "$out/replay.jsonl"

# Slow builds (the asan preset on a software renderer) get longer pauses.
pace=${HORDE_TEST_PACE:-1}
pause() { sleep "$(awk -v s="$1" -v p="$pace" 'BEGIN { print s * p }')"; }

"$horde" --record "$out/replay.jsonl" --dump-on-exit "$out/dump.jsonl" --settings "$out/settings.json" \
  >"$out/horde.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=$(timeout 30 xdotool search --sync --name '^Horde$' | head -1)
pause 2
import -window root "$out/1-menu.png" 2>/dev/null || true

# The Start button sits at the centre of the 1280 x 720 window.
xdotool mousemove --window "$window" 640 360
pause 0.3
xdotool click 1
pause 3
import -window root "$out/2-level.png" 2>/dev/null || true

xdotool keydown w
pause 1
xdotool keyup w
pause 0.5
xdotool mousemove_relative -- 200 0
pause 0.5
xdotool click 1
pause 0.5
xdotool click 1
pause 1
import -window root "$out/3-after.png" 2>/dev/null || true

kill -TERM $pid
wait $pid
trap - EXIT
