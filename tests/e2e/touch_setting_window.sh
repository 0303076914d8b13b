#!/usr/bin/env bash
# The touch layout switched on in the settings, played with keyboard and mouse in a real
# window: W walks, the mouse turns and fires, Escape pauses and resumes. Then the layout gives
# way to the winner screen: a click where AIM would sit lands on the screen's Next level.
# Each step waits on the game's own dumps (F9) for its effect before the next. Run under an X
# server (the test starts one with with_xvfb.sh). Usage: touch_setting_window.sh HORDE OUT_DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_wait.sh
. "$(dirname "$0")/window_wait.sh" "$@"
start_touch_game "$horde" "$out" --scene 1

wait_for_window Horde
wait_dump ".scene == 1 and (.pointerVisible | not) and $touch_layout" "the level with the touch layout, pointer captured" >/dev/null
import -window root "$out/1-touch-layout.png" 2>/dev/null || true

xdotool keydown w
wait_dump "$(obj Player).position[2] > -7" "W walking the player three metres" >/dev/null
xdotool keyup w
xdotool mousemove_relative -- 200 0
wait_dump "$(obj Player).forward[0] > 0.3" "the mouse turning the player right" >/dev/null
xdotool click 1
wait_dump "$(obj KelesKalanMermi).components[0].text == \"29\"" "the left button firing the rifle" >/dev/null

# Paused, the mouse turns nothing; a second Escape plays on.
dump_now >"$out/before-pause.json"
xdotool key Escape
xdotool mousemove_relative -- 300 0
xdotool key Escape
dump_now >"$out/after-pause.json"

# The winner screen: the layout hides, and the pointer is free for the screen's buttons.
xdotool key 0
wait_dump "$(obj WinnerCanvas).active and .pointerVisible and ($touch_layout | not)" "the winner screen without the layout" >/dev/null
import -window root "$out/3-winner.png" 2>/dev/null || true
# Where AIM's corner lies over Next level (1115, 543 on the 1920 x 1080 reference layout).
xdotool mousemove --window "$window" 743 362
dump_now >/dev/null
xdotool click 1
wait_dump ".scene == 2 and (.pointerVisible | not) and $touch_layout" "the second level, the layout back" >/dev/null

kill -TERM $game_pid
wait $game_pid
trap - EXIT
