#!/bin/sh
# The step on a busy machine: a process that keeps a third of the cores busy
# runs beside the model, which runs once on two thirds of the cores and once
# on all of them. Waiting threads that sleep instead of spinning leave the
# cores to the threads they wait for, so all threads should be no slower than
# two thirds of them, and the system time should stay well under the user
# time.
#
#   bench/busy_machine.sh [--line-order parallel] BUILD_DIR SCENARIO_DIR [STEPS] [OTHER_BUILD_DIR]
#
# --line-order parallel runs the parallel line order (bench_steps' option);
# the default order otherwise.
# BUILD_DIR holds bench/bench_steps (configure with -DVQ_BENCH=ON);
# SCENARIO_DIR comes from bench_scenario; OTHER_BUILD_DIR, if given, is run
# in turn with the same load, to compare two builds in one run. The runs
# write into SCENARIO_DIR/output, emptied before each run. A benchmark,
# not a test: the machine's load is printed with the figures.
set -eu
order=""
if [ "${1:-}" = "--line-order" ]; then
  order="--line-order $2"
  shift 2
fi
build=$(cd "$1" && pwd)
scenario=$(cd "$2" && pwd)
steps=${3:-10}
other=${4:-}
cores=$(nproc)
busy=$((cores / 3))
most=$((cores - busy))
load() { cut -d' ' -f1-3 /proc/loadavg; }

pids=""
stop_busy() { for p in $pids; do kill "$p" 2>/dev/null || true; done; pids=""; }
trap stop_busy EXIT INT TERM
for _ in $(seq "$busy"); do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
done

echo "$cores cores, $busy kept busy by another process; lines ${order:-in order}; load average $(load)"
printf '%-40s %8s %10s %10s %10s %8s\n' build threads "step (ms)" "user (s)" "system (s)" "sys/user"
run() { # build threads
  out=$(mktemp)
  rm -f "$scenario"/output/*
  OMP_NUM_THREADS=$2 /usr/bin/time -f '%U %S' -o "$out.time" "$1/bench/bench_steps" $order "$scenario" "$steps" 1 >"$out"
  step=$(sed -n 's/^whole step *\([0-9.]*\).*/\1/p' "$out")
  set -- "$1" "$2" $(cat "$out.time")
  ratio=$(awk -v u="$3" -v s="$4" 'BEGIN { printf "%.3f", (u > 0 ? s / u : 0) }')
  printf '%-40s %8s %10s %10s %10s %8s\n' "$1" "$2" "$step" "$3" "$4" "$ratio"
  rm -f "$out" "$out.time"
}
for threads in "$most" "$cores"; do
  run "$build" "$threads"
  if [ -n "$other" ]; then run "$(cd "$other" && pwd)" "$threads"; fi
done
echo "load average after: $(load)"
