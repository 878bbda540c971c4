#!/usr/bin/python3
"""State of a Slurm job for Snakemake (success, running or failure), from
scontrol, which answers without job accounting."""

import re
import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED", "RESIZING", "STAGE_OUT",
           "SIGNALING", "REQUEUE_HOLD", "REQUEUE_FED", "RESV_DEL_HOLD", "STOPPED"}


def main():
    job = sys.argv[1].split(";")[0].strip()
    for _ in range(3):
        r = subprocess.run(["scontrol", "show", "job", "-o", job], capture_output=True, text=True)
        m = re.search(r"JobState=(\w+)", r.stdout)
        if m:
            state = m.group(1)
            print("success" if state == "COMPLETED" else "running" if state in RUNNING else "failed")
            return
        if "Invalid job id" in r.stderr:
            break
    # The controller forgets a job some minutes after its end (MinJobAge);
    # without accounting there is nothing else to ask.
    print(f"status.py: job {job}: {r.stderr.strip() or 'no state'}", file=sys.stderr)
    print("failed")


main()
