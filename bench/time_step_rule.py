#!/usr/bin/python3
"""The bundled examples with the default time step and with a rule of two
Courant numbers, side by side: steps, wall and CPU time of each run, whether
it ran to its end, and how far its maxima lie from the default step's.

    bench/time_step_rule.py [--build DIR] [--work DIR] [--rule FLOW,WAVE ...]

Each example folder is copied to WORK and run there with --maxima and one
gauge (the gauge records every step, which counts them), once with the
default step and once per rule, one run after another so that all see the
same machine. The harbour of the nested example takes the boundary record
that the default run of the coast wrote, so that its runs differ by their
step alone. Prints a Markdown table. A benchmark, not a test."""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tools", "formats"))

from vqformats import gauges as gauge_file  # noqa: E402
from vqformats import grid as grid_file  # noqa: E402

# (name, folder under examples/, extra options)
EXAMPLES = [
    ("beach", "beach", []),
    ("beach with sediment", "beach_sediment", []),
    ("nested: coast", "nested/coast", ["--boundary-out", "51"]),
    ("nested: harbour", "nested/harbour", ["--inflow", "inflow.csv"]),
]

# Cells holding at least this depth at some time count in the comparison of
# the maxima (m).
WET = 0.01


def run(binary, folder, options):
    """Runs the model in folder; returns wall s, CPU s, steps, exit status."""
    shutil.rmtree(os.path.join(folder, "output"), ignore_errors=True)
    os.makedirs(os.path.join(folder, "output"))
    nx, ny = grid_file.read(os.path.join(folder, "bathy.dat"))[1].shape
    with open(os.path.join(folder, "step_gauge.txt"), "w") as f:
        f.write("middle %d %d\n" % (max(nx // 2, 2), max(ny // 2, 2)))
    cmd = [binary, "--maxima", "--gauges", "step_gauge.txt"] + options
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.time()
    res = subprocess.run(cmd, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.time() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    steps = -1
    if res.returncode == 0:
        steps = len(gauge_file.read(os.path.join(folder, "output", "gauges.csv"))[0].time) - 1
    return wall, cpu, steps, res.returncode, res.stderr.strip().splitlines()[-1:] or [""]


def maxima(folder):
    return {k: grid_file.read(os.path.join(folder, "output", "max_%s.mdt" % k))[1] for k in ("depth", "speed")}


def differences(base, other):
    """p99 and largest |difference| of the largest depth (mm) and speed
    (cm/s) over the cells that were wet in either run."""
    wet = (base["depth"] >= WET) | (other["depth"] >= WET)
    out = []
    for key, unit in (("depth", 1000.0), ("speed", 100.0)):
        d = np.abs(other[key][wet].astype(float) - base[key][wet].astype(float)) * unit
        out.append((np.percentile(d, 99) if d.size else 0.0, d.max() if d.size else 0.0))
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(REPO, "build"))
    p.add_argument("--work", default=os.path.join(REPO, "build", "time-step-rule"))
    p.add_argument("--rule", action="append", help="FLOW,WAVE of --courant (default: 0.45,0.6 and 0.45,0.7)")
    args = p.parse_args()
    rules = args.rule or ["0.45,0.6", "0.45,0.7"]
    binary = os.path.join(os.path.abspath(args.build), "vornaquell")
    print("%d cores; load average %s\n" % (os.cpu_count(), " ".join(open("/proc/loadavg").read().split()[:3])))
    print("| Example | step | steps | wall s | CPU s | depth max: p99, largest (mm) | speed max: p99, largest (cm/s) |")
    print("|---|---|---|---|---|---|---|")
    for name, sub, options in EXAMPLES:
        source = os.path.join(REPO, "examples", sub)
        variants = [("default", [])] + [("--courant " + r, ["--courant", r]) for r in rules]
        base = None
        for label, rule in variants:
            folder = os.path.join(args.work, sub.replace("/", "_"), label.replace(" ", "_").replace(",", "_"))
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(source, folder, ignore=shutil.ignore_patterns("output"))
            if sub == "nested/harbour":
                record = os.path.join(args.work, "nested_harbour_inflow.csv")
                if not os.path.exists(record):
                    sys.exit("time_step_rule: the harbour needs the coast's record; run the coast first")
                shutil.copy(record, os.path.join(folder, "inflow.csv"))
            wall, cpu, steps, status, last = run(binary, folder, options + rule)
            if status != 0:
                print("| %s | %s | stopped (status %d: %s) | %.1f | %.1f | | |" % (name, label, status, last[0],
                                                                              wall, cpu))
                continue
            if sub == "nested/coast" and label == "default":
                # the harbour's boundary record, made once from the default coast
                harbour = os.path.join(args.work, "nested_harbour_grid")
                shutil.rmtree(harbour, ignore_errors=True)
                shutil.copytree(os.path.join(REPO, "examples", "nested", "harbour"), harbour,
                                ignore=shutil.ignore_patterns("output"))
                subprocess.run([os.path.join(os.path.abspath(args.build), "tools", "nest", "vornaquell-nest"),
                                os.path.join(folder, "output"), harbour], check=True, stdout=subprocess.DEVNULL)
                shutil.copy(os.path.join(harbour, "inflow.csv"), os.path.join(args.work, "nested_harbour_inflow.csv"))
            m = maxima(folder)
            if base is None:
                base = m
                diff = "–", "–"
            else:
                (dp, dm), (sp, sm) = differences(base, m)
                diff = "%.1f, %.1f" % (dp, dm), "%.1f, %.1f" % (sp, sm)
            print("| %s | %s | %d | %.1f | %.1f | %s | %s |" % (name, label, steps, wall, cpu, diff[0], diff[1]),
                  flush=True)


if __name__ == "__main__":
    main()
