"""index.html: the pictures, the run and its control values, and the figures."""

import html
import os

import numpy as np

from .boundary_zone import describe as describe_zone

CONTROL_VALUES = [
    ("dtmax", "largest time step", "s"), ("comp_time", "simulated duration", "s"),
    ("dtout", "interval of progress lines and snapshots", "s"),
    ("bfac1", "inflow factor at j = 1", ""), ("bfacn", "inflow factor at j = ny", ""),
    ("nts", "number of inflow values", ""), ("ts", "inflow surface series", "m"),
    ("depfile", "bathymetry file", ""), ("isign", "0: elevations, else depths", ""),
    ("irgh", "0: uniform roughness", ""), ("rgh0", "uniform roughness (n²)", "s²/m^(2/3)"),
    ("rghfile", "roughness file", ""), ("iocc", "0: uniform occupancy", ""),
    ("occ0", "uniform occupancy", "%"), ("occfile", "occupancy file", ""),
    ("sedsw", "sediment switch", ""), ("maskfile", "non-erodible mask file", ""),
    ("Ksedc", "0: uniform bed-load coefficient and grain size", ""), ("m_s", "bed-load coefficient", ""),
    ("msfile", "bed-load coefficient file", ""), ("dmean", "grain diameter", "m"),
    ("d50file", "grain-size file", ""), ("porosity", "porosity", ""), ("density", "relative density", ""),
]

STYLE = """body{font-family:sans-serif;max-width:1060px;margin:1em auto;padding:0 1em;color:#222}
table{border-collapse:collapse;margin:.5em 0 1em}td,th{border:1px solid #ccc;padding:3px 8px;text-align:left}
th{background:#eee}td.n{text-align:right}img{max-width:100%;border:1px solid #ddd}
.note{background:#fff8dc;border-left:4px solid #e0b000;padding:.4em .8em;margin:.6em 0}
.description{font-size:110%;border-left:4px solid #4a7ab0;padding:.2em .8em;margin:.6em 0}"""


def esc(v):
    return html.escape(str(v))


def number(v, fmt="%.2f"):
    return "–" if v is None or (isinstance(v, float) and not np.isfinite(v)) else fmt % v


def value_text(v):
    if isinstance(v, (list, tuple, np.ndarray)):
        return " ".join("%g" % x for x in np.ravel(v))
    if isinstance(v, (float, np.floating)):
        return "%g" % v
    return str(v)


def table(head, rows, numeric=()):
    out = ["<table><tr>" + "".join("<th>%s</th>" % esc(h) for h in head) + "</tr>"]
    for r in rows:
        out.append("<tr>" + "".join('<td%s>%s</td>' % (' class="n"' if k in numeric else "", esc(c))
                                    for k, c in enumerate(r)) + "</tr>")
    out.append("</table>")
    return "\n".join(out)


def where_text(w, unit, fmt="%.2f"):
    if w is None:
        return ["–", "–"]
    return [(fmt % w.value) + " " + unit, "cell (%d, %d), x = %.1f, y = %.1f" % (w.i, w.j, w.x, w.y)]


def description_html(text):
    """The scenario's description as the study wrote it: escaped, its blank
    lines kept as paragraph breaks and its line breaks as breaks."""
    paragraphs = [q.strip() for q in text.replace("\r\n", "\n").split("\n\n") if q.strip()]
    return "".join('<p class="description">%s</p>' % "<br>".join(esc(line) for line in q.split("\n"))
                   for q in paragraphs)


def datum_text(run):
    """What the heights of the report stand on."""
    text = ("Heights (ground, surface, run-up) are in metres above the still-water level of the run, 0 m; "
            "depths are of water above the ground.")
    options = run.georef.raw.get("options", {}) if run.georef is not None else {}
    if isinstance(options, dict):
        offset = options.get("--vertical-offset", options.get("vertical-offset"))
        dem = options.get("--dem", options.get("dem"))
        if offset is not None:
            text += " The still water stands %s m above the datum of the elevation model%s." % (
                offset, " %s" % dem if dem else "")
        elif dem:
            text += " The still water is the datum of the elevation model %s." % dem
    return text


def scenario_rows(run):
    """What a prepared scenario was made of, from its georef.json: the
    program, the data it read and the options it was given."""
    if run.georef is None:
        return []
    g = run.georef.raw
    rows = []
    if g.get("program"):
        rows.append(["prepared by", str(g["program"])])
    if not run.georef.geographic:
        rows.append(["the sea", "on the %s side of the site (the model's inflow edge, i = 1); the grid turned by %d°"
                     % (run.georef.compass("west"), run.georef.turn_degrees)])
    for k in g.get("inputs", []) if isinstance(g.get("inputs"), list) else []:
        if isinstance(k, dict) and k.get("file"):
            rows.append(["input: %s" % k.get("role", ""), str(k["file"])])
    options = g.get("options")
    if isinstance(options, dict) and options:
        rows.append(["options of the preparation", " ".join("--%s %s" % (k, v) for k, v in options.items())])
    return rows


def forcing_and_options(a, georef=None):
    """Rows naming what drove the run, from the attributes the run wrote: the
    boundary record in place of record 3, and the options in effect (written
    by a run that read an options file or was given --scheme)."""
    if a.get("inflow_file"):
        forcing = ("the whole boundary record %s (--inflow), in place of the series of record 3"
                   % a["inflow_file"])
    else:
        nts = int(a.get("nts", 0))
        every = float(a.get("comp_time", np.nan)) / (nts - 1) if nts > 1 else np.nan
        forcing = "the series of record 3 of the control file: %d values every %g s" % (nts, every)
    if "options" in a:
        options = a["options"] or "none"
        if a.get("options_file"):
            options += " (from %s and the command line)" % a["options_file"]
        if a.get("scheme_set"):
            options += "; --scheme %s" % a["scheme_set"] + (
                " sets the choices it names" if a["scheme_set"] != "default" else " sets none")
    else:
        options = ("not recorded: the run read no options file and was given no --scheme (the default scheme, "
                   "unless its command line chose --inflow-boundary, --side-walls or --sea-friction)")
    edge = ("forcing at the inflow edge (i = 1, the %s edge of the site)" % georef.compass("west")
            if georef is not None and not georef.geographic else "forcing at the western edge")
    return [[edge, forcing], ["options of the run", options]]


def control_rows(a):
    """The control file's values; the series of record 3 only where it drove the run."""
    rows = []
    for k, m, u in CONTROL_VALUES:
        if k not in a:
            continue
        if k in ("ts", "nts") and a.get("inflow_file"):
            rows.append([k, m, "not used: the boundary came from %s" % a["inflow_file"], ""])
        else:
            rows.append([k, m, value_text(a[k]), u])
    return rows


def hazard_text(run, method, land_use):
    """Which classification the report uses, and from which quantities."""
    one_step = run.max_hazard_rating is not None and run.max_depth_velocity is not None
    if method == "australian":
        text = ("Flood hazard: the Australian combined hazard curves, six classes H1 (generally safe for "
                "vehicles, people and buildings) to H6 (unsafe for vehicles and people, all building types "
                "vulnerable to failure) from the largest depth d, the largest speed v and %s, after the Australian "
                "Institute for Disaster Resilience, Australian Disaster Resilience Guideline 7-3 <i>Flood "
                "Hazard</i> (2017): H1 d ≤ 0.3 m, v ≤ 2 m/s, d v ≤ 0.3 m²/s; H2 d ≤ 0.5, v ≤ 2, d v ≤ 0.6; "
                "H3 d ≤ 1.2, v ≤ 2, d v ≤ 0.6; H4 d ≤ 2, v ≤ 2, d v ≤ 1; H5 d ≤ 4, v ≤ 4, d v ≤ 4; H6 beyond. "
                "The UK classes of the hazard rating are the default (without --hazard-classes australian)."
                % ("the largest product d v of one step" if one_step else
                   "the product of the two maxima d v (this run has no one-step map, which would be smaller)"))
        return text
    source = ("the largest d (v + 0.5) of one step, with the debris factor DF taken from the largest depth and "
              "the largest speed" if one_step else
              "the largest depth d and the largest speed v of each cell (the two need not come at the same time, "
              "so the rating errs on the safe side; a run with --maxima and --netcdf gives the one-step rating)")
    return ("Flood hazard to people: the UK method, HR = d (v + 0.5) + DF from %s, with the debris factor DF for "
            "%s land; classes low (HR &lt; 0.75), moderate (0.75–1.25), significant (1.25–2.0), extreme (≥ 2.0), "
            "after Defra and the Environment Agency, <i>Flood Risks to People</i>, R&amp;D Technical Report "
            "FD2320/TR2 (2006). The Australian classes H1–H6 of depth, speed and their product are offered by "
            "--hazard-classes australian." % (source, esc(land_use)))


def history_note(history):
    """The history attribute in brackets, without the program and version the
    page names already: the model writes "<begun, UTC> written by vornaquell
    <version>"; another program's history is shown whole."""
    begun, sep, _ = str(history).partition(" written by ")
    text = (begun if sep else str(history)).strip()
    return " (%s)" % text if text else ""


def write(path, run, figs, pictures, frames, animations, land_use, method="uk"):
    a = run.attrs
    name = os.path.basename(os.path.abspath(run.folder)) or "scenario"
    coords = ("coordinates in %s" % run.georef.crs_name if run.georef is not None and not run.georef.geographic
              else "coordinates in the model grid's metres")
    p = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
         "<title>Flood report: %s</title><style>%s</style></head><body>" % (esc(name), STYLE),
         "<h1>Flood report: %s</h1>" % esc(name),
         "<p>From <code>%s</code>, written by %s %s%s; %s.</p>" % (
             esc(os.path.relpath(run.nc_path, run.folder)), esc(a.get("program", "vornaquell")),
             esc(a.get("version", "")), esc(history_note(a.get("history", ""))), esc(coords))]
    if run.georef is not None and run.georef.description:
        p.append(description_html(run.georef.description))

    p.append('<div class="note"><b>Boundary zone.</b> Greyed on every map and left out of every figure: %s. '
             "There the scheme's edge treatment (an imposed inflow level, explicit fluxes, radiating or held "
             "surfaces) holds rather than the flow equations; its speeds are not a hazard.%s</div>"
             % (esc(describe_zone(run.georef)), (" Widened by %d cells on every side." % run.zone_margin)
                if run.zone_margin else ""))
    if figs.open_edges:
        sides = [run.georef.compass(e) if run.georef is not None and not run.georef.geographic else e
                 for e in figs.open_edges]
        p.append('<div class="note"><b>The flood reaches the edge of the grid</b> (%s): initially dry land is '
                 "flooded in the boundary zone or next to it. There the result depends on the edge treatment, "
                 "not on the site; a larger grid that takes the flood in whole is needed before the maps are "
                 "used near that edge.</div>" % esc(", ".join("the %s edge" % s for s in sides)))
    for n in run.notes:
        p.append('<div class="note">%s</div>' % esc(n))
    p.append("<p>%s</p>" % esc(datum_text(run)))

    p.append("<h2>The run</h2>")
    steps = a.get("time_steps")
    wall = a.get("wall_clock_seconds")
    end = a.get("end_time")
    p.append(table(["", "value"], [
        ["grid", "%d × %d cells of %g m" % (run.nx, run.ny, run.dx)],
        ["simulated duration", "%g s (the clock ended at %s s)" % (float(a.get("comp_time", np.nan)),
                                                                  number(end, "%.3f"))],
        ["time steps", "%d" % steps if steps is not None else "not recorded (the run did not end normally)"],
        ["wall-clock time of the run", number(wall, "%.1f s") if wall is not None else "not recorded"],
        ["snapshots", "%d, from %.1f s to %.1f s" % (len(run.times), run.times[0], run.times[-1])],
    ] + forcing_and_options(a, run.georef) + scenario_rows(run)))

    p.append("<h2>Figures</h2><p>Initially dry land is where a cell held less than 0.1 m of water at the start "
             "(the model's wet depth); a cell is flooded when it held 0.1 m of water or more. The first flooding "
             "of land is the first time the flooded initially dry cells hold a connected area of %d cells "
             "(%.0f m²), named by the area's first cell; a single cell can meet the arrival rule earlier by a "
             "wobble of its surface beside a structure.</p>" % (figs.first_flood_cells,
                                                                figs.first_flood_cells * figs.cell_area))
    rows = [["inundated area (initially dry land, ≥ %g m deep)" % d, "%.0f m²" % v, ""]
            for d, v in figs.inundated_area.items()]
    rows.append(["largest depth on initially dry land"] + where_text(figs.max_land_depth, "m"))
    rows.append(["highest run-up elevation (bed of the highest flooded cell)"] + where_text(figs.runup, "m"))
    rows.append(["first flooding of land (a connected area of %d cells)" % figs.first_flood_cells]
                + where_text(figs.first_flood, "s", "%.1f"))
    rows.append(["earliest arrival in a single cell of initially dry land"]
                + where_text(figs.first_land_arrival, "s", "%.1f"))
    rows.append(["largest speed on initially dry land"] + where_text(figs.max_land_speed, "m/s"))
    rows.append(["largest speed (any wet cell)"] + where_text(figs.max_speed, "m/s"))
    for cls, area in figs.hazard_area.items():
        rows.append(["initially dry land with %s hazard" % cls, "%.0f m²" % area, ""])
    p.append(table(["figure", "value", "where"], rows, numeric=(1,)))

    if figs.gauges:
        p.append("<h2>Gauges</h2>")
        def cell(n):
            c = run.gauge_cells.get(n)
            return "(%d, %d)" % c if c else "–"
        p.append(table(["gauge", "cell", "at the start", "ground [m]", "earliest arrival [s]", "largest depth [m]",
                        "highest surface [m]", "largest speed [m/s]"],
                       [[g.name, cell(g.name), "dry" if g.dry_at_start else "wet", number(g.ground),
                         number(g.arrival, "%.1f") if g.arrival is not None else "not reached",
                         number(g.largest_depth),
                         number(g.highest_surface) if g.highest_surface is not None else "dry throughout",
                         number(g.largest_speed)] for g in figs.gauges], numeric=(3, 4, 5, 6, 7)))
        p.append("<p>Arrival at a gauge wet at the start: its surface 0.05 m above the initial level; dry at the "
                 "start: 0.1 m of water.</p>")

    p.append("<h2>Maps</h2>")
    for file, caption in pictures:
        p.append('<h3>%s</h3><p><a href="%s"><img src="%s" alt="%s"></a></p>' % (esc(caption), esc(file), esc(file),
                                                                                 esc(caption)))
    p.append("<p>%s</p>" % hazard_text(run, method, land_use))

    if animations or frames:
        p.append("<h2>Animation</h2>")
        for f in animations:
            if f.endswith(".gif"):
                p.append('<p><img src="%s" alt="depth animation"></p>' % esc(f))
            else:
                p.append('<p><a href="%s">%s</a></p>' % (esc(f), esc(f)))
        p.append("<p>Frames: " + " ".join('<a href="%s">%d</a>' % (esc(f), k + 1) for k, f in enumerate(frames))
                 + "</p>")

    p.append("<h2>Control file</h2>")
    p.append(table(["name", "meaning", "value", "unit"], control_rows(a)))
    p.append("</body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(p) + "\n")
