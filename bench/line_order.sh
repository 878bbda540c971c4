#!/bin/sh
# The two orders of the line relaxation side by side: bench_steps on one
# scenario, the default order and --line-order parallel taken in turn, on one
# thread and on all cores, ROUNDS times, so that both see the same machine.
#
#   bench/line_order.sh BUILD_DIR SCENARIO_DIR [STEPS] [ROUNDS] [THREADS...]
#
# BUILD_DIR holds bench/bench_steps (configure with -DVQ_BENCH=ON);
# SCENARIO_DIR comes from bench_scenario (its output/ is emptied before each
# run). THREADS defaults to "1 <all cores>". Prints, per run, the whole step
# (the mean of all steps), the mean of the steps after the first (the first
# step also takes the page faults of the fields' first writes), the line
# solves, the CPU time of the process and the inner passes per step. A
# benchmark, not a test: the machine's load is printed with the figures.
set -eu
build=$(cd "$1" && pwd)
scenario=$(cd "$2" && pwd)
steps=${3:-10}
rounds=${4:-3}
shift $(($# < 4 ? $# : 4))
threads=${*:-"1 $(nproc)"}
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "$(nproc) cores; load average $(load)"
printf '%-6s %8s %-10s %12s %12s %12s %14s %8s\n' round threads order "step (ms)" "later (ms)" "solves (ms)" "CPU/step (ms)" passes
for round in $(seq "$rounds"); do
  for t in $threads; do
    for order in sequential parallel; do
      rm -f "$scenario"/output/*
      out=$(OMP_NUM_THREADS=$t "$build/bench/bench_steps" --line-order "$order" "$scenario" "$steps" 1 2>/dev/null)
      step=$(echo "$out" | sed -n 's/^whole step *\([0-9.]*\).*/\1/p')
      later=$(echo "$out" | sed -n 's/.*the steps after it \([0-9.]*\) ms each.*/\1/p')
      solves=$(echo "$out" | sed -n 's/^line solves *\([0-9.]*\).*/\1/p')
      passes=$(echo "$out" | sed -n 's/.* inner passes (\([0-9.]*\) per step).*/\1/p')
      cpu=$(echo "$out" | sed -n "s/^CPU time of the process per step: \([0-9.]*\).*/\1/p")
      printf '%-6s %8s %-10s %12s %12s %12s %14s %8s\n' "$round" "$t" "$order" "$step" "$later" "$solves" "$cpu" "$passes"
    done
  done
done
echo "load average after: $(load)"
