#!/usr/bin/python3
"""Smoke version of the validation: the composite beach, case A, on a coarse
grid (0.04 m laboratory cells, 2 m at model scale, a flume 6 cells wide),
driven by the incident record kept in fixtures/, against the measured peak at
gauge G5.

    smoke.py --binary PATH --work DIR

On the full grid of the validation the default scheme computes the G5 peak
15 % low with the 27 values of the control file; on this grid, driven by the
whole record of G4 (--inflow), 14 % low; with the laboratory options and
the shoreline treatment (--shoreline all) it is run again. The check fails when the computed peak
is more than TOLERANCE from the measured one, or its crest more than
CREST_TOLERANCE away: a change that breaks the wave's propagation (speed,
amplitude, mass) does both."""
import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vqval import composite_beach  # noqa: E402

TOLERANCE = 0.25        # relative error of the G5 peak
CREST_TOLERANCE = 0.3   # s (laboratory) between computed and measured crests
# the default scheme, and the laboratory options with the shoreline treatment
VARIANTS = [("default", []),
            ("shoreline", ["--inflow-boundary", "absorbing", "--side-walls", "--sea-friction", "--shoreline", "all"])]
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "composite_beach_a.txt")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--binary", required=True)
    p.add_argument("--work", required=True)
    args = p.parse_args()
    args.binary = os.path.abspath(args.binary)
    a = np.loadtxt(FIXTURE)
    records = (a[:, 0], {"G4": a[:, 1], "G5": a[:, 2]})
    ok = True
    for name, options in VARIANTS:
        scen, ctx = composite_beach.build(os.path.join(args.work, "composite_A_coarse_" + name), "A", dx_lab=0.04,
                                          wet_rows=6, records=records,
                                          land_rows=0 if "--side-walls" in options else 3)
        scen.gauges = {k: v for k, v in scen.gauges.items() if k in ("G4", "G4in", "G5", "wall")}
        scen.write()
        scen.run(args.binary, options, threads=1)
        rows, summary, _ = composite_beach.evaluate(scen, ctx)
        g5 = rows[0]
        print("%s: G5 peak: measured %.2f cm, computed %.2f cm (%+.1f %%), crest %+.2f s; wall run-up %.2f cm"
              % (name, 100 * g5["measured"], 100 * g5["computed"], 100 * g5["peak_error"], g5["arrival"],
                 100 * summary["runup"]))
        if abs(g5["peak_error"]) > TOLERANCE or abs(g5["arrival"]) > CREST_TOLERANCE:
            print("FAIL: %s: the G5 peak must lie within %.0f %% of the measured one and its crest within %.1f s"
                  % (name, 100 * TOLERANCE, CREST_TOLERANCE))
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
