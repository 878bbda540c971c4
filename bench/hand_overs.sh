#!/bin/sh
# The hand-overs between the threads of the default line order: bench_steps
# of one or more builds taken in turn, ROUNDS times, so that all see the same
# machine, with the system calls and context switches they make (counted by
# perf, where the kernel lets it count them: these do not depend on the
# machine's load as much as the times do).
#
#   bench/hand_overs.sh SCENARIO_DIR STEPS ROUNDS THREADS BUILD_DIR [BUILD_DIR...]
#
# Each BUILD_DIR holds bench/bench_steps (configure with -DVQ_BENCH=ON);
# SCENARIO_DIR comes from bench_scenario (its output/ is emptied before each
# run). The threads are pinned to the last THREADS cores. Prints per run the
# whole step, the line solves, the user and system time of the process, and
# per step the futex and sched_yield calls and the context switches. A
# benchmark, not a test: the machine's load is printed with the figures.
set -eu
scenario=$(cd "$1" && pwd)
steps=$2
rounds=$3
threads=$4
shift 4
cores=$(nproc)
first=$((cores > threads ? cores - threads : 0))
pin="$first-$((cores - 1))"
load() { cut -d' ' -f1-3 /proc/loadavg; }
events=syscalls:sys_enter_futex,syscalls:sys_enter_sched_yield,context-switches
counted=no
if perf stat -e "$events" true >/dev/null 2>&1; then counted=yes; fi

echo "$cores cores, $threads threads on cores $pin; load average $(load)"
printf '%-6s %-32s %10s %11s %9s %9s %8s %8s %9s\n' round build "step (ms)" "solves (ms)" "user (s)" "sys (s)" futex/st yield/st cswitch/st
for round in $(seq "$rounds"); do
  for build in "$@"; do
    dir=$(cd "$build" && pwd)
    out=$(mktemp)
    rm -f "$scenario"/output/*
    if [ "$counted" = yes ]; then
      OMP_NUM_THREADS=$threads taskset -c "$pin" perf stat -x, -e "$events" -o "$out.perf" \
        /usr/bin/time -f '%U %S' -o "$out.time" "$dir/bench/bench_steps" "$scenario" "$steps" 1 >"$out" 2>/dev/null
    else
      OMP_NUM_THREADS=$threads taskset -c "$pin" \
        /usr/bin/time -f '%U %S' -o "$out.time" "$dir/bench/bench_steps" "$scenario" "$steps" 1 >"$out" 2>/dev/null
      : >"$out.perf"
    fi
    step=$(sed -n 's/^whole step *\([0-9.]*\).*/\1/p' "$out")
    solves=$(sed -n 's/^line solves *\([0-9.]*\).*/\1/p' "$out")
    per_step() { awk -F, -v e="$1" -v n="$steps" '$3 == e { printf "%.0f", $1 / n; f = 1 } END { if (!f) printf "-" }' "$out.perf"; }
    printf '%-6s %-32s %10s %11s %9s %9s %8s %8s %9s\n' "$round" "$build" "$step" "$solves" \
      $(cat "$out.time") "$(per_step syscalls:sys_enter_futex)" "$(per_step syscalls:sys_enter_sched_yield)" \
      "$(per_step context-switches)"
    rm -f "$out" "$out.time" "$out.perf"
  done
done
echo "load average after: $(load)"
