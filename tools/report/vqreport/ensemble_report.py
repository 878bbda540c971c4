"""The report of an ensemble: its folder's ensemble.nc and members.csv as a
page of maps on the site's map (the probability that the largest depth
exceeds each threshold, the percentiles of the largest depth) and the
members table."""

import csv
import html
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import xarray as xr  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402
from matplotlib.ticker import MaxNLocator  # noqa: E402

from .html_page import description_html  # noqa: E402
from .maps import DPI, SCALE_PERCENTILE, SEA_COLOUR, WIDTH_IN, north_arrow, scale_top  # noqa: E402
from .run_data import ReportError  # noqa: E402

STYLE = """body{font-family:sans-serif;max-width:1060px;margin:1em auto;padding:0 1em;color:#222}
table{border-collapse:collapse;margin:.5em 0 1em;font-size:90%}td,th{border:1px solid #ccc;padding:3px 6px}
th{background:#eee}img{max-width:100%;border:1px solid #ddd}
.description{font-size:110%;border-left:4px solid #4a7ab0;padding:.2em .8em;margin:.6em 0}"""


def is_ensemble(folder):
    return os.path.isfile(os.path.join(folder, "ensemble.nc"))


def _map(path, title, x, y, values, label, cmap, vmin, vmax, on_map, crs_name, sea=None):
    """One map of values ((y, x), NaN for nothing); `sea`, where given, the
    cells drawn as sea beneath them."""
    extent = (x[0] - (x[1] - x[0]) / 2, x[-1] + (x[1] - x[0]) / 2, y[0] - (y[1] - y[0]) / 2,
              y[-1] + (y[1] - y[0]) / 2) if len(x) > 1 and len(y) > 1 else None
    w, h = abs(x[-1] - x[0]) or 1.0, abs(y[-1] - y[0]) or 1.0
    fig, ax = plt.subplots(figsize=(WIDTH_IN, min(max((WIDTH_IN - 2.4) * h / w + 1.6, 4.0), 12.0)), dpi=DPI,
                           layout="constrained")
    if sea is not None:
        ax.imshow(np.ma.masked_where(~sea, np.ones(sea.shape)), origin="lower", extent=extent, interpolation="nearest",
                  cmap=ListedColormap([SEA_COLOUR]), aspect="equal")
    im = ax.imshow(np.ma.masked_invalid(values), origin="lower", extent=extent, interpolation="nearest",
                   cmap=cmap, vmin=vmin, vmax=vmax, aspect="equal")
    ax.set_title(title)
    ax.ticklabel_format(useOffset=False, style="plain")
    ax.xaxis.set_major_locator(MaxNLocator(nbins=5))
    ax.set_xlabel("easting [m], %s" % crs_name if on_map else "x [m] (model grid)")
    ax.set_ylabel("northing [m]" if on_map else "y [m] (model grid)")
    north_arrow(ax, on_map)
    fig.colorbar(im, ax=ax, shrink=0.85).set_label(label)
    fig.savefig(path, dpi=DPI)
    plt.close(fig)


def write(folder, out=None):
    """Writes FOLDER/report/index.html of an ensemble's results; its path."""
    nc = os.path.join(folder, "ensemble.nc")
    try:
        ds = xr.open_dataset(nc, decode_times=False)
    except Exception as e:  # the library says what is wrong with the file
        raise ReportError("%s: cannot be read as NetCDF: %s" % (nc, e))
    for v in ("exceedance_probability", "max_depth_percentile", "x", "y"):
        if v not in ds.variables:
            raise ReportError("%s: variable %s missing: not a file written by vornaquell-ensemble" % (nc, v))
    out = out or os.path.join(folder, "report")
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        raise ReportError("%s: cannot create the report folder: %s" % (out, e))
    x, y = np.asarray(ds.x.values, float), np.asarray(ds.y.values, float)
    if len(y) > 1 and y[1] < y[0]:
        flip = True
        y = y[::-1]
    else:
        flip = False
    on_map = "crs" in ds.variables
    crs_name = str(ds["crs"].attrs.get("epsg_code", "the CRS of georef.json")) if on_map else ""

    def field(a):
        a = np.asarray(a, float)
        return a[::-1, :] if flip else a

    # The maps show the land, where the ground of the base stands above its
    # still water, as the members' figures count it: the sea's depth and its
    # certain exceedance would set the scale and hide the flood on land.
    if "bed" in ds.variables:
        land = field(ds.bed.values) > 0.0
        sea, where = ~land, " on land"
    else:
        land, sea, where = np.ones((len(y), len(x)), dtype=bool), None, ""
    pictures = []
    for k, t in enumerate(np.asarray(ds.threshold.values, float)):
        name = "exceedance_%g.png" % t
        title = "Probability that the largest depth exceeds %g m%s" % (t, where)
        prob = field(ds.exceedance_probability.values[k])
        _map(os.path.join(out, name), title, x, y, np.where(land & (prob > 0), prob, np.nan), "probability", "YlOrRd",
             0.0, 1.0, on_map, crs_name, sea)
        pictures.append((name, title))
    depth = np.asarray(ds.max_depth_percentile.values, float)
    depth = np.stack([field(d) for d in depth])
    on_land = np.where(land & (depth > 0), depth, np.nan)
    top, largest = scale_top(on_land[np.isfinite(on_land)])
    for k, p in enumerate(np.asarray(ds.percentile.values, float)):
        name = "max_depth_p%g.png" % p
        title = "Largest depth%s, %g-th percentile of the members" % (where, p)
        _map(os.path.join(out, name), title, x, y, on_land[k], "largest depth [m]", "viridis_r", 0.0, top, on_map,
             crs_name, sea)
        caption = title + ". The colour scale ends at %g m (at least the %g-th percentile of the cells shown)" % (
            top, SCALE_PERCENTILE) + ("; the largest value, %.2f m, is drawn in the top colour" % largest
                                      if largest is not None and largest > top else "")
        pictures.append((name, caption))
    members = []
    path = os.path.join(folder, "members.csv")
    if os.path.isfile(path):
        with open(path, newline="", encoding="utf-8") as f:
            members = list(csv.reader(f))
    esc = html.escape
    p = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
         "<title>Ensemble report: %s</title><style>%s</style></head><body>" % (esc(folder), STYLE),
         "<h1>Ensemble report: %s</h1>" % esc(os.path.basename(os.path.abspath(folder))),
         "<p>From <code>ensemble.nc</code> and <code>members.csv</code>: %s members (%s left out); %s.</p>" % (
             esc(str(len(str(ds.attrs.get("member_names", "")).split()))), esc(str(ds.attrs.get("left_out", "")
                                                                                  or "none")),
             esc("coordinates in %s" % crs_name if on_map else "coordinates in the model grid's metres"))]
    if str(ds.attrs.get("description", "")).strip():  # the base scenario's
        p.append(description_html(str(ds.attrs["description"])))
    p.append("<h2>Maps</h2>")
    if sea is not None:
        p.append("<p>The maps show the land, where the ground of the base scenario stands above its still water "
                 "(the members' figures count the same land); the sea is drawn in blue.</p>")
    for name, caption in pictures:
        p.append('<h3>%s</h3><p><a href="%s"><img src="%s" alt="%s"></a></p>' % (esc(caption), esc(name), esc(name),
                                                                                 esc(caption)))
    if members:
        p.append("<h2>Members</h2><table><tr>%s</tr>" % "".join("<th>%s</th>" % esc(h) for h in members[0]))
        for r in members[1:]:
            p.append("<tr>%s</tr>" % "".join("<td>%s</td>" % esc(c) for c in r))
        p.append("</table>")
    p.append("</body></html>")
    page = os.path.join(out, "index.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write("\n".join(p) + "\n")
    ds.close()
    return page
