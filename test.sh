#!/usr/bin/env bash
# Builds Tarvik with its tests and runs every test headless.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/tools/setup.sh"
cmake --build "$BUILD_DIR"
cd "$BUILD_DIR"
# The tests mostly wait on their stand-in and on timers, not on a core: on 2 cores the suite takes
# about 175 s at -j8, all green, of which about a minute is the programs that run alone (see
# tests/CMakeLists.txt). TEST_JOBS sets another count.
ctest --output-on-failure -j "${TEST_JOBS:-$(($(nproc) * 4))}" "$@"
