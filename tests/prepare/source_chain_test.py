#!/usr/bin/python3
"""The tool chain of examples/source, shrunken (its --small grids): the fault's
source on a regional and a site grid, the regional run recording the column
that the site's western edge lies on, vornaquell-nest, and the site run driven
by that record, each checked on what it hands on.

Usage: source_chain_test.py BUILD_DIR EXAMPLE_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools/formats"))
import vqformats.grid  # noqa: E402


def grid(path, decimals=3):
    """A grid file as an array [i - 1, j - 1], read as the other tools read it."""
    return vqformats.grid.read(path, decimals=decimals)[1]


def main():
    build, example = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="vq_source_chain_") as tmp:
        for f in ("run", "make_inputs.py", "faults.csv"):
            shutil.copy(os.path.join(example, f), tmp)
        p = subprocess.run([os.path.join(tmp, "run"), "--small", build], cwd=tmp, capture_output=True, text=True,
                           env=dict(os.environ, VQ_PROGRAMS_BUILT="1", OMP_NUM_THREADS="1"))
        if p.returncode != 0:
            sys.exit("examples/source/run --small failed (%d):\n%s%s" % (p.returncode, p.stdout, p.stderr))
        failures = []

        def check(ok, what):
            if not ok:
                failures.append(what)

        # the source: uplift over the fault, subsidence landward of it
        change = grid(os.path.join(tmp, "regional_source", "bed_change.dat"))
        check(change.max() > 1.0 and change.min() < -0.2, "regional bed change from %.2f to %.2f m" %
              (change.min(), change.max()))
        # the record starts from the source's surface along column 36 (in the
        # record's 3 decimals... and the grid file's)
        surface = grid(os.path.join(tmp, "regional_source", "initial_surface.dat"))
        rows = [l for l in open(os.path.join(tmp, "regional", "output", "boundary.csv")).read().splitlines()
                if l and not l.startswith("#")]
        first = np.array([float(v) for v in rows[1].split(",")[1:]])
        check(np.allclose(first, surface[35, :], atol=0.0015),
              "the record's first row is the initial surface of column 36 (largest difference %.4f m)" %
              np.abs(first - surface[35, :]).max())
        check(len(rows) > 50, "a record of %d rows" % (len(rows) - 1))
        # the site: its record from vornaquell-nest, and land flooded
        check(os.path.exists(os.path.join(tmp, "site", "inflow.csv")), "site/inflow.csv written by vornaquell-nest")
        bed = grid(os.path.join(tmp, "site", "depth.mdt"), 2)
        hmax = grid(os.path.join(tmp, "site", "output", "max_depth.mdt"))
        flooded = (bed > 0.0) & (hmax > 0.1)
        check(flooded.sum() > 0, "the wave floods land at the site")
        for name in ("regional", "site"):
            check(os.path.exists(os.path.join(tmp, name, "output", "gis", "max_depth.tif")), name + " exported")
        if failures:
            sys.exit("source chain:\n  " + "\n  ".join(failures))
        print("source chain: bed change %.2f to %.2f m, %d flooded land cells at the site" %
              (change.min(), change.max(), flooded.sum()))


if __name__ == "__main__":
    main()
