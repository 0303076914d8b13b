#!/usr/bin/env bash
# The pause screen's Restart and Main menu in a real window, through the windowing system's
# input: the first level played a little, Escape, a click on Restart gives a fresh copy of the
# level at time scale 1; a second Escape and a click on Main menu gives the main menu. The
# game writes where the pause screen's buttons are (HORDE_SCREEN_LAYOUT), so the pointer goes
# where a player would see them. Each step waits on the game's own dumps (F9).
# Run under an X server (the test starts one with with_xvfb.sh). Usage: pause_window.sh HORDE OUT_DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_wait.sh
. "$(dirname "$0")/window_wait.sh" "$@"
layout="$out/layout.txt"
rm -f "$layout"
export HORDE_SCREEN_LAYOUT=$layout
start_game "$horde" "$out" --scene 1

# The middle of the pause screen's button LABEL, once the screen has been drawn with it.
button_at() {
  local deadline=$((SECONDS + wait_bound)) line
  while :; do
    line=$(grep -P "^$1\t" "$layout" 2>/dev/null || true)
    if [ -n "$line" ]; then
      awk -F'\t' '{ printf "%d %d\n", $2 + $4 / 2, $3 + $5 / 2 }' <<<"$line"
      return 0
    fi
    _alive || _wait_fail "the game exited before the pause screen showed $1"
    [ $SECONDS -lt $deadline ] || _wait_fail "no button $1 on the pause screen after ${wait_bound} s"
    sleep 0.05
  done
}
# No frame runs on the pause screen, but every pass of the window's loop draws it: two dumps
# (each taken at a pass's start) after an input mean a drawn pass has seen it.
drawn() {
  dump_now >/dev/null
  dump_now >/dev/null
}
# Moves the pointer onto the pause screen's button LABEL until the screen shows it there (the
# window may put a freed pointer back where it was captured, after a first move). The place is
# read afresh each time, in case the screen moved it.
hover() {
  local deadline=$((SECONDS + wait_bound)) x y nudge=0
  while :; do
    read -r x y < <(button_at "$1")
    xdotool mousemove --window "$window" $((x + nudge)) "$y"
    drawn
    [ "$(grep -P "^$1\t" "$layout" | cut -f6)" = 1 ] && return 0
    [ $SECONDS -lt $deadline ] || {
      echo "layout: $(tr '\t\n' ' |' <"$layout"); pointer asked at $((x + nudge)) $y, X has $(xdotool getmouselocation 2>&1)" >&2
      _wait_fail "the pointer never over $1 on the pause screen"
    }
    nudge=$((nudge == 0 ? 4 : 0))
  done
}
# Escape, then a click on the pause screen's button LABEL.
pause_and_click() {
  xdotool key Escape
  button_at "$1" >/dev/null
  dump_now >"$out/paused-$2.json"
  hover "$1"
  import -window root "$out/pause-$2.png" 2>/dev/null || true
  xdotool mousedown 1
  drawn
  xdotool mouseup 1
}
id_of() { jq -r "$(obj "$1").id" <<<"$2"; }

wait_for_window Horde
played=$(wait_dump ".scene == 1 and (.pointerVisible | not) and .time > 2" "two seconds of the first level")
printf '%s\n' "$played" >"$out/played.json"

pause_and_click Restart restart
# A fresh copy: its objects are new, its clock starts again, it runs at time scale 1.
restarted=$(wait_dump ".scene == 1 and $(obj Controller).id != $(id_of Controller "$played") and .timeScale == 1 and (.pointerVisible | not)" \
  "the level restarted")
printf '%s\n' "$restarted" >"$out/restarted.json"

pause_and_click "Main menu" menu
wait_dump '.scene == 0 and .pointerVisible and .timeScale == 1' "the main menu" >"$out/menu.json"

kill -TERM $game_pid
wait $game_pid
trap - EXIT
