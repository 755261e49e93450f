#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (.clang-format at the
# root; the include-check fixture keeps its spellings and opts out).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-16 --dry-run --Werror
