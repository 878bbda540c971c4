#!/bin/bash
# properties = {properties}
# A member's job on Slurm. The warning the scheduler gives before the job's
# time limit (sbatch --signal=B:USR1@120) comes to this shell alone: it is
# handed on to every process of the job, where only the model acts on it
# (the processes of the workflow ignore it): the model writes a checkpoint
# and stops, and the member's next job goes on from there. The scheduler's
# own stop (SIGTERM at the limit or at a pre-emption) reaches every process
# of the job, the model included, and does the same.
(
  trap '' USR1
  {exec_job}
) &
job=$!
trap 'trap "" USR1; kill -USR1 0' USR1
# wait ends early when the trap runs: wait again until the job has ended
wait "$job"
status=$?
while kill -0 "$job" 2>/dev/null; do
  wait "$job"
  status=$?
done
exit $status
