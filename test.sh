#!/usr/bin/env bash
# Builds Tarvik with its tests and runs every test headless.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/tools/setup.sh"
cmake --build "$BUILD_DIR"
cd "$BUILD_DIR"
# The tests mostly wait on their stand-in and on timers, not on a core: on 2 cores the suite took
# 202 s at -j2 and about 115 s at -j8, all green. TEST_JOBS sets another count.
ctest --output-on-failure -j "${TEST_JOBS:-$(($(nproc) * 4))}" "$@"
