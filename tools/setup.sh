#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing) and configures the build with clang 16.
# Sourced by run.sh and test.sh, which then build what they need; BUILD_DIR may be set by the caller.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

PACKAGES=(cmake ninja-build clang-16 lld-16 libclang-rt-16-dev clang-format-16 pkg-config qt6-base-dev qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev
  qtkeychain-qt6-dev libqt6sql6-sqlite libssl-dev qcoro-qt6-dev nlohmann-json3-dev
  libxlsxwriter-dev zlib1g-dev libfontconfig-dev node-llhttp
  fonts-noto-cjk fonts-material-design-icons-iconfont qt6-qpa-plugins
  xvfb xauth x11-utils imagemagick dbus)

"$ROOT/tools/install_packages.sh" "${PACKAGES[@]}"

# TARVIK_UNITY_BUILD=ON compiles each library's sources sixteen to a file: a fresh build takes about
# half the CPU time, but a one-file change recompiles its fifteen neighbours, so CI uses it
# and a working tree does not. File-local names must therefore differ across each library's files.
# Line tables only: backtraces and sanitizer reports keep their file and line, at a fraction of
# the compile and link time of full debug information.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DTARVIK_WARNINGS_AS_ERRORS=${TARVIK_WARNINGS_AS_ERRORS:-OFF} \
  -DCMAKE_UNITY_BUILD=${TARVIK_UNITY_BUILD:-OFF} -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 >/dev/null
