#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UBSan (clang 16) in a folder of its own and runs
# every test program there with leak detection on. Any report fails the program that made it.
#
#   tools/sanitized_run.sh [folder] [ctest arguments...]
#
# folder: the build folder, relative to the repository (default build-asan); an existing one is
# reused and built incrementally. JOBS sets the build's and ctest's parallelism (default: nproc).
# Examples: tools/sanitized_run.sh ; JOBS=3 tools/sanitized_run.sh build-asan -R shell_
#
# Leaks that come from system libraries, not from us, are listed with their reasons in
# tools/lsan.supp; nothing of ours belongs there.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-build-asan}"
[ $# -gt 0 ] && shift
case "$folder" in
/*) ;;
*) folder="$root/$folder" ;;
esac
jobs="${JOBS:-$(nproc)}"

# The symbolizer of the compiler's own release names the functions of every report; without one
# found, a report lists bare addresses.
"$root/tools/install_packages.sh" llvm-16
symbolizer="$(readlink -f "$(command -v llvm-symbolizer-16)")"

sanitize="-fsanitize=address,undefined"
cmake -S "$root" -B "$folder" -G Ninja \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer" -DCMAKE_C_FLAGS="$sanitize -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" -DTARVIK_TEST_TIMEOUT_FACTOR=4 >/dev/null
ninja -C "$folder" -j "$jobs"

# halt_on_error makes every UBSan finding fatal, so that a report cannot pass unseen in a log.
# A small quarantine: ASan keeps freed blocks there before reuse, and its default 256 MB would count
# in the tests' peak-memory bounds as if the program held it.
export ASAN_OPTIONS="external_symbolizer_path=$symbolizer:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_container_overflow=1:quarantine_size_mb=16"
export UBSAN_OPTIONS="external_symbolizer_path=$symbolizer:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="external_symbolizer_path=$symbolizer:suppressions=$root/tools/lsan.supp:print_suppressions=0"

cd "$folder"
exec ctest -j "$jobs" --output-on-failure "$@"
