#!/bin/bash
# Starts a single-node Slurm cluster of its own with scripts/slurm-local
# (munge, slurmctld, slurmd, all in a temporary folder, on 127.0.0.1 and free
# ports), runs an ensemble of 4 members on it, a job for each member and then
# two members to a job, and checks that the aggregate is byte for byte
# the one the same ensemble gives on this machine with --cores. Every daemon
# started is stopped by its pid file at the end, also when the test fails.
#
#   slurm_test.sh WRAPPER PROGRAM EXAMPLES_DIR
set -u
if [ "$(id -u)" != 0 ]; then
  echo "slurm_test: skipped: slurmd must run as root to start jobs" >&2
  exit 77
fi
abs() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
wrapper=$(abs "$1") program=$(abs "$2") examples=$(abs "$3")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vq_slurm.XXXXXX") || exit 1
chmod 700 "$tmp"

# The cluster of one node, started and stopped by the script a user starts
# it with (scripts/slurm-local), in a folder of this test's own
slurm_local=$(cd "$(dirname "$0")/../../scripts" && pwd)/slurm-local
stop() {
  "$slurm_local" stop "$tmp/slurm"
  rm -rf "$tmp"
}
trap stop EXIT
fail() {
  echo "slurm_test: $*" >&2
  for log in munged.log slurmctld.log slurmd.log; do
    [ -f "$tmp/slurm/$log" ] && { echo "--- $log (last lines)" >&2; tail -n 15 "$tmp/slurm/$log" >&2; }
  done
  exit 1
}

"$slurm_local" start "$tmp/slurm" >"$tmp/slurm.env" || fail "the cluster does not start"
. "$tmp/slurm.env"
cpus=$(nproc)

# The ensemble: 4 members over the beach example, each with every parameter
# changed from the base's, a shorter run
cat >"$tmp/study.yaml" <<YAML
base: $examples/beach
members:
  product:
    inflow_factor: [0.6, 1.4]
    offset: [0.0, 0.4]
    roughness_factor: [2.0]
    duration: [80]
YAML
# Snakemake looks at cluster jobs every 10 s, every second where CI=true
export CI=true
t0=$(date +%s)
"$wrapper" "$tmp/study.yaml" --program "$program" --output "$tmp/on_slurm" --slurm --jobs 16 \
  >"$tmp/slurm_run.log" 2>&1 || { cat "$tmp/slurm_run.log" >&2; fail "the ensemble on Slurm failed"; }
t1=$(date +%s)
"$wrapper" "$tmp/study.yaml" --program "$program" --output "$tmp/local" --cores 8 \
  >"$tmp/local_run.log" 2>&1 || { cat "$tmp/local_run.log" >&2; fail "the ensemble on this machine failed"; }
t2=$(date +%s)
jobs=$(ls "$tmp/on_slurm/slurm-logs" | wc -l)
[ "$jobs" -ge 5 ] || fail "expected a Slurm job for each of the 4 members and the aggregate, found $jobs logs"
cmp "$tmp/on_slurm/ensemble.nc" "$tmp/local/ensemble.nc" || fail "the aggregates differ"
ok=$(grep -c ',ok,0,' "$tmp/on_slurm/members.csv")
[ "$ok" = 4 ] || fail "expected 4 members ok on Slurm, members.csv has $ok"
# More members to a job than a node has cores: refused before anything runs
"$wrapper" "$tmp/study.yaml" --program "$program" --output "$tmp/too_many" --slurm --members-per-job $((cpus + 1)) \
  >"$tmp/too_many.log" 2>&1 && fail "a job larger than the node was not refused"
grep -q "the largest node has $cpus" "$tmp/too_many.log" || fail "no message on the job larger than the node: $(cat "$tmp/too_many.log")"
[ ! -e "$tmp/too_many/slurm-logs" ] || [ -z "$(ls "$tmp/too_many/slurm-logs")" ] || fail "a job was submitted"
# Several members to a job (two, or one on a node of one core: a job asking
# for more cores than a node has would wait for ever)
per_job=$((cpus < 2 ? cpus : 2))
t3=$(date +%s)
"$wrapper" "$tmp/study.yaml" --program "$program" --output "$tmp/grouped" --slurm --jobs 16 --members-per-job "$per_job" \
  >"$tmp/grouped_run.log" 2>&1 || { cat "$tmp/grouped_run.log" >&2; fail "the ensemble of grouped members failed"; }
t4=$(date +%s)
grouped=$(ls "$tmp/grouped/slurm-logs" | wc -l)
expected=$(((4 + per_job - 1) / per_job + 1))
[ "$grouped" = "$expected" ] ||
  fail "expected $expected Slurm jobs for 4 members $per_job to a job and the aggregate, found $grouped logs"
cmp "$tmp/grouped/ensemble.nc" "$tmp/local/ensemble.nc" || fail "the aggregate of the grouped members differs"
# One member's job pre-empted once, early in its run (requeued, as a
# pre-emption does, and let start again at once), the other's warned of its
# time limit (the signal --signal=B:USR1 gives the job's shell): the model
# writes a checkpoint and stops, and the job's next run (Slurm's own after
# the requeue, Snakemake's after the warning) goes on from it; the aggregate
# is that of the same members never stopped.
cat >"$tmp/long.yaml" <<YAML
base: $examples/beach
members:
  product:
    inflow_factor: [0.8, 1.2]
    duration: [600]
YAML
t5=$(date +%s)
"$wrapper" "$tmp/long.yaml" --program "$program" --output "$tmp/preempted" --slurm --jobs 4 \
  >"$tmp/preempted_run.log" 2>&1 &
ensemble=$!
for _ in $(seq 1 600); do
  [ "$(ls "$tmp"/preempted/members/*/output/checkpoint.vqstate 2>/dev/null | wc -l)" = 2 ] && break
  sleep 0.2
done
set -- $(squeue -h -t RUNNING -n vq-member -o %i)
[ $# = 2 ] || { wait $ensemble; fail "expected two member jobs running, found: $*"; }
scancel --signal=USR1 --batch "$1" || fail "job $1 could not be warned"
scontrol requeue "$2" || fail "job $2 could not be requeued"
sleep 1
scontrol update JobId="$2" StartTime=now
wait $ensemble || { cat "$tmp/preempted_run.log" >&2; fail "the ensemble with a pre-empted job failed"; }
t6=$(date +%s)
# the requeued job's log keeps its first attempt beside the second
[ "$(grep -c 'Building DAG of jobs' "$tmp/preempted/slurm-logs/$2.log")" -ge 2 ] ||
  fail "the log of the requeued job $2 lost its first attempt: $(cat "$tmp/preempted/slurm-logs/$2.log")"
continued=$(awk -F, 'NR > 1 && $12 != "" {n++} END {print n + 0}' "$tmp/preempted/members.csv")
[ "$continued" = 2 ] || fail "expected both members continued from their checkpoints, members.csv: $(cat "$tmp/preempted/members.csv")"
[ "$(grep -c ',ok,0,' "$tmp/preempted/members.csv")" = 2 ] || fail "a member of the stopped jobs failed"
"$wrapper" "$tmp/long.yaml" --program "$program" --output "$tmp/long_local" --cores 2 \
  >"$tmp/long_local.log" 2>&1 || { cat "$tmp/long_local.log" >&2; fail "the long ensemble on this machine failed"; }
# where two ensembles' results differ: the maps of the aggregate and of each
# member, and how each member ran (for the message of a failure)
differences() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import glob, json, os, sys
import netCDF4, numpy as np
a, b = sys.argv[1:3]
for path in ["ensemble.nc"] + sorted(os.path.relpath(p, a) for p in glob.glob(a + "/members/*/output/vornaquell.nc")):
    with netCDF4.Dataset(os.path.join(a, path)) as x, netCDF4.Dataset(os.path.join(b, path)) as y:
        for v in x.variables:
            same = v in y.variables and np.array_equal(np.ma.filled(x[v][:], np.nan), np.ma.filled(y[v][:], np.nan),
                                                       equal_nan=True)
            if not same:
                print("  %s: %s differs" % (path, v))
for status in sorted(glob.glob(a + "/members/*/status.json")):
    with open(status) as f:
        s = json.load(f)
    print("  %s: continued from %s, exit status %s" % (s["name"], s.get("continued_from_s"), s.get("exit_status")))
PY
}
cmp "$tmp/preempted/ensemble.nc" "$tmp/long_local/ensemble.nc" ||
  fail "the aggregate of the pre-empted ensemble differs:
$(differences "$tmp/preempted" "$tmp/long_local" 2>&1)"
echo "slurm_test: a member's job pre-empted, another warned of its limit, both continued from their checkpoints" \
  "($((t6 - t5)) s), aggregate identical"
echo "slurm_test: 4 members on Slurm ($jobs jobs, $((t1 - t0)) s; $per_job to a job: $grouped jobs, $((t4 - t3)) s)," \
  "aggregate identical to the local run ($((t2 - t1)) s)"
