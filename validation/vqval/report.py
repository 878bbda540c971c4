"""Tables and figures of the validation report."""
import os

import numpy as np


def pct(v):
    return "%+.1f %%" % (100.0 * v)


def gauge_table(rows):
    out = ["| Gauge | measured peak (cm) | computed peak (cm) | error in peak | crest time, computed − measured (s) "
           "| normalised RMS | steepest rise of the front, computed / measured |", "|---|---|---|---|---|---|---|"]
    for r in rows:
        out.append("| %s | %.2f | %.2f | %s | %+.2f | %.2f | %.2f |" % (
            r["gauge"], 100 * r["measured"], 100 * r["computed"], pct(r["peak_error"]), r["arrival"], r["nrms"],
            r["steepness"]))
    return "\n".join(out)


def composite_section(case, rows, summary):
    lines = ["### Composite beach, case %s" % case, "", gauge_table(rows), "",
             "Run-up at the wall: measured %.2f cm, computed %.2f cm (%s). First interior cell: peak %s below the "
             "surface imposed on the edge." % (100 * summary["runup_measured"], 100 * summary["runup"],
                                                pct(summary["runup_error"]), "%.1f %%" % (100 * summary["first_cell_loss"]))]
    return "\n".join(lines)


def island_section(rows, runup):
    lines = ["### Conical island, case A", "", gauge_table(rows), "",
             "Run-up around the island (cm; 0° towards g16, 90° the lee, 270° facing the wave):", "",
             "| angle | " + " | ".join("%.1f" % a for a in runup["angles"]) + " |",
             "|---|" + "---|" * len(runup["angles"]),
             "| measured | " + " | ".join("%.2f" % (100 * m) for m in runup["measured"]) + " |",
             "| computed | " + " | ".join("%.2f" % (100 * c) for c in runup["computed"]) + " |", "",
             "Mean error of the run-up %s, mean absolute error %s." % (pct(runup["mean_error"]),
                                                                       "%.1f %%" % (100 * runup["mean_abs_error"]))]
    return "\n".join(lines)


def plane_section(res):
    return "\n".join([
        "### Plane beach 1:19.85, H/d = 0.0185", "",
        "| | R/d | computed / this |", "|---|---|---|",
        "| computed | %.4f | |" % res["runup"],
        "| laboratory (mean of %d runs at H/d 0.018–0.019) | %.4f | %.3f |" % (res["lab_n"], res["lab_mean"], res["vs_lab"]),
        "| run-up law 2.831 √(cot β) (H/d)^1.25 | %.4f | %.3f |" % (res["law"], res["vs_law"])])


def figure_gauges(path, title, t_meas, meas, series, names, t_range):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(len(names), 1, figsize=(8, 1.6 * len(names) + 0.8), sharex=True)
    for ax, name in zip(np.atleast_1d(axes), names):
        ax.plot(t_meas, 100 * meas[name], "k-", lw=1, label="measured")
        for label, (lt, le) in series.items():
            ax.plot(lt[name], 100 * le[name], lw=1, label=label)
        ax.set_ylabel("%s (cm)" % name)
        ax.set_xlim(*t_range)
        ax.grid(alpha=0.3)
    np.atleast_1d(axes)[0].legend(loc="upper right", fontsize=7)
    np.atleast_1d(axes)[0].set_title(title)
    np.atleast_1d(axes)[-1].set_xlabel("time (s, laboratory)")
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def figure_island_runup(path, runups):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 3.5))
    first = next(iter(runups.values()))
    ax.plot(first["angles"], 100 * first["measured"], "ko-", label="measured")
    for label, r in runups.items():
        ax.plot(r["angles"], 100 * r["computed"], "s-", ms=3, label=label)
    ax.set_xlabel("angle around the island (°; 0 towards g16, 90 lee, 270 facing the wave)")
    ax.set_ylabel("run-up (cm)")
    ax.grid(alpha=0.3)
    ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)
