#!/usr/bin/python3
"""The parallel line order against the default on whole runs: each scenario
folder is copied twice and run with --maxima, once in each order, and the
largest depth and speed maps are compared cell by cell (the cells wet in
either run): the 99th percentile and the largest difference, in mm and cm/s,
and the snapshots that came out byte for byte the same.

    bench/line_order_accuracy.py BINARY FOLDER... [--threads N] [-- OPTIONS]

OPTIONS go to both runs (the scheme choices of a scenario, say). A
benchmark, not a test: the full-size scenario takes minutes.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np


def read_grid(path):
    """Values of a grid file as written by the model, one array per file."""
    with open(path) as f:
        lines = f.read().splitlines()
    nx, ny = int(lines[0][0:5]), int(lines[0][5:10])
    per = (ny + 9) // 10
    vals = np.zeros((nx, ny))
    for i in range(nx):
        row = "".join(l.ljust(80) for l in lines[1 + i * per: 1 + (i + 1) * per])
        for j in range(ny):
            s = row[8 * j:8 * j + 8].strip()
            vals[i, j] = float(s) if s and s != "********" else np.nan
    return vals


def run(binary, folder, options, threads):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    out = os.path.join(folder, "output")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    t0 = time.monotonic()
    subprocess.run([binary, "--maxima"] + options, cwd=folder, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return time.monotonic() - t0


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    threads = os.cpu_count()
    if "--threads" in args:
        k = args.index("--threads")
        threads = int(args[k + 1])
        del args[k:k + 2]
    binary = os.path.abspath(args[0])
    print("| scenario | cells | wall, default / parallel (s) | snapshots identical | depth p99, max (mm) "
          "| speed p99, max (cm/s) |")
    print("|---|---|---|---|---|---|")
    for source in args[1:]:
        work = tempfile.mkdtemp(prefix="vq_order_")
        try:
            runs = {}
            for order in ("sequential", "parallel"):
                folder = os.path.join(work, order)
                shutil.copytree(source, folder, ignore=shutil.ignore_patterns("output"))
                wall = run(binary, folder, extra + ["--line-order", order], threads)
                runs[order] = (folder, wall)
            a, b = (os.path.join(runs[o][0], "output") for o in ("sequential", "parallel"))
            snaps = sorted(f for f in os.listdir(a) if f.endswith(".mdt") and not f.startswith(("max_", "arrival", "time_wet")))
            same = sum(open(os.path.join(a, f), "rb").read() == open(os.path.join(b, f), "rb").read() for f in snaps)
            stats = []
            for name, scale in (("max_depth.mdt", 1000.0), ("max_speed.mdt", 100.0)):
                da, db = read_grid(os.path.join(a, name)), read_grid(os.path.join(b, name))
                wet = (np.nan_to_num(da) > 0) | (np.nan_to_num(db) > 0)
                diff = np.abs(np.nan_to_num(da - db))[wet] * scale
                stats.append("%.1f, %.1f" % (np.percentile(diff, 99), diff.max()) if diff.size else "-")
            print("| %s | %d | %.1f / %.1f | %d of %d | %s | %s |" % (
                os.path.basename(os.path.normpath(source)), da.size, runs["sequential"][1], runs["parallel"][1],
                same, len(snaps), stats[0], stats[1]), flush=True)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
