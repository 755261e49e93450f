#!/usr/bin/env bash
# Prints what a build costs, each figure with its goal:
# - the full build CI makes (a fresh folder, warnings as errors, the unity build), wall and CPU time;
# - with --tests, the test suite run in that folder, and the two together as the CI figure;
# - a one-file rebuild after touching core/base/api_client.cpp in the working tree's own folder
#   (build/, no unity build; brought up to date first, not timed), five runs.
#   bench/build_time.sh [--tests] [CI build folder, default build-time]
# JOBS (default 2) is the parallelism of every build, and four times it that of the test run, as in
# test.sh; for a 2-core figure on a larger machine, pin the whole script:
# taskset -c 0,1 bench/build_time.sh --tests
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUN_TESTS=0
if [ "${1:-}" = "--tests" ]; then
  RUN_TESTS=1
  shift
fi
DIR=${1:-$ROOT/build-time}
JOBS=${JOBS:-2}

# "label" then the command: one line with wall and CPU seconds.
measure() {
  local label=$1
  shift
  local out
  out=$(mktemp)
  /usr/bin/time -f '%e %U %S' -o "$out" "$@" >/dev/null
  read -r wall user sys <"$out"
  rm -f "$out"
  awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%s: wall %.1f s, cpu %.1f s (user %.1f + sys %.1f)\n", l, w, u + s, u, s }'
  LAST_WALL=$wall
}

rm -rf "$DIR"
(BUILD_DIR=$DIR TARVIK_WARNINGS_AS_ERRORS=ON TARVIK_UNITY_BUILD=ON source "$ROOT/tools/setup.sh")
measure "full build as CI makes it (ninja -j$JOBS)" ninja -C "$DIR" -j"$JOBS"
BUILD_WALL=$LAST_WALL
if [ "$RUN_TESTS" = 1 ]; then
  measure "test suite (ctest -j$((JOBS * 4)))" sh -c "cd '$DIR' && ctest -j$((JOBS * 4)) --output-on-failure"
  awk -v b="$BUILD_WALL" -v t="$LAST_WALL" \
    'BEGIN { m = (b + t) / 60; printf "CI build and tests: %.1f min   goal <= 15 min%s\n", m, m <= 15 ? "" : "   MISSED" }'
fi

# An existing folder keeps its configuration: configuring it anew with other options would rebuild it.
[ -f "$ROOT/build/CMakeCache.txt" ] || (BUILD_DIR=$ROOT/build source "$ROOT/tools/setup.sh")
ninja -C "$ROOT/build" -j"$JOBS" >/dev/null
times=()
for run in 1 2 3 4 5; do
  touch "$ROOT/core/base/api_client.cpp"
  measure "one-file rebuild $run after touching core/base/api_client.cpp (ninja -j$JOBS)" ninja -C "$ROOT/build" -j"$JOBS"
  times+=("$LAST_WALL")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  printf "one-file rebuild: median %.1f s   goal <= 8 s%s\n", v[3], v[3] <= 8 ? "" : "   MISSED" }'
