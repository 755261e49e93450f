#!/usr/bin/env bash
# Runs a command while N busy loops (default 6) spin on the same cores, to see whether the tests
# still hold on a loaded machine; the loops end with the command.
#   tools/busy_loops.sh [-n N] command [args...]
#   tools/busy_loops.sh -n 6 .ci/run
#   taskset -c 0,1 tools/busy_loops.sh -n 6 ./test.sh     # loops and tests share two cores
set -euo pipefail
loops=6
if [[ ${1:-} == -n ]]; then
  loops=$2
  shift 2
fi
if [[ $# -eq 0 ]]; then
  echo "usage: $0 [-n N] command [args...]" >&2
  exit 2
fi
pids=()
stop() {
  ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null || true
}
trap stop EXIT INT TERM
for ((i = 0; i < loops; i++)); do
  # Inherits the caller's CPU affinity, so under taskset the loops compete for the same cores.
  bash -c 'while :; do :; done' &
  pids+=($!)
done
status=0
"$@" || status=$?
exit "$status"
