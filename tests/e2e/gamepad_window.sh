#!/usr/bin/env bash
# Plays the game with a gamepad in a real window: SDL's virtual joystick, plugged in after the
# game started (HORDE_VIRTUAL_GAMEPAD), met by the game through the game controller API as a
# real pad is. The D-pad and A choose Start on the main menu; in the first level a small tilt
# inside the dead zone moves nothing, the left stick walks, the right one turns, the right
# trigger fires; pulled out while walking and firing, the pad leaves nothing held; plugged in
# again it walks again; Start pauses, the pad moves a slider of the settings screen, and Start
# plays on. Each step waits on the game's own dumps (F9). Run under an X server (the test
# starts one with with_xvfb.sh). Usage: gamepad_window.sh HORDE OUT_DIR
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_wait.sh
. "$(dirname "$0")/window_wait.sh" "$@"
virtual_pad
start_game "$horde" "$out"

frame_of() { jq -r '.frame' <<<"$1"; }
# A dump taken once the game has read what was appended to the pad's file: the file is read
# before each frame's events, so every frame after the one that answered an F9 sent after the
# write has seen it.
settled() {
  local first
  first=$(dump_now)
  wait_dump ".frame > $(frame_of "$first") + 1" "a frame after the pad's lines"
}
# Waits for `frames` more frames than the dump given, and puts that dump on stdout.
frames_after() { wait_dump ".frame > $(frame_of "$1") + $2" "$2 frames more"; }
# A jq test: the player stands more than METRES along the ground from where DUMP had it.
moved_from() {
  local x z
  x=$(jq "$(obj Player).position[0]" <<<"$1")
  z=$(jq "$(obj Player).position[2]" <<<"$1")
  printf '(%s.position as $p | (($p[0] - (%s)) * ($p[0] - (%s)) + ($p[2] - (%s)) * ($p[2] - (%s))) > %s * %s)' \
    "$(obj Player)" "$x" "$x" "$z" "$z" "$2" "$2"
}

# No frame runs on the window's own screens, but every pass of the window's loop draws them:
# two dumps after a tap (each taken at a pass's start) mean a drawn frame has seen it.
tap() {
  pad "$@"
  dump_now >/dev/null
  dump_now >/dev/null
}

wait_for_window Horde
wait_dump '.scene == 0 and .pointerVisible' "the main menu with a free pointer" >/dev/null

# Plugged in after the start, on the main menu: the D-pad reaches Start and A chooses it.
pad attach
settled >/dev/null
tap 'press dpdown' 'release dpdown'
import -window root "$out/1-pad-menu.png" 2>/dev/null || true
tap 'press a' 'release a'
wait_dump '.scene == 1 and (.pointerVisible | not)' "the first level, pointer captured" >/dev/null

# Tilted inside the dead zone: nothing moves in 30 frames.
pad 'axis leftx 0.1' 'axis lefty -0.12' 'axis rightx 0.15'
still=$(settled)
printf '%s\n' "$still" >"$out/dead-zone-start.json"
frames_after "$still" 30 >"$out/dead-zone-end.json"

# The left stick pushed ahead walks the player three metres.
pad 'axis leftx 0' 'axis lefty -1' 'axis rightx 0'
wait_dump "$(obj Player).position[2] > -7" "the left stick walking the player three metres" >/dev/null
pad 'axis lefty 0'
# The right stick turns the player right (a slow turn: a loaded machine answers late).
pad 'axis rightx 0.6'
wait_dump "$(obj Player).forward[0] > 0.3" "the right stick turning the player right" >/dev/null
pad 'axis rightx 0'
# The right trigger fires the rifle once.
pad 'axis righttrigger 1'
wait_dump "$(obj KelesKalanMermi).components[0].text == \"29\"" "the right trigger firing the rifle" >/dev/null
pad 'axis righttrigger 0'
import -window root "$out/2-pad-played.png" 2>/dev/null || true

# Walking, firing and holding B (pick up) as the pad is pulled out: the player stops, and
# every key the pad held comes up (the test reads the recording's edges).
pad 'axis lefty -1' 'axis righttrigger 1' 'press b'
wait_dump "$(obj KelesKalanMermi).components[0].text == \"28\"" "the second shot, walking" >/dev/null
pad detach
gone=$(settled)
printf '%s\n' "$gone" >"$out/detached-start.json"
frames_after "$gone" 30 >"$out/detached-end.json"

# Plugged in again, it walks again.
pad attach 'axis lefty -1'
moving=$(settled)
wait_dump "$(moved_from "$moving" 1)" "the pad plugged in again walking the player" >/dev/null
pad 'axis lefty 0'

# Start pauses (a dump on the pause screen shows the pointer it frees).
tap 'press start' 'release start'
wait_dump '.pointerVisible' "Start opening the pause screen" >"$out/paused.json"
# On the screens the pad moves from control to control: down to Settings, A to open it, A held
# with right twice to move the first slider (mouse sensitivity) two steps, B back (which
# saves), Start to play on.
tap 'press dpdown' 'release dpdown'
tap 'press a' 'release a'
tap 'press a'
tap 'press dpright' 'release dpright'
tap 'press dpright' 'release dpright'
tap 'release a'
import -window root "$out/3-pad-settings.png" 2>/dev/null || true
tap 'press b' 'release b'
tap 'press start' 'release start'
wait_dump '(.pointerVisible | not)' "Start playing on" >/dev/null

kill -TERM $game_pid
wait $game_pid
trap - EXIT
