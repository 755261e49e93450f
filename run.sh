#!/usr/bin/env bash
# Builds Tarvik and starts it; the application starts the stand-in backend from its asset folder.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/tools/setup.sh"
# Only what the window needs: the application and the backend files beside it.
cmake --build "$BUILD_DIR" --target tarvik norvane tarvik_qzv
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: run it on a desktop, or under a virtual one: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec "$BUILD_DIR/bin/tarvik" "$@"
