#!/usr/bin/env bash
# Builds Horde (release) and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build build/release --target horde
exec build/release/horde "$@"
