"""Maps of the run: one field over the grid with the initial shoreline, the
buildings outlined, the boundary zone greyed, a scale bar and coordinates."""

import math

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402
from matplotlib.colors import BoundaryNorm, ListedColormap  # noqa: E402
from matplotlib.ticker import MaxNLocator  # noqa: E402
from mpl_toolkits.axes_grid1.anchored_artists import AnchoredSizeBar  # noqa: E402

from . import hazard  # noqa: E402
from .boundary_zone import boundary_zone  # noqa: E402
from .statistics import land  # noqa: E402

DPI = 100
WIDTH_IN = 10.0                 # every map is 1000 pixels wide
SEA_COLOUR = "#d6ebf7"          # initially wet cells on the maps of flooded land
ZONE_COLOUR = "#b0b0b0"
BUILDING_OCCUPANCY = 50.0       # per cent: a cell this full is drawn as a building
SHORE_COLOUR = "#1f4e9c"


def figure_size(run):
    X, Y = run.corners()
    w = float(np.ptp(X)) or 1.0
    h = float(np.ptp(Y)) or 1.0
    plot_w = WIDTH_IN - 2.4               # room for the labels and the colour bar
    height = min(max(plot_w * h / w + 1.6, 4.0), 12.0)
    return WIDTH_IN, round(height * DPI) / DPI


def nice_length(span):
    """A round scale-bar length of about a fifth of the span: 1, 2 or 5 times a power of ten."""
    target = span / 5.0
    p = 10 ** math.floor(math.log10(target))
    for m in (5, 2, 1):
        if m * p <= target:
            return m * p
    return p


def length_text(metres):
    return "%g km" % (metres / 1000.0) if metres >= 1000 else "%g m" % metres


def axis_labels(run):
    if run.georef is not None and not run.georef.geographic:
        return ("easting [m], %s" % run.georef.crs_name, "northing [m]")
    return ("x [m] (model grid)", "y [m] (model grid)")


def building_edges(run):
    """Segments of the cell edges between building and other cells, and around
    buildings on the grid's edge."""
    if run.occupancy is None:
        return np.zeros((0, 2, 2))
    b = np.pad(run.occupancy >= BUILDING_OCCUPANCY, 1)
    X, Y = run.corners()

    def segments(j0, i0, j1, i1):
        start = np.stack([X[j0, i0], Y[j0, i0]], axis=-1)
        end = np.stack([X[j1, i1], Y[j1, i1]], axis=-1)
        return np.stack([start, end], axis=1)

    # b[j + 1, i + 1] is cell (i, j) 0-based; corner (j, i) is its south-west corner
    jj, ii = np.nonzero(b[1:-1, 1:] != b[1:-1, :-1])        # edges west of cell ii
    west = segments(jj, ii, jj + 1, ii)
    jj, ii = np.nonzero(b[1:, 1:-1] != b[:-1, 1:-1])        # edges south of cell jj
    south = segments(jj, ii, jj, ii + 1)
    return np.concatenate([west, south])


def image_orientation(run):
    """How a (y, x) array of the grid turns into an image with rows going
    north and columns east in the map's coordinates; None when the grid's
    lines do not run along the map's axes."""
    if run.georef is None or run.georef.geographic:
        return lambda a: a
    _, a1, a2, _, b1, b2 = run.georef.transform
    if a2 == 0 and b1 == 0:          # i along x, j along y
        flip_cols, flip_rows, turn = a1 < 0, b2 < 0, False
    elif a1 == 0 and b2 == 0:        # j along x, i along y
        flip_cols, flip_rows, turn = a2 < 0, b1 < 0, True
    else:
        return None

    def orient(a):
        if turn:
            a = a.T
        if flip_rows:
            a = a[::-1, :]
        if flip_cols:
            a = a[:, ::-1]
        return a
    return orient


class MapPainter:
    """Draws the maps of one run with the same frame and overlays."""

    def __init__(self, run):
        self.run = run
        self.X, self.Y = run.corners()
        self.Xc, self.Yc = run.centres()
        self.zone = boundary_zone(run.nx, run.ny, run.zone_margin)
        self.land = land(run)
        self.buildings = building_edges(run)
        self.size = figure_size(run)
        self.orient = image_orientation(run)

    def draw(self, ax, values, **style):
        """values ((y, x) array) as a raster: an image where the grid lines run
        along the axes (fast on any grid), quadrilaterals otherwise."""
        data = np.ma.masked_invalid(values)
        if self.orient is None:
            return ax.pcolormesh(self.X, self.Y, data, shading="flat", **style)
        return ax.imshow(self.orient(data), origin="lower", interpolation="nearest", aspect="equal",
                         extent=(self.X.min(), self.X.max(), self.Y.min(), self.Y.max()), **style)

    def update(self, artist, values):
        data = np.ma.masked_invalid(values)
        if self.orient is None:
            artist.set_array(data.ravel())
        else:
            artist.set_data(self.orient(data))

    def figure(self, title):
        fig, ax = plt.subplots(figsize=self.size, dpi=DPI, layout="constrained")
        ax.set_title(title)
        ax.set_aspect("equal")
        ax.ticklabel_format(useOffset=False, style="plain")
        ax.xaxis.set_major_locator(MaxNLocator(nbins=5))    # CRS eastings are long labels
        xl, yl = axis_labels(self.run)
        ax.set_xlabel(xl)
        ax.set_ylabel(yl)
        return fig, ax

    def overlays(self, ax, sea=False):
        """The sea at the start (on maps of flooded land), the boundary zone,
        the shoreline, the buildings and the scale bar."""
        if sea:
            self.draw(ax, np.where(self.land, np.nan, 1.0), cmap=ListedColormap([SEA_COLOUR]))
        self.draw(ax, np.where(self.zone, 1.0, np.nan), cmap=ListedColormap([ZONE_COLOUR]))
        if self.run.nx > 1 and self.run.ny > 1 and np.nanmin(self.run.bed0) < 0 < np.nanmax(self.run.bed0):
            ax.contour(self.Xc, self.Yc, self.run.bed0, levels=[0.0], colors=SHORE_COLOUR, linewidths=1.2)
        if len(self.buildings):
            ax.add_collection(LineCollection(self.buildings, colors="black", linewidths=0.8))
        for name, (i, j) in self.run.gauge_cells.items():
            x, y = self.run.place(j - 1, i - 1)
            ax.plot([x], [y], marker="o", markersize=6, markerfacecolor="white", markeredgecolor="black")
            ax.annotate(name, (x, y), xytext=(5, 4), textcoords="offset points", fontsize=8,
                        bbox=dict(boxstyle="round,pad=0.15", facecolor="white", alpha=0.7, linewidth=0))
        self.north_arrow(ax)
        span = float(np.ptp(self.X))           # metres in both the CRS and the model's frame
        length = nice_length(span)
        ax.add_artist(AnchoredSizeBar(ax.transData, length, length_text(length), "lower left", pad=0.4,
                                      frameon=True, size_vertical=span / 200.0))
        ax.set_xlim(self.X.min(), self.X.max())
        ax.set_ylim(self.Y.min(), self.Y.max())

    def north_arrow(self, ax):
        north_arrow(ax, self.run.georef is not None and not self.run.georef.geographic)

    def field(self, path, title, values, label, cmap, vmin=None, vmax=None, land_only=False, norm=None,
              ticks=None, ticklabels=None):
        """Saves one map of values ((y, x) array, NaN for nothing to show) as a PNG."""
        fig, ax = self.figure(title)
        shown = np.where(self.zone | (land_only & ~self.land), np.nan, values)
        scale = {"norm": norm} if norm else {"vmin": vmin, "vmax": vmax}
        mesh = self.draw(ax, shown, cmap=cmap, **scale)
        self.overlays(ax, sea=land_only)
        above = vmax is not None and norm is None and np.nanmax(np.where(np.isfinite(shown), shown, -np.inf)) > vmax
        bar = fig.colorbar(mesh, ax=ax, shrink=0.85, ticks=ticks, extend="max" if above else "neither")
        bar.set_label(label)
        if ticklabels:
            bar.ax.set_yticklabels(ticklabels)
        fig.savefig(path, dpi=DPI)
        plt.close(fig)

    def hazard(self, path, classes, method, land_use):
        index, names, colours = classes
        cmap = ListedColormap(colours)
        norm = BoundaryNorm(np.arange(len(names) + 1) - 0.5, cmap.N)
        shown = index.astype(float)
        shown[index < 0] = np.nan
        if method == "australian":
            title = "Flood hazard, the six classes H1-H6 of depth, speed and depth × speed"
            labels = names
        else:
            title = "Flood hazard to people, HR = d (v + 0.5) + DF (%s debris factor)" % land_use
            labels = ["low\n< 0.75", "moderate\n< 1.25", "significant\n< 2.0", "extreme\n≥ 2.0"]
        self.field(path, title, shown, "hazard class", cmap, land_only=True, norm=norm,
                   ticks=list(range(len(names))), ticklabels=labels)


def north_arrow(ax, on_map):
    """Up is the grid north of the site's CRS on a map in its coordinates;
    without one, up is the model's y (j) axis, which need not be north."""
    ax.annotate("", xy=(0.96, 0.90), xytext=(0.96, 0.78), xycoords="axes fraction",
                arrowprops=dict(arrowstyle="-|>", color="black", linewidth=1.4))
    ax.text(0.96, 0.94, "N" if on_map else "y", transform=ax.transAxes, ha="center", va="center",
            fontsize=11, fontweight="bold",
            bbox=dict(boxstyle="round,pad=0.15", facecolor="white", alpha=0.8, linewidth=0))


SCALE_PERCENTILE = 99.0    # colour scales end here: one extreme cell (a jet on a breakwater) hides no flow


def scale_top(values):
    """(top of the colour scale, the largest value): a round value at least
    the high percentile of the finite values."""
    finite = values[np.isfinite(values)]
    if finite.size == 0:
        return 1.0, None
    return nice_top(float(np.percentile(finite, SCALE_PERCENTILE))), float(finite.max())


def nice_top(v):
    """A round upper end of a colour scale at least v."""
    if not np.isfinite(v) or v <= 0:
        return 1.0
    p = 10 ** math.floor(math.log10(v))
    for m in (1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10):
        if m * p >= v:
            return m * p
    return 10 * p
