#!/usr/bin/env bash
# The touch layout under the game-over screen in a real window: once a zombie has ended the
# level the layout is gone, and a click where AIM would sit lands on the screen's Restart. Run
# under an X server (with_xvfb.sh) with HORDE_CONTENT naming a level where a zombie reaches the player soon.
# Usage: touch_game_over_window.sh HORDE OUT_DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_wait.sh
. "$(dirname "$0")/window_wait.sh" "$@"
start_touch_game "$horde" "$out" --scene 1

wait_for_window Horde
wait_dump ".scene == 1 and $touch_layout" "the level with the touch layout" >/dev/null
wait_dump "$(obj GameOverCanvas).active and .pointerVisible and ($touch_layout | not)" "game over without the layout" \
  >"$out/game-over.json"
import -window root "$out/game-over.png" 2>/dev/null || true
# Where AIM's corner lies over Restart (1115, 543 on the 1920 x 1080 reference layout).
xdotool mousemove --window "$window" 743 362
dump_now >/dev/null
xdotool click 1
wait_dump ".timeScale == 1 and ($(obj GameOverCanvas).active | not) and $touch_layout" "the level restarted, the layout back" \
  >/dev/null

kill -TERM $game_pid
wait $game_pid
trap - EXIT
