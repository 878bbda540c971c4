#!/usr/bin/python3
"""Runs the laboratory benchmarks through the model and writes the report.

    validation/validate.py [--data DIR] [--binary PATH] [--work DIR] [--report DIR] [--only NAMES] [--refine 2,4]

Each benchmark is built as a scenario Froude-scaled 1:50, run with the
default scheme and with each boundary option the program offers, and compared
with the measurements in laboratory units."""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vqval import composite_beach, conical_island, labdata, plane_beach, report  # noqa: E402
from vqval.variants import LABORATORY, SHORELINE_VARIANTS  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# (label, model options, forcing): forcing "series" drives the edge by the 27
# values of the control file (one on the peak), "record" by the whole
# incident record (--inflow).
VARIANTS = [
    ("default, 27 values", [], "series"),
    ("default", [], "record"),
    ("absorbing inflow", ["--inflow-boundary", "absorbing"], "record"),
    ("side walls", ["--side-walls"], "record"),
    ("sea friction", ["--sea-friction"], "record"),
    ("all three", LABORATORY, "record"),
    ("validated set", ["--scheme", "validated"], "record"),
    ("parallel lines", ["--line-order", "parallel"], "record"),
    ("all three and parallel lines", LABORATORY + ["--line-order", "parallel"], "record"),
] + [(label, LABORATORY + options, "record") for label, options in SHORELINE_VARIANTS] + [
    ("courant 1", ["--courant", "0.45,1"], "record"),
    ("courant 1.5", ["--courant", "0.45,1.5"], "record"),
    ("validated set and courant 1", ["--scheme", "validated", "--courant", "0.45,1"], "record"),
    ("validated set and courant 0.7", ["--scheme", "validated", "--courant", "0.45,0.7"], "record"),
    ("non-hydrostatic", LABORATORY + ["--non-hydrostatic"], "record"),
    ("validated set and non-hydrostatic", ["--scheme", "validated", "--non-hydrostatic"], "record"),
]

# The run-up benchmarks at their cells, half of them and a quarter of them
# (--refine): the plane beach and composite beach A at 2, 1 and 0.5 cm, the
# island at 5, 2.5 and 1.25 cm laboratory cells.
REFINED = {"plane": 0.02, "composite_A": 0.02, "island": 0.05}


def variant_labels(text, labels):
    """The labels of a comma-separated --variants, a label with a comma of
    its own ("default, 27 values") taken whole."""
    parts = [p.strip() for p in text.split(",")]
    out, k = [], 0
    while k < len(parts):
        for n in range(len(parts) - k, 0, -1):
            if ", ".join(parts[k:k + n]) in labels:
                out.append(", ".join(parts[k:k + n]))
                k += n
                break
        else:
            sys.exit("validate: --variants: no variant '%s' (the variants: %s)" % (parts[k], "; ".join(labels)))
    return out


def set_members(binary, name):
    """The options a --scheme set stands for, as the program's --help lists
    them (its line "NAME: why", then the members in brackets)."""
    lines = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout.splitlines()
    for k, text in enumerate(lines[:-1]):
        if text.strip().startswith(name + ":") and lines[k + 1].strip().startswith("("):
            return lines[k + 1].strip().strip("()").split()
    return []


def shoreline_of(options, validated):
    """The choices of --shoreline a variant's run used ("none" without any)."""
    full = list(options)
    if "--scheme" in full and full[full.index("--scheme") + 1] == "validated":
        full += validated
    return full[full.index("--shoreline") + 1] if "--shoreline" in full else "none"


def supported(binary, options):
    """Whether the program's --help lists every option of a variant, and
    each choice of its --shoreline."""
    text = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    words = [o for o in options if o.startswith("--")]
    if "--shoreline" in options[:-1]:
        words += [c for c in options[options.index("--shoreline") + 1].split(",") if c != "all"]
    return all(w in text for w in words)


def options_text(options, forcing):
    """The options of a variant's runs as the program was given them."""
    given = list(options) + (["--inflow"] if forcing == "record" else [])
    return "`" + " ".join(given) + "`" if given else "none (27 values)"


def flume_kwargs(options):
    """With walls of the model's own along the side edges, a flume needs no
    rows of high land."""
    return {"land_rows": 0} if "--side-walls" in options else {}


def variant_jobs(label, options, args):
    """The scenarios of one variant: key -> (scenario, context)."""
    work = os.path.join(args.work, label.replace(" ", "_").replace(",", ""))
    fk = flume_kwargs(options)
    jobs = {}
    if "plane" in args.only:
        jobs["plane"] = plane_beach.build(os.path.join(work, "plane_beach"), args.data, **fk)
    if "composite" in args.only:
        for case in "ABC":
            jobs["composite_" + case] = composite_beach.build(os.path.join(work, "composite_" + case), case,
                                                              args.data, **fk)
        if "--side-walls" in options or args.flume_widths:
            for rows in (3, 80):
                jobs["flume_%d" % rows] = composite_beach.build(os.path.join(work, "flume_%d" % rows), "A", args.data,
                                                                wet_rows=rows, **fk)
    if "island" in args.only:
        jobs["island"] = conical_island.build(os.path.join(work, "island"), args.data, **fk)
    for k in args.refine:
        for key, dx in REFINED.items():
            if key.split("_")[0] not in args.only:
                continue
            name = "%s_x%d" % (key, k)
            folder = os.path.join(work, name)
            if key == "plane":
                jobs[name] = plane_beach.build(folder, args.data, dx_lab=dx / k, **fk)
            elif key == "composite_A":
                jobs[name] = composite_beach.build(folder, "A", args.data, dx_lab=dx / k, **fk)
            else:
                jobs[name] = conical_island.build(folder, args.data, dx_lab=dx / k, **fk)
    for scen, _ in jobs.values():
        scen.take_options(options)
    return jobs


def evaluate_variant(label, options, forcing, jobs, costs, args):
    """costs: key -> wall and CPU seconds and time steps of the run (None
    for a run not made here)."""
    out = {"label": label, "options": options, "forcing": forcing,
           "wall_seconds": {k: c["wall"] for k, c in costs.items() if c},
           "cost": {k: c for k, c in costs.items() if c}}
    for key in jobs:
        if key == "plane" or key.startswith("plane_x"):
            out[key] = plane_beach.evaluate(*jobs[key], args.data)
        if key.startswith("island_x"):
            out[key] = {"runup": conical_island.evaluate(*jobs[key], args.data)[1]}
        if key.startswith("composite_") or key.startswith("flume_"):
            rows, summary, series = composite_beach.evaluate(*jobs[key])
            out[key] = {"rows": rows, "summary": summary}
            out[key + "_series"] = series
    if "island" in jobs:
        rows, runup, series = conical_island.evaluate(*jobs["island"], args.data)
        out["island"] = {"rows": rows, "runup": runup}
        out["island_series"] = series
    out["contexts"] = {k: v[1] for k, v in jobs.items()}
    return out


def summary_table(results, validated=()):
    head = ["| Figure | " + " | ".join(r["label"] for r in results) + " |", "|---|" + "---|" * len(results),
            "| options | " + " | ".join(options_text(r["options"], r["forcing"]) for r in results) + " |",
            "| shoreline choices (`--shoreline`) | " + " | ".join(shoreline_of(r["options"], validated)
                                                                for r in results) + " |"]

    def line(name, f):
        cells = []
        for r in results:
            try:
                cells.append(f(r))
            except KeyError:
                cells.append("–")
        return "| %s | %s |" % (name, " | ".join(cells))

    def peaks(key):
        def f(r):
            e = [x["peak_error"] for x in r[key]["rows"]]
            return "%+.0f … %+.0f %%" % (100 * min(e), 100 * max(e))
        return f

    def mean_abs_peak(key):
        return lambda r: "%.0f %%" % (100 * sum(abs(x["peak_error"]) for x in r[key]["rows"]) / len(r[key]["rows"]))

    def arrivals(key):
        return lambda r: "%.2f s" % max(abs(x["arrival"]) for x in r[key]["rows"])

    rows = head + [
        line("plane beach R/d (laboratory 0.0757)", lambda r: "%.4f (%.2f)" % (r["plane"]["runup"], r["plane"]["vs_lab"])),
        line("composite A: peaks G5–G10", peaks("composite_A")),
        line("composite A: largest crest-time difference", arrivals("composite_A")),
        line("composite A: wall run-up (2.74 cm)", lambda r: "%.2f cm (%+.0f %%)" % (
            100 * r["composite_A"]["summary"]["runup"], 100 * r["composite_A"]["summary"]["runup_error"])),
        line("composite A: first-cell loss", lambda r: "%.1f %%" % (100 * r["composite_A"]["summary"]["first_cell_loss"])),
        line("composite B: peaks G5–G10", peaks("composite_B")),
        line("composite B: mean absolute peak error", mean_abs_peak("composite_B")),
        line("composite B: wall run-up (45.72 cm)", lambda r: "%.1f cm" % (100 * r["composite_B"]["summary"]["runup"])),
        line("composite B: first-cell loss", lambda r: "%.1f %%" % (100 * r["composite_B"]["summary"]["first_cell_loss"])),
        line("composite C: peaks G5–G10", peaks("composite_C")),
        line("composite C: mean absolute peak error", mean_abs_peak("composite_C")),
        line("composite C: wall run-up (27.43 cm)", lambda r: "%.1f cm" % (100 * r["composite_C"]["summary"]["runup"])),
        line("composite C: first-cell loss", lambda r: "%.1f %%" % (100 * r["composite_C"]["summary"]["first_cell_loss"])),
        line("composite A, 3-row flume: peaks", peaks("flume_3")),
        line("composite A, 80-row flume: peaks", peaks("flume_80")),
        line("island: gauge peaks", peaks("island")),
        line("island: run-up mean error", lambda r: "%+.0f %%" % (100 * r["island"]["runup"]["mean_error"])),
        line("island: run-up mean absolute error", lambda r: "%.0f %%" % (100 * r["island"]["runup"]["mean_abs_error"])),
    ]
    return "\n".join(rows)


def convergence_table(results, factors, validated=()):
    """Run-up at the benchmark's cells and at 1/k of them, and the change
    from each cell size to the next."""
    def figure(r, key):
        if key.startswith("plane"):
            return r[key]["runup"]
        if key.startswith("composite_A"):
            return r[key]["summary"]["runup"] / 0.218
        return 1.0 + r[key]["runup"]["mean_error"]

    names = {"plane": "plane beach R/d", "composite_A": "composite A wall run-up / d",
             "island": "island run-up / measured (mean)"}
    cells = {key: ", ".join("%g" % (100.0 * dx / k) for k in [1] + factors) + " cm" for key, dx in REFINED.items()}
    head = ["| Variant | shoreline choices | Figure | cells (laboratory) | " +
            " | ".join(["1"] + ["1/%d" % k for k in factors]) + " | change from each cell size to the next |",
            "|---|---|---|---|" + "---|" * (len(factors) + 2)]
    rows = []
    for r in results:
        for key in REFINED:
            keys = [key] + ["%s_x%d" % (key, k) for k in factors]
            if key not in r or not any(k in r for k in keys[1:]):
                continue
            # a run on finer cells not made (or not finished) is a gap
            vals = [figure(r, k) if k in r else None for k in keys]
            steps = ", ".join("%+.1f %%" % (100 * (b / a - 1.0)) if a is not None and b is not None else "–"
                              for a, b in zip(vals, vals[1:]))
            rows.append("| %s | %s | %s | %s | %s | %s |" % (r["label"], shoreline_of(r["options"], validated),
                                                             names[key], cells[key],
                                                             " | ".join("%.4f" % v if v is not None else "–"
                                                                        for v in vals), steps))
    return "\n".join(head + rows) if rows else ""


def cost_table(results):
    """Time steps, wall and CPU seconds of each run, and their sums."""
    keys = [k for k in ("plane", "composite_A", "composite_B", "composite_C", "island")
            if any(k in r.get("cost", {}) for r in results)]
    head = ["| Variant | " + " | ".join(keys) + " | all |", "|---|" + "---|" * (len(keys) + 1)]
    rows = []
    for r in results:
        cost = r.get("cost", {})
        if not all(k in cost for k in keys):
            continue
        cells = ["%d steps, %.0f s wall, %.0f s CPU" % (cost[k]["steps"], cost[k]["wall"], cost[k]["cpu"])
                 for k in keys]
        total = ["%d steps, %.0f s wall, %.0f s CPU" % (sum(cost[k]["steps"] for k in keys),
                                                         sum(cost[k]["wall"] for k in keys),
                                                         sum(cost[k]["cpu"] for k in keys))]
        rows.append("| %s | %s |" % (r["label"], " | ".join(cells + total)))
    return "\n".join(head + rows) if rows else ""


def write_report(results, args):
    os.makedirs(args.report, exist_ok=True)
    validated = set_members(args.binary, "validated")
    base = results[0]
    parts = ["# Laboratory validation", "",
             "Written by `scripts/validate` (%s). Set-up: Froude scaling 1:50 (lengths × 50, times × √50); the "
             "western edge on the incident gauge, driven by its whole record (`--inflow`; in the variant "
             "\"default, 27 values\" by the 27 values of the control file, one on the peak); 1 m cells at model scale (0.02 m in the laboratory) for the beaches, 2.5 m (0.05 m) "
             "for the island; side walls of high land; the gauges on the centre line. All values in laboratory "
             "units. Peaks, crest times and RMS are taken over the main wave: the measured crest ± the solitary "
             "wave's time to fall to 1/20 of its height." % time.strftime("%Y-%m-%d"), "",
             "## Summary, default scheme and boundary options", "",
             summary_table(results, validated), ""]
    costs = cost_table(results)
    if costs:
        how = ("Each run's cost as it recorded it when it was made (this report was read from the runs in the "
               "work folder, which may have been made at other times and on other threads)." if args.evaluate_only
               else "Runs %d at a time on %d thread%s each." % (args.jobs, args.threads,
                                                                "" if args.threads == 1 else "s"))
        parts += ["## Cost of each run", "", how, "", costs, ""]
    if args.refine:
        parts += ["## Grid convergence of the run-up", "",
                  "A run-up that moves by more than 10 % when the cells are halved is not yet resolved.", "",
                  convergence_table(results, args.refine, validated), ""]
    for r in results:
        parts += ["## %s%s" % (r["label"], (" (`" + " ".join(r["options"]) + "`)") if r["options"] else ""), ""]
        if "plane" in r:
            parts += [report.plane_section(r["plane"]), ""]
        for case in "ABC":
            if "composite_" + case in r:
                parts += [report.composite_section(case, r["composite_" + case]["rows"],
                                                   r["composite_" + case]["summary"]), ""]
        if "island" in r:
            parts += [report.island_section(r["island"]["rows"], r["island"]["runup"]), ""]
    with open(os.path.join(args.report, "README.md"), "w") as f:
        f.write("\n".join(parts))

    def labelled(key):
        return {r["label"]: (r[key + "_series"]["lab_time"], r[key + "_series"]["lab_eta"]) for r in results
                if key + "_series" in r}

    for case in "ABC":
        key = "composite_" + case
        if key not in base:
            continue
        ctx = base["contexts"][key]
        t0 = ctx["t_start"]
        report.figure_gauges(os.path.join(args.report, "composite_beach_%s.png" % case),
                             "Composite beach, case %s" % case, ctx["t"], ctx["records"], labelled(key),
                             ["G4", "G5", "G6", "G7", "G8", "G9", "G10"],
                             (t0, t0 + base[key + "_series"]["lab_time"]["G5"][-1] - t0))
    if "island" in base:
        ctx = base["contexts"]["island"]
        t0 = ctx["t_start"]
        series = labelled("island")
        meas = dict(ctx["records"])
        meas["incident"] = ctx["incident"]
        report.figure_gauges(os.path.join(args.report, "conical_island_gauges.png"), "Conical island, case A",
                             ctx["t"], meas, series, ["incident", "g6", "g9", "g16", "g22"],
                             (t0, base["island_series"]["lab_time"]["g6"][-1]))
        report.figure_island_runup(os.path.join(args.report, "conical_island_runup.png"),
                                   {r["label"]: r["island"]["runup"] for r in results if "island" in r})
    figures = {r["label"]: {k: v for k, v in r.items() if not k.endswith("_series") and k != "contexts"}
               for r in results}
    with open(os.path.join(args.report, "results.json"), "w") as f:
        json.dump(figures, f, indent=1, default=lambda v: v.tolist() if hasattr(v, "tolist") else float(v))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--data", default=labdata.default_data_dir(), help="the laboratory data folder")
    p.add_argument("--binary", default=os.path.join(REPO, "build", "vornaquell"))
    p.add_argument("--work", default=os.path.join(REPO, "build", "validation-runs"))
    p.add_argument("--report", default=os.path.join(HERE, "report"))
    p.add_argument("--only", default="plane,composite,island", help="benchmarks to run (comma-separated)")
    p.add_argument("--variants", default=None, help="labels of the variants to run (comma-separated)")
    p.add_argument("--flume-widths", action="store_true", help="also run case A in a 3-row and an 80-row flume")
    p.add_argument("--refine", default="", help="also run the run-up benchmarks on cells 1/k of theirs, for each "
                   "k of this comma-separated list (2,4: the grid-convergence study; the island at 1/4 takes hours)")
    p.add_argument("--evaluate-only", action="store_true",
                   help="compare and report the runs already in --work, without running the model")
    p.add_argument("--jobs", type=int, default=6, help="scenarios run at once")
    p.add_argument("--threads", type=int, default=2, help="threads of each run")
    args = p.parse_args()
    args.only = args.only.split(",")
    args.refine = [int(k) for k in args.refine.split(",") if k]
    args.binary = os.path.abspath(args.binary)
    if not os.path.isdir(args.data):
        sys.exit("validate: the laboratory data folder %s does not exist (--data DIR or VQ_VALIDATION_DATA)" % args.data)
    if not os.access(args.binary, os.X_OK):
        sys.exit("validate: no model program at %s (--binary PATH)" % args.binary)
    wanted = variant_labels(args.variants, [v[0] for v in VARIANTS]) if args.variants else None
    t0 = time.time()
    chosen = []
    for label, options, forcing in VARIANTS:
        if wanted is not None and label not in wanted:
            continue
        if not supported(args.binary, options + (["--inflow"] if forcing == "record" else [])):
            print("validate: %s: the program has no %s; skipped" % (label, " ".join(options)))
            continue
        chosen.append((label, options, forcing, variant_jobs(label, options, args)))
    # every scenario of every variant in one queue, the longest first
    queue = [(label, options, forcing, key, job) for label, options, forcing, jobs in chosen
             for key, job in jobs.items()]
    queue.sort(key=lambda q: -q[4][0].bed.size * q[4][0].comp_time / q[4][0].dx)

    def go(item):
        label, options, forcing, key, (scen, _) = item
        if args.evaluate_only:
            return (label, key), scen.recorded_cost()
        scen.write()
        scen.run(args.binary, options, threads=args.threads, forcing=forcing)
        print("validate: %-20s %-12s %4.0f s wall, %4.0f s CPU, %6d steps" % (
            label, key, scen.cost["wall"], scen.cost["cpu"], scen.cost["steps"]), flush=True)
        return (label, key), scen.cost

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        costs = dict(pool.map(go, queue))
    if args.evaluate_only:
        # only the runs already made: a study adds its refined runs to --work
        # in parts, the island at a quarter of its cells on its own
        chosen = [(label, options, forcing, {k: j for k, j in jobs.items() if j[0].has_run()})
                  for label, options, forcing, jobs in chosen]
    results = [evaluate_variant(label, options, forcing, jobs, {k: costs[(label, k)] for k in jobs}, args)
               for label, options, forcing, jobs in chosen]
    write_report(results, args)
    print("validate: report in %s (%.0f s)" % (args.report, time.time() - t0))


if __name__ == "__main__":
    main()
