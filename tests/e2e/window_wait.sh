# Waiting on the game's own state from a script that drives a real window. Nothing here waits
# on the wall clock alone: each wait polls something the game makes (its window, a line in its
# dump file) and gives up only after a generous bound, so a loaded machine makes a test slower,
# never wrong.
#
# Source it with the driving script's own arguments, HORDE OUT_DIR: it sets $horde and $out and
# makes OUT_DIR.
#
#   start_game HORDE OUT [ARGS...]   starts the game recording to OUT/replay.jsonl, dumping to
#                                    OUT/dump.jsonl, with OUT/settings.json and its output in
#                                    OUT/horde.log; sets $game_pid, kills the game on exit, and
#                                    calls window_wait_init
#   start_touch_game HORDE OUT [ARGS...]   start_game with the touch layout switched on in
#                                    OUT/settings.json
#   $touch_layout                    a jq snippet: whether a dump shows the touch layout
#   virtual_pad                      plugs SDL's virtual gamepad into the game about to start, read
#                                    from OUT/pad.txt (emptied; HORDE_VIRTUAL_GAMEPAD names it)
#   pad LINE...                      appends LINEs to that file, as the game reads them
#   window_wait_init PID DUMP_FILE [LOG]   the game's process, its --dump-on-exit file and the
#                                    file of its output (shown when a wait runs out)
#   wait_for_window TITLE            sets $window once a window of that exact title is mapped
#   dump_now                         F9, then the dump it wrote (one JSON line) on stdout
#   wait_dump JQ_FILTER [WHAT]       dumps until JQ_FILTER is true of one; that dump on stdout
#   obj NAME                         a jq snippet: the dumped object named NAME
#   screenshot FILE                  the screen as a PNG, once the state last awaited is on it
#
# HORDE_TEST_WAIT bounds each wait, in seconds (default 240). A wait that runs out, or a game
# that exits meanwhile, ends the script with a line naming what was awaited. Call dump_now and
# wait_dump as `x=$(...)` under `set -e` (or directly): their failure then ends the script.
# Every F9 lands in the recording too, so a replay writes the same dumps.

horde=${1:?usage: $0 HORDE OUT_DIR}
out=${2:?usage: $0 HORDE OUT_DIR}
mkdir -p "$out"
wait_bound=${HORDE_TEST_WAIT:-240}
game_pid=
dump_file=
game_log=

start_game() {
  local horde=$1 out=$2
  shift 2
  mkdir -p "$out"
  rm -f "$out/dump.jsonl" "$out/replay.jsonl"
  "$horde" "$@" --record "$out/replay.jsonl" --dump-on-exit "$out/dump.jsonl" --settings "$out/settings.json" \
    >"$out/horde.log" 2>&1 &
  local pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window_wait_init $pid "$out/dump.jsonl" "$out/horde.log"
}

start_touch_game() {
  mkdir -p "$2"
  echo '{"touchControls": true}' >"$2/settings.json"
  start_game "$@"
}

# shellcheck disable=SC2034 # read by the scripts that source this
touch_layout='([.objects[] | select(.name == "TouchControls") | .components[] | select(.type == "Canvas") | .enabled][0])'

pad_file=$out/pad.txt
virtual_pad() {
  : >"$pad_file"
  export HORDE_VIRTUAL_GAMEPAD=$pad_file
}
pad() { printf '%s\n' "$@" >>"$pad_file"; }

window_wait_init() {
  game_pid=$1
  dump_file=$2
  game_log=${3:-}
}

# What was going on, for the test's failure message: the game's state and output, the windows.
_wait_fail() {
  echo "window_wait: $*" >&2
  {
    echo "display $DISPLAY; game process: $(ps -o stat=,etime=,time= -p "$game_pid" 2>/dev/null || echo gone)"
    echo "windows: $(xwininfo -root -children 2>&1 | grep -E '^ +0x|error|Error' | head -8 | tr '\n' '|')"
    echo "game's display: $(tr '\0' '\n' </proc/"$game_pid"/environ 2>/dev/null | grep -E '^(DISPLAY|XAUTHORITY)=' | tr '\n' ' ')"
    echo "game's threads: $(ls /proc/"$game_pid"/task 2>/dev/null | wc -l); wchan: $(cat /proc/"$game_pid"/wchan 2>/dev/null)"
    echo "dump lines: $(_lines); load: $(cut -d' ' -f1-3 /proc/loadavg)"
    [ -n "$game_log" ] && [ -f "$game_log" ] && tail -n 20 "$game_log" | sed 's/^/game: /'
  } >&2
  exit 1
}

_alive() { kill -0 "$game_pid" 2>/dev/null; }

_lines() { [ -f "$dump_file" ] && wc -l <"$dump_file" || echo 0; }

wait_for_window() {
  local deadline=$((SECONDS + wait_bound)) found
  while :; do
    found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    if [ -n "$found" ]; then
      window=$found
      return 0
    fi
    _alive || _wait_fail "the game exited before its window '$1' appeared"
    [ $SECONDS -lt $deadline ] || _wait_fail "no window '$1' after ${wait_bound} s"
    sleep 0.1
  done
}

# The dump file gains complete lines only (the game writes a line and flushes it).
dump_now() {
  local before deadline=$((SECONDS + wait_bound))
  before=$(_lines)
  xdotool key F9
  while [ "$(_lines)" -le "$before" ]; do
    _alive || _wait_fail "the game exited while a dump was awaited"
    [ $SECONDS -lt $deadline ] || _wait_fail "no dump ${wait_bound} s after F9"
    sleep 0.05
  done
  sed -n "$((before + 1))p" "$dump_file"
}

wait_dump() {
  local filter=$1 what=${2:-$1} deadline=$((SECONDS + wait_bound)) dump
  while :; do
    dump=$(dump_now) || exit 1
    if [ "$(jq -r "$filter" <<<"$dump" 2>/dev/null)" = true ]; then
      printf '%s\n' "$dump"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || _wait_fail "not seen in ${wait_bound} s of dumps: $what"
  done
}

obj() { printf '(.objects[] | select(.name == "%s"))' "$1"; }

# A dump asked for now is written in a later frame than the one that showed the state last
# awaited, so by then that frame has been drawn and presented: the picture holds it.
screenshot() {
  dump_now >/dev/null || exit 1
  import -window root "$1"
}
