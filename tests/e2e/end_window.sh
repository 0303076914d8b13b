#!/usr/bin/env bash
# Ends the real game in a real window from outside, once it has played a while: a signal, a
# SIGKILL, or its X server going away. Runs its own X server (Xvfb) so that it can kill it.
# Usage: end_window.sh HOW HORDE OUT_DIR, HOW one of INT TERM HUP QUIT KILL display.
# Leaves in OUT_DIR: status (the game's exit status), frames (recorded lines on disk before
# the end), replay.jsonl, dump.jsonl (or the file HORDE_DUMP names) and horde.log.
# Nothing waits on the clock alone: each wait polls the game's files, bounded by
# HORDE_TEST_WAIT seconds (default 240).
set -euo pipefail
how=$1
horde=$2
out=$3
mkdir -p "$out"
rm -f "$out/replay.jsonl" "$out/dump.jsonl" "$out/status" "$out/frames" "$out/display"
dump=${HORDE_DUMP:-$out/dump.jsonl}
bound=${HORDE_TEST_WAIT:-240}
xvfb=
game=
trap 'kill -9 $game $xvfb 2>/dev/null || true' EXIT
fail() {
  echo "end_window: $*" >&2
  exit 1
}
lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# Xvfb picks a free display and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb=$!
deadline=$((SECONDS + bound))
until [ -s "$out/display" ]; do
  kill -0 $xvfb 2>/dev/null || fail "Xvfb did not start: $(cat "$out/xvfb.log")"
  [ $SECONDS -lt $deadline ] || fail "no display from Xvfb after $bound s"
  sleep 0.05
done

DISPLAY=:$(head -1 "$out/display") SDL_AUDIODRIVER=dummy "$horde" --scene 1 --size 640x480 \
  --record "$out/replay.jsonl" --dump-on-exit "$dump" --settings "$out/settings.json" >"$out/horde.log" 2>&1 &
game=$!

# Played a while: a hundred frames on disk (they reach it within half a second of play).
deadline=$((SECONDS + bound))
while [ "$(lines "$out/replay.jsonl")" -le 100 ]; do
  kill -0 $game 2>/dev/null || fail "the game ended before it played: $(cat "$out/horde.log")"
  [ $SECONDS -lt $deadline ] || fail "fewer than 100 recorded frames after $bound s"
  sleep 0.05
done
lines "$out/replay.jsonl" >"$out/frames"

case $how in
  display) kill -TERM $xvfb ;;
  *) kill -s "$how" $game ;;
esac
deadline=$((SECONDS + bound))
while kill -0 $game 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
status=0
wait $game || status=$?
game=
echo $status >"$out/status"
