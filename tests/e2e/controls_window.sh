#!/usr/bin/env bash
# Rebinding and the wheel in a real window, played through real X input events. At the main
# menu: Settings, Controls, Scoreboard's key, then G (Grenade's: refused), then T (taken), and
# back out, saving; Start shows the first level with the first-start hint. A second start of
# the game keeps T for the scoreboard (Tab no longer shows it), shows no hint, and the wheel
# steps the weapon slots. Each step waits on the game's dumps or files. Run under an X server
# (the test starts one). Usage: controls_window.sh HORDE OUT_DIR, with the places to click in
# SETTINGS_AT, CONTROLS_AT, SCOREBOARD_AT and START_AT ("X Y" in window pixels).
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_wait.sh
. "$(dirname "$0")/window_wait.sh" "$@"
rm -f "$out/settings.json"

# Waits until the settings file satisfies a jq filter.
wait_settings() {
  local deadline=$((SECONDS + wait_bound))
  until [ -f "$out/settings.json" ] && [ "$(jq -r "$1" "$out/settings.json" 2>/dev/null)" = true ]; do
    _alive || _wait_fail "the game exited while the settings were awaited: $2"
    [ $SECONDS -lt $deadline ] || _wait_fail "not in the settings file in ${wait_bound} s: $2"
    sleep 0.1
  done
}

# Moves the pointer there, lets a frame see it hover, then clicks.
click_at() {
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $1
  dump_now >/dev/null
  xdotool click 1
}

start_game "$horde" "$out" --scene 0
wait_for_window Horde
wait_dump '.scene == 0 and .pointerVisible' "the main menu" >/dev/null
click_at "$SETTINGS_AT"
wait_dump '.screen == "settings"' "the settings page" >/dev/null
click_at "$CONTROLS_AT"
wait_dump '.screen == "controls"' "the controls page" >/dev/null
click_at "$SCOREBOARD_AT"
wait_dump '.awaiting == "scoreboard"' "the scoreboard waiting for a key" >/dev/null
xdotool key g
wait_dump '.screen == "controls" and (.awaiting | not)' "G taken in or refused" >/dev/null
screenshot "$out/controls-refused.png"
click_at "$SCOREBOARD_AT"
wait_dump '.awaiting == "scoreboard"' "the scoreboard waiting for a key again" >/dev/null
xdotool key t
wait_settings '.keys.scoreboard == "t"' "T saved for the scoreboard"
screenshot "$out/controls-rebound.png"
xdotool key Escape
wait_dump '.screen == "settings"' "back on the settings page" >/dev/null
xdotool key Escape
wait_dump '.scene == 0 and (.screen | not)' "back at the main menu" >/dev/null
click_at "$START_AT"
wait_dump '.scene == 1 and (.pointerVisible | not)' "the first level, pointer captured" >/dev/null
wait_settings '.hintShown == true' "the hint remembered as shown"
screenshot "$out/hint.png"
kill -TERM $game_pid
wait $game_pid || true
trap - EXIT

# The second start: the bindings and the shown hint are read back.
start_game "$horde" "$out" --scene 1
wait_for_window Horde
wait_dump '.scene == 1 and (.pointerVisible | not)' "the first level again" >/dev/null
screenshot "$out/no-hint.png"
board='([.objects[] | select(.name == "Scoreboard") | .active][0])'
xdotool keydown Tab
dump_now >"$out/tab-held.json"
xdotool keyup Tab
xdotool keydown t
wait_dump "$board" "T showing the scoreboard" >/dev/null
xdotool keyup t
wait_dump "($board | not)" "the scoreboard gone with T" >/dev/null
qor="($(obj Controller).behaviours[0].fields.qor)"
xdotool click 5
wait_dump "$qor == 50" "the wheel down choosing slot 2" >/dev/null
xdotool click --repeat 2 --delay 50 5
wait_dump "$qor == 113" "two more notches: slot Q" >/dev/null
xdotool click 4
wait_dump "$qor == 51" "the wheel up: back to slot 3" >/dev/null
kill -TERM $game_pid
wait $game_pid || true
trap - EXIT
