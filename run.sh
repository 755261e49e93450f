#!/usr/bin/env bash
# Builds Tarvik and starts it; the application starts the stand-in backend from its asset folder.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/tools/setup.sh"
exec "$BUILD_DIR/bin/tarvik" "$@"
