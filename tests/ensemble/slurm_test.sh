#!/bin/bash
# Starts a single-node Slurm cluster of its own (munge, slurmctld, slurmd,
# all in a temporary folder, on 127.0.0.1 and free ports), runs an ensemble
# of 8 members on it, a job for each member and then several members to a job,
# and checks that the aggregate is byte for byte the one the same ensemble
# gives on this machine with --cores. Every daemon started
# here is stopped by its pid file at the end, also when the test fails.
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

stop() {
  # slurmd first, then the controller, then munge; each by its own pid file
  for d in slurmd slurmctld munged; do
    if [ -s "$tmp/$d.pid" ]; then
      pid=$(cat "$tmp/$d.pid")
      kill "$pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null
    fi
  done
  rm -rf "$tmp"
}
trap stop EXIT
fail() {
  echo "slurm_test: $*" >&2
  for log in munged.log slurmctld.log slurmd.log; do
    [ -f "$tmp/$log" ] && { echo "--- $log (last lines)" >&2; tail -n 15 "$tmp/$log" >&2; }
  done
  exit 1
}

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# munge: a key of its own and its own socket
mungekey --create --keyfile="$tmp/munge.key" >/dev/null 2>&1 || fail "mungekey cannot create a key"
chmod 600 "$tmp/munge.key"
munged --socket="$tmp/munge.socket" --key-file="$tmp/munge.key" --log-file="$tmp/munged.log" \
  --pid-file="$tmp/munged.pid" --seed-file="$tmp/munged.seed" --force || fail "munged does not start"
for _ in $(seq 50); do [ -S "$tmp/munge.socket" ] && break; sleep 0.1; done

cpus=$(nproc)
mem=$(awk '/MemTotal/ {print int($2 / 1024 * 0.8)}' /proc/meminfo)
ctld_port=$(free_port) slurmd_port=$(free_port)
mkdir -p "$tmp/state" "$tmp/spool"
cat >"$tmp/slurm.conf" <<CONF
ClusterName=vqtest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$tmp/munge.socket
CredType=cred/munge
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SchedulerType=sched/builtin
MpiDefault=none
ReturnToService=2
MinJobAge=3600
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=vqnode NodeHostname=$(hostname) NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=vq Nodes=vqnode Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf
slurmctld -f "$tmp/slurm.conf" || fail "slurmctld does not start"
slurmd -f "$tmp/slurm.conf" -N vqnode || fail "slurmd does not start"
up=0
for _ in $(seq 100); do
  if sinfo -h -N -o %t 2>/dev/null | grep -Eq '^(idle|mix|alloc)'; then up=1; break; fi
  sleep 0.2
done
[ $up = 1 ] || fail "the node does not come up: $(sinfo -N 2>&1)"

# The ensemble: 8 members over the beach example, a shorter run
cat >"$tmp/study.yaml" <<YAML
base: $examples/beach
members:
  product:
    inflow_factor: [0.6, 1.4]
    offset: [0.0, 0.4]
    roughness_factor: [1.0, 2.0]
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
[ "$jobs" -ge 9 ] || fail "expected a Slurm job for each of the 8 members and the aggregate, found $jobs logs"
cmp "$tmp/on_slurm/ensemble.nc" "$tmp/local/ensemble.nc" || fail "the aggregates differ"
ok=$(grep -c ',ok,0,' "$tmp/on_slurm/members.csv")
[ "$ok" = 8 ] || fail "expected 8 members ok on Slurm, members.csv has $ok"
# More members to a job than a node has cores: refused before anything runs
"$wrapper" "$tmp/study.yaml" --program "$program" --output "$tmp/too_many" --slurm --members-per-job $((cpus + 1)) \
  >"$tmp/too_many.log" 2>&1 && fail "a job larger than the node was not refused"
grep -q "the largest node has $cpus" "$tmp/too_many.log" || fail "no message on the job larger than the node: $(cat "$tmp/too_many.log")"
[ ! -e "$tmp/too_many/slurm-logs" ] || [ -z "$(ls "$tmp/too_many/slurm-logs")" ] || fail "a job was submitted"
# Several members to a job (four, or as many as the node has cores: a job
# asking for more cores than a node has would wait for ever)
per_job=$((cpus < 4 ? cpus : 4))
t3=$(date +%s)
"$wrapper" "$tmp/study.yaml" --program "$program" --output "$tmp/grouped" --slurm --jobs 16 --members-per-job "$per_job" \
  >"$tmp/grouped_run.log" 2>&1 || { cat "$tmp/grouped_run.log" >&2; fail "the ensemble of grouped members failed"; }
t4=$(date +%s)
grouped=$(ls "$tmp/grouped/slurm-logs" | wc -l)
expected=$(((8 + per_job - 1) / per_job + 1))
[ "$grouped" = "$expected" ] ||
  fail "expected $expected Slurm jobs for 8 members $per_job to a job and the aggregate, found $grouped logs"
cmp "$tmp/grouped/ensemble.nc" "$tmp/local/ensemble.nc" || fail "the aggregate of the grouped members differs"
echo "slurm_test: 8 members on Slurm ($jobs jobs, $((t1 - t0)) s; $per_job to a job: $grouped jobs, $((t4 - t3)) s)," \
  "aggregate identical to the local run ($((t2 - t1)) s)"
