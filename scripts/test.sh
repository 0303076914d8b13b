#!/usr/bin/env bash
# Builds Horde and runs every test, in the release and the asan (address + undefined) presets,
# then each fuzz target for a bounded time (scripts/fuzz.sh; FUZZ_SECONDS, 60 by default), then
# the browser build and its test in headless Chromium (scripts/web_test.sh; its libraries are
# built once into ~/.cache/horde-web: about 12 minutes the first time, well under one after).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Every core unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (a shared machine).
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
  report="$PWD/build/$preset/ctest-junit.xml"
  if ! ctest --preset "$preset" -j "$jobs" --output-junit "$report"; then
    # Only a pass that the leak checker's own tracer crashed on afterwards runs once more
    # (scripts/tracer_crash_only.py says why); every other failure stands.
    scripts/tracer_crash_only.py "$report"
    ctest --preset "$preset" -j "$jobs" --rerun-failed
  fi
done
echo "== fuzz"
scripts/fuzz.sh
echo "== web"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs scripts/web_test.sh
