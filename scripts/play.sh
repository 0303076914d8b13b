#!/usr/bin/env bash
# Builds Horde (release) and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
# Every core unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (a shared machine).
cmake --build build/release --target horde -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec build/release/horde "$@"
