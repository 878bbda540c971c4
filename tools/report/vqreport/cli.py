"""vornaquell-report: a report folder of maps, gauge plots, an animation and
a web page from the NetCDF file of a run."""

import argparse
import os
import sys

import numpy as np

from . import animation, ensemble_report, gauge_plots, hazard, html_page, statistics
from .maps import SCALE_PERCENTILE, MapPainter, scale_top
from vqformats import FormatError

from .run_data import ReportError, load, read_gauge_cells


def parse(argv):
    ap = argparse.ArgumentParser(
        prog="vornaquell-report",
        description="Writes output/report/ of a scenario run with vornaquell --netcdf: maps of the largest depth "
                    "and speed, arrival time, time wet and flood hazard, gauge plots, a frame per snapshot, an "
                    "animation and index.html.")
    ap.add_argument("scenario", nargs="?", default=".",
                    help="the scenario folder (default: the current one), or the output folder of an ensemble "
                         "(holding ensemble.nc): its exceedance and percentile maps and its members")
    ap.add_argument("--output", help="the report folder (default: SCENARIO/output/report)")
    ap.add_argument("--gauges", metavar="FILE",
                    help="the gauge file the model ran with: the gauges are marked on the maps")
    ap.add_argument("--land-use", choices=sorted(hazard.DEBRIS), default="urban",
                    help="land use of the debris factor of the hazard rating (default: urban)")
    ap.add_argument("--hazard-classes", choices=hazard.METHODS, default="uk",
                    help="uk: the four classes of the hazard rating d (v + 0.5) + DF (the default); australian: "
                         "the six classes H1-H6 of depth, speed and their product")
    ap.add_argument("--zone-margin", type=int, default=0, metavar="N",
                    help="widen the greyed boundary zone by N cells on every side (default: 0)")
    ap.add_argument("--no-animation", action="store_true", help="no frames and no animation")
    return ap.parse_args(argv)


def scale_caption(top, largest, where, unit):
    """The caption of a map whose colour scale ends at a high percentile."""
    if largest is None:
        return None
    text = "The colour scale ends at %g %s (at least the %g-th percentile of the cells shown)" % (
        top, unit, SCALE_PERCENTILE)
    if largest > top:
        text += "; the largest value, %.2f %s" % (largest, unit)
        if where is not None:
            text += " in cell (%d, %d), x = %.1f, y = %.1f," % (where.i, where.j, where.x, where.y)
        text += " is drawn in the top colour"
    return text + "."


def build(args):
    if args.zone_margin < 0:
        raise ReportError("--zone-margin %d: must not be negative" % args.zone_margin)
    run = load(args.scenario)
    run.zone_margin = args.zone_margin
    if args.gauges:
        run.gauge_cells = read_gauge_cells(args.gauges, run)
    out = args.output or os.path.join(args.scenario, "output", "report")
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        raise ReportError("%s: cannot create the report folder: %s" % (out, e))
    if not os.access(out, os.W_OK | os.X_OK):
        raise ReportError("%s: the report folder is not writable" % out)
    figs = statistics.compute(run, args.land_use, args.hazard_classes)
    painter = MapPainter(run)
    land_flood = np.where(painter.land & ~painter.zone & (run.max_depth > 0.0), run.max_depth, np.nan)
    depth_top, depth_max = scale_top(land_flood)
    wet = run.max_depth > 0.0
    pictures = []

    def picture(name, title, *a, caption=None, **k):
        painter.field(os.path.join(out, name), title, *a, **k)
        pictures.append((name, title + (". " + caption if caption else "")))

    picture("max_depth.png", "Largest water depth on initially dry land", np.where(wet, run.max_depth, np.nan),
            "largest depth [m]", "viridis_r", 0.0, depth_top, land_only=True,
            caption=scale_caption(depth_top, depth_max, figs.max_land_depth, "m"))
    speed = np.where(wet & ~painter.zone, run.max_speed, np.nan)
    speed_top, speed_max = scale_top(speed)
    picture("max_speed.png", "Largest speed", speed, "largest speed [m/s]", "magma_r", 0.0, speed_top,
            caption=scale_caption(speed_top, speed_max, figs.max_speed, "m/s"))
    picture("arrival_time.png", "Arrival time of the flood", run.arrival, "arrival time [s]", "plasma", 0.0,
            float(run.attrs.get("comp_time", np.nanmax(run.times))))
    if run.time_wet is not None:
        picture("time_wet.png", "Time wet (0.1 m of water or more) on initially dry land",
                np.where(run.time_wet > 0, run.time_wet, np.nan), "time wet [s]", "cividis_r", 0.0,
                float(run.attrs.get("comp_time", np.nanmax(run.times))), land_only=True)
    classes = statistics.hazard_classes(run, args.hazard_classes, args.land_use, wet)
    painter.hazard(os.path.join(out, "hazard.png"), classes, args.hazard_classes, args.land_use)
    pictures.append(("hazard.png", "Flood hazard to people on initially dry land"))
    if run.gauges:
        gauge_plots.plot(os.path.join(out, "gauges.png"), run.gauges)
        pictures.append(("gauges.png", "Gauges: surface (blue) and speed (red); the dashed line marks the arrival"))
    frames, animations = [], []
    if not args.no_animation:
        frames, animations = animation.frames(painter, out, depth_top)
    html_page.write(os.path.join(out, "index.html"), run, figs, pictures, frames, animations, args.land_use,
                    args.hazard_classes)
    return out


def main(argv=None):
    args = parse(sys.argv[1:] if argv is None else argv)
    try:
        if ensemble_report.is_ensemble(args.scenario):      # the output folder of vornaquell-ensemble
            print(ensemble_report.write(args.scenario, args.output))
            return 0
        out = build(args)
    except FormatError as e:  # the report's own refusals and those of the files it reads
        print("vornaquell-report: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:  # a page or picture that cannot be written (a full disk)
        where = e.filename or args.output or args.scenario
        print("vornaquell-report: %s: cannot be written: %s" % (where, e.strerror or e), file=sys.stderr)
        return 1
    print(os.path.join(out, "index.html"))
    return 0
