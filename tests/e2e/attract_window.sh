#!/usr/bin/env bash
# Attract mode in a real window: left idle at the main menu, the autopilot starts the first level
# and plays it; the first key, click or pad button takes the controls back and returns to the menu. Run under an X
# server (with_xvfb.sh). The autopilot's play is seen in the recording, which reaches the disk
# within half a second of play: no dump is asked for meanwhile, since F9 is a key and would end it.
# Usage: attract_window.sh HORDE OUT_DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_wait.sh
. "$(dirname "$0")/window_wait.sh" "$@"
# A gamepad of SDL's virtual joysticks, plugged in from the start.
virtual_pad
pad attach
start_game "$horde" "$out" --scene 0 --size 640x360 --attract-after 1.5
replay=$out/replay.jsonl

# Sets $at to the number of the first recorded line past line $2 that matches $1.
wait_recorded() {
  local pattern=$1 after=$2 what=$3 deadline=$((SECONDS + wait_bound))
  while :; do
    at=$(awk -v from="$after" -v re="$pattern" 'NR > from && $0 ~ re { print NR; exit }' "$replay" 2>/dev/null || true)
    [ -n "$at" ] && return 0
    _alive || _wait_fail "the game exited while the recording was awaited: $what"
    [ $SECONDS -lt $deadline ] || _wait_fail "not recorded in ${wait_bound} s: $what"
    sleep 0.1
  done
}

wait_for_window Horde
wait_recorded '"name": ?"StartButton"' 1 "the autopilot's click on Start"
started=$at
# In the level it walks, looks and fires: a recorded line with the walking key and one that fires.
wait_recorded '\["w", ?true\]' "$started" "the autopilot walking"
wait_recorded '\["Mouse0", ?true\]' "$started" "the autopilot firing"
import -window root "$out/attract.png" 2>/dev/null || true
playing=$(wc -l <"$replay")

xdotool key x
wait_recorded '"operation": ?"AnaMenu"' "$playing" "the way back to the menu"
back=$(wait_dump '.scene == 0 and .pointerVisible' "the main menu again")
printf '%s\n' "$back" >"$out/back.json"
# Idle again, it starts again, and a click takes the controls back as a key does.
wait_recorded '"name": ?"StartButton"' "$at" "a second show"
wait_recorded '\["w", ?true\]' "$at" "the second show walking"
xdotool click 1
wait_recorded '"operation": ?"AnaMenu"' "$at" "the click's way back to the menu"
wait_dump '.scene == 0' "the main menu after the click" >/dev/null
# And a pad's button.
wait_recorded '"name": ?"StartButton"' "$at" "a third show"
wait_recorded '\["w", ?true\]' "$at" "the third show walking"
pad "press a"
wait_recorded '"operation": ?"AnaMenu"' "$at" "the pad's way back to the menu"
pad "release a"
wait_dump '.scene == 0' "the main menu after the pad" >/dev/null

kill -TERM $game_pid
wait $game_pid
trap - EXIT
