#!/usr/bin/env bash
# Prints what a build costs: a full build in a fresh folder, then a one-file rebuild after touching
# core/base/api_client.cpp, each as wall time and CPU time (user + sys of every compiler and linker),
# and with --tests the wall time of the whole test suite. On a loaded machine the CPU seconds are
# the figure to compare; a 2-core CI run takes about (full-build CPU seconds / 2) + the test run.
#   bench/build_time.sh [--tests] [build folder, default build-time]
# JOBS (default 2) is the build's parallelism.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUN_TESTS=0
if [ "${1:-}" = "--tests" ]; then
  RUN_TESTS=1
  shift
fi
DIR=${1:-$ROOT/build-time}
JOBS=${JOBS:-2}
rm -rf "$DIR"
BUILD_DIR=$DIR TARVIK_WARNINGS_AS_ERRORS=ON source "$ROOT/tools/setup.sh"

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
  LAST_CPU=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  LAST_WALL=$wall
}

measure "full build (ninja -j$JOBS)" ninja -C "$DIR" -j"$JOBS"
FULL_CPU=$LAST_CPU
touch "$ROOT/core/base/api_client.cpp"
measure "one-file rebuild after touching core/base/api_client.cpp (ninja -j$JOBS)" ninja -C "$DIR" -j"$JOBS"
if [ "$RUN_TESTS" = 1 ]; then
  measure "test suite (ctest -j$JOBS)" sh -c "cd '$DIR' && ctest -j$JOBS --output-on-failure"
  awk -v c="$FULL_CPU" -v t="$LAST_WALL" \
    'BEGIN { printf "estimated 2-core CI: %.1f min (full-build cpu / 2 + test suite)\n", (c / 2 + t) / 60 }'
fi
