#!/usr/bin/python3
"""Nesting round trip on examples/nested: the 40 m coast run records its column
51, vornaquell-nest maps it onto the 10 m harbour grid, and the harbour run
must agree with the coast run at the gauges both grids share, within the
tolerances of docs/05-forcing-and-nesting.md (section "Nesting a site in a
regional run").

Usage: nested_test.py VORNAQUELL VORNAQUELL_NEST EXAMPLE_FOLDER
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

# Tolerances, justified in docs/05-forcing-and-nesting.md.
EDGE_RMS = 0.002   # m: the harbour's western column follows the coast column
PEAK = 0.10        # m: largest surface at a shared gauge
RMS = 0.04         # m: root mean square of the difference over the run


def run(args, cwd, expect=0):
    p = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if p.returncode != expect:
        sys.exit("%s exited with %d (expected %d):\n%s%s" % (" ".join(args), p.returncode, expect, p.stdout, p.stderr))
    return p


def gauges(path):
    series = {}
    for row in csv.DictReader(open(path)):
        series.setdefault(row["gauge"], []).append((float(row["time"]), float(row["surface"])))
    return {k: np.array(v) for k, v in series.items()}


def record(path):
    lines = [l for l in open(path).read().splitlines() if l and not l.startswith("#")]
    return np.array([[float(v) for v in l.split(",")] for l in lines[1:]])


def header(path):
    nx, ny, x0, y0, dx = open(path).readline().split()
    return int(nx), int(ny), float(x0), float(y0), float(dx)


def main():
    model, nest, example = (os.path.abspath(a) for a in sys.argv[1:4])
    work = tempfile.mkdtemp(prefix="vq_nested_")
    failures = []
    try:
        for name in ("coast", "harbour"):
            shutil.copytree(os.path.join(example, name), os.path.join(work, name),
                            ignore=shutil.ignore_patterns("*.mdt", "*.csv", "checkwrite.dat"))
        coast, harbour = os.path.join(work, "coast"), os.path.join(work, "harbour")
        run([model, "--boundary-out", "51", "--gauges", "gauges.txt"], coast)
        out = run([nest, "coast/output", "harbour"], work).stdout
        if "0 m from the centre of coarse column 51" not in out:
            failures.append("nest: unexpected summary " + out)

        # The mapping: fine row j takes the coast column at its centre, linearly between row centres.
        rec, mapped = record(os.path.join(coast, "output/boundary.csv")), record(os.path.join(harbour, "inflow.csv"))
        cnx, cny, cx0, cy0, cdx = header(os.path.join(coast, "bathy.dat"))
        fnx, fny, fx0, fy0, fdx = header(os.path.join(harbour, "bathy.dat"))
        if not np.array_equal(mapped[:, 0], rec[:, 0]):
            failures.append("nest: the times differ from the coast record's")
        rows = np.clip((fy0 + (np.arange(fny) + 0.5) * fdx - cy0) / cdx + 0.5, 2.0, cny)
        expect = np.array([np.interp(rows, np.arange(2, cny + 1), r[2:]) for r in rec])
        if np.abs(mapped[:, 1:] - expect).max() > 1e-6:
            failures.append("nest: the mapped surface is not the linear interpolation along the column")
        if not np.array_equal(mapped[:, 1 + 80], rec[:, 26]):   # harbour row 81 has the centre of coast row 26
            failures.append("nest: a row on a coast row's centre does not take its values exactly")

        run([model, "--inflow", "inflow.csv", "--gauges", "gauges.txt"], harbour)
        c, f = gauges(os.path.join(coast, "output/gauges.csv")), gauges(os.path.join(harbour, "output/gauges.csv"))
        for name in c:
            tc, ec = c[name].T
            tf, ef = f[name].T
            diff = np.interp(tc, tf, ef) - ec
            rms, peak = np.sqrt(np.mean(diff ** 2)), ef.max() - ec.max()
            print("%-12s peak coast %.3f m, harbour %.3f m (%+.3f); rms of the difference %.3f m"
                  % (name, ec.max(), ef.max(), peak, rms))
            if name == "edge":
                if rms > EDGE_RMS:
                    failures.append("%s: rms %.4f m > %.3f m" % (name, rms, EDGE_RMS))
            elif abs(peak) > PEAK or rms > RMS:
                failures.append("%s: peak %+.3f m (limit %.2f), rms %.3f m (limit %.2f)" % (name, peak, PEAK, rms, RMS))

        # A fine folder whose options give it an absorbing western edge: the
        # record is written, with a warning that names the file and the remedy;
        # the same file with the edge imposed again is silent.
        options = os.path.join(harbour, "vornaquell.options")
        for lines, warned in ((["--scheme validated"], True),
                              (["--scheme validated", "--inflow-boundary imposed"], False),
                              (["--side-walls"], False)):
            open(options, "w").write("\n".join(lines) + "\n")
            err = run([nest, "coast/output", "harbour"], work).stderr
            said = "vornaquell.options gives the western edge an absorbing inflow" in err
            if said != warned or (warned and "--inflow-boundary imposed" not in err):
                failures.append("nest with options %s said: %r" % (lines, err))
        os.remove(options)

        # Refusals: a fine grid whose western column is not on the coast column,
        # or whose edge reaches beyond it, and a coast run without a record.
        bathy = os.path.join(harbour, "bathy.dat")
        text = open(bathy).read()
        first, rest = text.split("\n", 1)
        for origin, message in (("2050.00 215.00", "does not lie on the coarse column i = 51"),
                                ("2015.00 1000.00", "reaches beyond the coarse column")):
            open(bathy, "w").write("%5d%5d %s %.2f\n" % (fnx, fny, origin, fdx) + rest)
            err = run([nest, "coast/output", "harbour"], work, expect=1).stderr
            if message not in err or "bathy.dat" not in err:
                failures.append("nest accepted origin %s or said: %s" % (origin, err))
        open(bathy, "w").write(text)

        # inflow.csv a link to a file elsewhere: replaced, the file left alone
        elsewhere = os.path.join(work, "elsewhere.csv")
        open(elsewhere, "w").write("mine\n")
        good = open(os.path.join(harbour, "inflow.csv")).read()
        os.remove(os.path.join(harbour, "inflow.csv"))
        os.symlink(elsewhere, os.path.join(harbour, "inflow.csv"))
        run([nest, "coast/output", "harbour"], work)
        if open(elsewhere).read() != "mine\n" or os.path.islink(os.path.join(harbour, "inflow.csv")):
            failures.append("nest wrote through a link at inflow.csv")
        # a full disk (a file-size limit): refused, the previous record whole, no file left beside it
        err = run(["/bin/sh", "-c", "ulimit -f 8 && trap '' XFSZ && exec \"$0\" coast/output harbour", nest], work,
                  expect=1).stderr
        if "inflow.csv: write failed" not in err or open(os.path.join(harbour, "inflow.csv")).read() != good:
            failures.append("nest on a full disk said %r or cut the previous record" % err)
        if any(n.startswith(".inflow") for n in os.listdir(harbour)):
            failures.append("nest on a full disk left its temporary file")
        os.remove(os.path.join(coast, "output/boundary.csv"))
        err = run([nest, "coast/output", "harbour"], work, expect=1).stderr
        if "boundary.csv" not in err:
            failures.append("nest without a record said: " + err)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
