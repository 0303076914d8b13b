#!/usr/bin/env bash
# Plays the real game in a real window through the windowing system's input, as a person
# would: the main menu's Start button, a walk forward, a turn, two shots, a pause. Each step waits on
# the game's own dumps (F9) for its effect before the next, so a loaded machine only makes it
# slower. Run under an X server (the window test starts one with with_xvfb.sh).
# Usage: drive_window.sh HORDE OUT_DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_wait.sh
. "$(dirname "$0")/window_wait.sh" "$@"
start_game "$horde" "$out"

wait_for_window Horde
# The menu is up and frames run once a dump says so.
wait_dump '.scene == 0 and .pointerVisible' "the main menu with a free pointer" >/dev/null
import -window root "$out/1-menu.png" 2>/dev/null || true

# The Start button sits at the centre of the 1280 x 720 window. A frame sees the pointer over
# it before the click.
xdotool mousemove --window "$window" 640 360
dump_now >/dev/null
xdotool click 1
wait_dump '.scene == 1 and (.pointerVisible | not)' "the first level, pointer captured" >/dev/null
import -window root "$out/2-level.png" 2>/dev/null || true

# Walk until the player has gone three metres (the test checks the distance against W's recorded time).
xdotool keydown w
wait_dump "$(obj Player).position[2] > -7" "the player three metres forward" >/dev/null
xdotool keyup w
dump_now >/dev/null

xdotool mousemove_relative -- 200 0
wait_dump "$(obj Player).forward[0] > 0.3" "the player turned right" >/dev/null

# Two shots, the second once the rifle may fire again (its next-shot time is in the dump).
xdotool click 1
shot=$(wait_dump "$(obj KelesKalanMermi).components[0].text == \"29\"" "the first shot")
next=$(jq -r '[.objects[].behaviours[]? | select(.class == "keles") | .fields.iceridenatesetmesikligi][0]' <<<"$shot")
wait_dump ".time > $next" "the rifle ready again" >/dev/null
xdotool click 1
wait_dump "$(obj KelesKalanMermi).components[0].text == \"28\"" "the second shot" >/dev/null
import -window root "$out/3-after.png" 2>/dev/null || true

# Escape pauses; a dump taken on the pause screen shows the pointer it frees, and Escape again
# takes the pointer back for play.
xdotool key Escape
paused=$(dump_now)
jq -e '.pointerVisible' <<<"$paused" >/dev/null || { echo "a dump while paused says the pointer is captured" >&2; exit 1; }
xdotool key Escape
wait_dump '(.pointerVisible | not)' "play resumed, pointer captured" >/dev/null

kill -TERM $game_pid
wait $game_pid
trap - EXIT
