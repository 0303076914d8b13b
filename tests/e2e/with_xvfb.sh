#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb picks a free display itself (-displayfd), so
# window tests started side by side never race for one as `xvfb-run -a` does. The server goes
# when the command ends. -noreset: a game that quits and starts again (a restart in a test) must
# not meet the server resetting as its last client leaves, which refuses the new connection.
# Usage: with_xvfb.sh WxHxD COMMAND [ARGUMENTS...]
set -euo pipefail
screen=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$fifo"' EXIT
# The server writes its display number once it is ready for clients.
if ! read -r -t "${HORDE_TEST_WAIT:-240}" number <"$fifo"; then
  echo "with_xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=:$number "$@"
