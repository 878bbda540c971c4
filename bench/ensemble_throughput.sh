#!/bin/sh
# Throughput of the ensemble workflow on this machine: 64 members of the
# beach example with --cores (all cores by default), against the time of one
# member run alone on one thread. The workflow's overhead is small when
#
#   wall time of the ensemble <= 1.3 x 64 x (one member, one thread) / cores
#
#   bench/ensemble_throughput.sh [BUILD_DIR] [CORES]
# A benchmark, not a test: the machine's load is printed with the figures.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
cores=${2:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/vq_ensemble_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
now() { /usr/bin/python3 -c 'import time; print(time.monotonic())'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "load average before: $(load) on $(nproc) cores"
# one member alone, one thread, as the ensemble runs it: the best of three runs
cp -r "$here/examples/beach" "$work/one"
rm -f "$work/one/output/"*
best=""
for _ in 1 2 3; do
  t0=$(now)
  (cd "$work/one" && OMP_NUM_THREADS=1 "$build/vornaquell" --maxima --netcdf --gauges gauges.txt >/dev/null)
  t=$(/usr/bin/python3 -c "print($(now) - $t0)")
  best=$(/usr/bin/python3 -c "print(min(float(x) for x in '$best $t'.split()))")
done
echo "one member, one thread: $best s (best of 3)"

cat >"$work/study.yaml" <<YAML
base: $here/examples/beach
members:
  product:
    inflow_factor: [0.6, 0.66, 0.72, 0.78, 0.84, 0.9, 0.96, 1.02, 1.08, 1.14, 1.2, 1.26, 1.32, 1.38, 1.44, 1.5]
    offset: [0.0, 0.25, 0.5, 0.75]
YAML
t0=$(now)
"$build/vornaquell-ensemble" "$work/study.yaml" --program "$build/vornaquell" --cores "$cores" >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
wall=$(/usr/bin/python3 -c "print($(now) - $t0)")
echo "load average after: $(load)"
t0=$(now)
/usr/bin/python3 "$here/workflow/vqensemble/cli.py" aggregate "$work/study.yaml" 2>/dev/null
echo "the aggregation alone, again: $(/usr/bin/python3 -c "print(round($(now) - $t0, 2))") s"
# The same member folders run by xargs, no workflow at all: what the machine
# gives for 64 runs side by side, with whole runs on each core.
mkdir "$work/bare"
for d in "$work/study_results/members/"*; do
  cp -r "$d" "$work/bare/"
  rm -rf "$work/bare/${d##*/}/output/"* "$work/bare/${d##*/}/status.json"
done
t0=$(now)
ls -d "$work/bare/"* | xargs -P "$cores" -I{} sh -c \
  "cd {} && OMP_NUM_THREADS=1 '$build/vornaquell' --maxima --netcdf --gauges gauges.txt >/dev/null 2>&1"
bare=$(/usr/bin/python3 -c "print($(now) - $t0)")
/usr/bin/python3 - "$work/study_results/members.csv" "$best" "$wall" "$cores" "$bare" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
one, wall, cores = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
ok = sum(r["status"] == "ok" for r in rows)
mean = sum(float(r["run_time_s"]) for r in rows) / len(rows)
ideal = len(rows) * one / cores
print(f"{len(rows)} members ({ok} ok) on {cores} cores: {wall:.1f} s wall; mean member run {mean:.2f} s side by side")
print(f"ideal 64 x {one:.2f} s / {cores} = {ideal:.1f} s; wall / ideal = {wall / ideal:.2f} (bound 1.3)")
# The members' own run times, side by side, include what other work on the
# machine took from them; the rest of the wall time is the workflow's.
busy = sum(float(r["run_time_s"]) for r in rows) / cores
print(f"members' own time / {cores} cores = {busy:.1f} s; wall / that = {wall / busy:.2f}")
bare = float(sys.argv[5])
print(f"the same runs by xargs -P {cores}, no workflow: {bare:.1f} s = {bare / ideal:.2f} x ideal; "
      f"the workflow adds {wall - bare:.1f} s")
PY
