#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, address and undefined-behaviour sanitizers) and
# runs each for a bounded time from the seed corpus in tests/fuzz/corpus/<target>/, with the
# format's tokens from tests/fuzz/<target>.dict.
#
#   scripts/fuzz.sh                      each target for 60 s (what CI runs)
#   FUZZ_SECONDS=3600 scripts/fuzz.sh    longer
#   scripts/fuzz.sh scene_loader         one target
#
# Inputs that find new paths are kept in build/fuzz/corpus/<target>/, outside the repository.
# A finding (crash, sanitizer report, timeout, memory past the limit) stops that target, saves
# its input in build/fuzz/findings/<target>/ and makes the script exit non-zero: fix it, then add
# the input to tests/fuzz/corpus/<target>/ as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_BUILD_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene_loader input_script replay_reader settings_reader)

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$jobs" $(printf -- '--target fuzz_%s ' "${targets[@]}")

# Scene files reach 8 MiB by the loader's bounds; the mutations stay at the size of a large level.
# A replay line holds at most 64 KiB; a settings file is a few hundred bytes.
declare -A max_len=([scene_loader]=65536 [input_script]=4096 [replay_reader]=16384 [settings_reader]=4096)
failed=()
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== fuzz $target for ${seconds} s"
  dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  status=0
  # The memory limit sits above what the loader's bounds allow (1 GiB) plus the sanitizers' own.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=30 \
    -max_len="${max_len[$target]}" "${dict[@]}" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "tests/fuzz/corpus/$target" 2>"build/fuzz/$target.log" || status=$?
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "build/fuzz/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "build/fuzz/$target.log"
    echo "fuzz $target: a finding (status $status); its input is in $findings/"
    failed+=("$target")
  fi
done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "fuzz findings in: ${failed[*]}"; exit 1; }
