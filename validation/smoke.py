#!/usr/bin/python3
"""Smoke version of the validation, on coarse grids, for the default scheme
and for the treatments of the moving shoreline named in SMOKE_SHORELINES
(each with the laboratory options):

- the composite beach, case A (0.04 m laboratory cells, 2 m at model scale,
  a flume 6 cells wide), driven by the incident record kept in fixtures/,
  against the measured peak at gauge G5 and its crest time;
- the plane beach 1:19.85 (0.04 m laboratory cells, a flume 4 cells wide),
  driven by the analytic solitary wave, against the laboratory run-up.

    smoke.py --binary PATH --work DIR

On the full grid of the validation the default scheme computes the G5 peak
15 % low with the 27 values of the control file; on this grid, driven by the
whole record of G4 (--inflow), 14 % low. A change that breaks the wave's
propagation (speed, amplitude, mass) moves the peak and the crest; one that
breaks the flooding of dry land (a front that stalls or runs away) moves the
plane beach's run-up, which on these cells lies 4 to 7 % below the
laboratory's for every variant here."""
import argparse
import concurrent.futures
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vqval import composite_beach, plane_beach  # noqa: E402
from vqval.scenario import SCALE, runup_surface  # noqa: E402
from vqval.variants import shoreline_variant  # noqa: E402

TOLERANCE = 0.25        # relative error of the G5 peak
CREST_TOLERANCE = 0.3   # s (laboratory) between computed and measured crests
RUNUP_TOLERANCE = 0.12  # relative error of the plane beach's run-up
PLANE_LAB_RUNUP = 0.0757  # R/d, mean of the laboratory runs at H/d 0.018-0.019
SMOKE_DX = 0.04         # m, laboratory cells of both benchmarks here

# the treatments of the shoreline run here, labels of vqval.variants
SMOKE_SHORELINES = ["shoreline", "head front"]
VARIANTS = [("default", [])] + [(label, shoreline_variant(label)) for label in SMOKE_SHORELINES]
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "composite_beach_a.txt")


def land_rows(options):
    return 0 if "--side-walls" in options else 3


def composite_check(name, options, args, records):
    scen, ctx = composite_beach.build(os.path.join(args.work, "composite_A_coarse_" + name.replace(" ", "_")), "A",
                                      dx_lab=SMOKE_DX, wet_rows=6, records=records, land_rows=land_rows(options))
    scen.gauges = {k: v for k, v in scen.gauges.items() if k in ("G4", "G4in", "G5", "wall")}
    scen.write()
    scen.run(args.binary, options, threads=1)
    rows, summary, _ = composite_beach.evaluate(scen, ctx)
    g5 = rows[0]
    line = ("%s: composite A: G5 peak: measured %.2f cm, computed %.2f cm (%+.1f %%), crest %+.2f s; "
            "wall run-up %.2f cm" % (name, 100 * g5["measured"], 100 * g5["computed"], 100 * g5["peak_error"],
                                     g5["arrival"], 100 * summary["runup"]))
    if abs(g5["peak_error"]) > TOLERANCE or abs(g5["arrival"]) > CREST_TOLERANCE:
        return line, ("FAIL: %s: the G5 peak must lie within %.0f %% of the measured one and its crest within %.1f s"
                      % (name, 100 * TOLERANCE, CREST_TOLERANCE))
    return line, None


def plane_check(name, options, args):
    scen, ctx = plane_beach.build(os.path.join(args.work, "plane_beach_coarse_" + name.replace(" ", "_")), None,
                                  dx_lab=SMOKE_DX, wet_rows=4, land_rows=land_rows(options))
    scen.write()
    scen.run(args.binary, options, threads=1)
    runup = float(np.nanmax(runup_surface(scen)[:, ctx["centre"] - 1])) / SCALE / ctx["depth"]
    error = runup / PLANE_LAB_RUNUP - 1.0
    line = "%s: plane beach: R/d %.4f, laboratory %.4f (%+.1f %%)" % (name, runup, PLANE_LAB_RUNUP, 100 * error)
    if not abs(error) <= RUNUP_TOLERANCE:
        return line, "FAIL: %s: the plane beach's run-up must lie within %.0f %% of the laboratory's" % (
            name, 100 * RUNUP_TOLERANCE)
    return line, None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--binary", required=True)
    p.add_argument("--work", required=True)
    args = p.parse_args()
    args.binary = os.path.abspath(args.binary)
    a = np.loadtxt(FIXTURE)
    records = (a[:, 0], {"G4": a[:, 1], "G5": a[:, 2]})
    checks = [(composite_check, (name, options, args, records)) for name, options in VARIANTS]
    checks += [(plane_check, (name, options, args)) for name, options in VARIANTS]
    # one thread each, two at a time: the suite runs beside other tests
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        outcomes = list(pool.map(lambda c: c[0](*c[1]), checks))
    failures = [fail for _, fail in outcomes if fail]
    for line, fail in outcomes:
        print(line)
    for fail in failures:
        print(fail)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
