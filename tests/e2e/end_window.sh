#!/usr/bin/env bash
# Ends the real game in a real window from outside, once it has played a while: a signal, a
# SIGKILL, or its X server going away. Runs its own X server (Xvfb) so that it can kill it.
# Usage: end_window.sh HOW HORDE OUT_DIR, HOW one of INT TERM HUP QUIT KILL display.
# Leaves in OUT_DIR: status (the game's exit status), frames (recorded lines on disk before
# the end), replay.jsonl, dump.jsonl (or the file HORDE_DUMP names) and horde.log.
# Nothing waits on the clock alone: each wait polls the game's files, bounded by
# HORDE_TEST_WAIT seconds (default 120, as there are three).
set -euo pipefail
how=$1
horde=$2
out=$3
mkdir -p "$out"
rm -f "$out/replay.jsonl" "$out/dump.jsonl" "$out/status" "$out/frames"
dump=${HORDE_DUMP:-$out/dump.jsonl}
bound=${HORDE_TEST_WAIT:-120}  # each of three waits, within the test's 300 s
xvfb=
game=
trap 'kill -9 $game $xvfb 2>/dev/null || true' EXIT
fail() {
  echo "end_window: $*" >&2
  exit 1
}
lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# A display of our own. Its screen has a size of its own (from this script's process id), so
# that a number another server already answers (a run beside this one that took it first, or
# another session's: abstract sockets are shared between sessions whose /tmp is not) is seen
# for what it is, and another number is tried.
screen=$((642 + $$ % 500))x481
deadline=$((SECONDS + bound))
display=
while [ -z "$display" ]; do
  [ $SECONDS -lt $deadline ] || fail "no display of our own after $bound s: $(tail -3 "$out/xvfb.log")"
  n=$((200 + RANDOM % 700))
  Xvfb :$n -screen 0 ${screen}x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  xvfb=$!
  while kill -0 $xvfb 2>/dev/null; do
    size=$(xdpyinfo -display :$n 2>/dev/null | awk '/dimensions:/ { print $2; exit }' || true)
    if [ "$size" = "$screen" ]; then
      display=:$n
      break
    fi
    if [ -n "$size" ] || [ $SECONDS -ge $deadline ]; then break; fi
    sleep 0.05
  done
  if [ -z "$display" ]; then
    kill -9 $xvfb 2>/dev/null || true
    wait $xvfb 2>/dev/null || true
  fi
done

DISPLAY=$display SDL_AUDIODRIVER=dummy "$horde" --scene 1 --size 640x480 \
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
  display)
    kill -TERM $xvfb
    wait $xvfb || true  # gone for good before the game is asked to notice
    xvfb=
    ;;
  *) kill -s "$how" $game ;;
esac
deadline=$((SECONDS + bound))
while kill -0 $game 2>/dev/null; do
  if [ $SECONDS -ge $deadline ]; then
    gdb -p $game -batch -ex 'thread apply all bt' >"$out/stuck.txt" 2>&1 || true
    fail "the game did not end $bound s after the $how ($(lines "$out/replay.jsonl") frames recorded): $(awk '/^Thread 1 /,0' "$out/stuck.txt" | head -30)"
  fi
  sleep 0.05
done
status=0
wait $game || status=$?
game=
echo $status >"$out/status"
