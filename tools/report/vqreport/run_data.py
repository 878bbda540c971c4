"""What a report reads: the NetCDF file of a run, the scenario's georeference,
its building occupancy and the gauge time series."""

import math
import os
import shlex
from dataclasses import dataclass, field

import numpy as np
import xarray as xr
from vqformats import FormatError, gauges as gauge_file, georef as georef_file, grid as grid_file
from vqformats.arrival import WET_DEPTH, wet
from vqformats.gauges import Gauge  # noqa: F401  (the report's gauges are the file's)
from vqformats.georef import Georef  # noqa: F401

FILL_LIMIT = 1.0e30      # values beyond are the NetCDF fill of a value never set


class ReportError(FormatError):
    """Bad or missing input: the message names the file and the value."""


@dataclass
class RunData:
    folder: str                       # the scenario folder
    nc_path: str
    attrs: dict
    nx: int
    ny: int
    dx: float
    x: np.ndarray                     # model coordinates of the cell centres [m]
    y: np.ndarray
    times: np.ndarray                 # snapshot times [s]
    depth: object                     # depth(k): the (y, x) depth of snapshot k, read when asked
    bed0: np.ndarray                  # (y, x) bed at the start, elevation positive up
    max_depth: np.ndarray
    max_speed: np.ndarray
    arrival: np.ndarray
    time_wet: object                  # None when the run did not end normally
    maxima_from_snapshots: bool
    dry_at_start: np.ndarray          # (y, x): less than the model's wet depth in the first snapshot
    occupancy: object                 # (y, x) per cent, or None when not readable
    georef: object                    # Georef or None
    gauges: list = field(default_factory=list)
    notes: list = field(default_factory=list)
    max_depth_velocity: object = None  # (y, x) largest d v of one step, None when the run has no such map
    max_hazard_rating: object = None   # (y, x) largest d (v + 0.5) of one step, or None
    zone_margin: int = 0              # extra cells of the boundary zone on every side
    gauge_cells: dict = field(default_factory=dict)   # name -> (i, j), 1-based, when the gauge file is given

    def centres(self):
        """CRS (or model) coordinates of the cell centres, (y, x) arrays."""
        return self.coordinates(0.0)

    def corners(self):
        """Coordinates of the cell corners, (ny + 1, nx + 1) arrays."""
        return self.coordinates(0.5)

    def coordinates(self, half):
        n_i = self.nx + (1 if half else 0)
        n_j = self.ny + (1 if half else 0)
        di = np.arange(n_i, dtype=float) - half      # i - 1 of the centre, or of the corner
        dj = np.arange(n_j, dtype=float) - half
        I, J = np.meshgrid(di, dj)
        if self.georef is not None and not self.georef.geographic:
            a0, a1, a2, b0, b1, b2 = self.georef.transform
            return a0 + a1 * I + a2 * J, b0 + b1 * I + b2 * J
        return self.x[0] + I * self.dx, self.y[0] + J * self.dx

    def place(self, j, i):
        """Coordinates of the centre of the cell at array index (j, i)."""
        X, Y = self.centres()
        return float(X[j, i]), float(Y[j, i])


def _clean(a):
    a = np.asarray(a, dtype=float)
    return np.where(np.abs(a) > FILL_LIMIT, np.nan, a)


def site_to_model(georef, nx, ny, xs, ys, path):
    """The function that takes a (..., rows, cols) array of the site's grid to
    the (..., ny, nx) array of the model's grid."""
    if nx < 1 or ny < 1:
        raise ReportError("%s: the model's grid size (attributes nx, ny) is missing" % path)
    a0, a1, a2, b0, b1, b2 = georef.transform
    I, J = np.meshgrid(np.arange(nx, dtype=float), np.arange(ny, dtype=float))
    X, Y = a0 + a1 * I + a2 * J, b0 + b1 * I + b2 * J
    step_x = xs[1] - xs[0] if len(xs) > 1 else 1.0
    step_y = ys[1] - ys[0] if len(ys) > 1 else 1.0
    cols = np.rint((X - xs[0]) / step_x).astype(int)
    rows = np.rint((Y - ys[0]) / step_y).astype(int)
    if (cols.min() < 0 or rows.min() < 0 or cols.max() >= len(xs) or rows.max() >= len(ys)
            or len(xs) * len(ys) != nx * ny):
        raise ReportError("%s does not place the %d x %d cells of the model on the file's grid" % (path, nx, ny))

    def to_model(a):
        return a[..., rows, cols]
    return to_model


def read_georef(path):
    return georef_file.read(path)


def read_grid(path, nx, ny, decimals=2):
    """A grid file as a (ny, nx) array, [j - 1, i - 1]."""
    return grid_file.read(path, nx, ny, decimals)[1].T


def read_gauges(path):
    return gauge_file.read(path)


def read_gauge_cells(path, run):
    """The cells of the gauge file the model ran with: a name, then the cell
    indices i j (integers) or the position x y in metres from the grid's
    south-west corner; blanks, tabs or a comma between items; # starts a comment."""
    cells = {}
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise ReportError("%s: cannot be read: %s" % (path, e))
    for n, line in enumerate(lines, start=1):
        lex = shlex.shlex(line, posix=True)
        lex.whitespace += ","
        lex.whitespace_split = True
        lex.commenters = "#"
        try:
            items = list(lex)
        except ValueError:
            raise ReportError("%s: line %d: an unclosed quote" % (path, n))
        if not items:
            continue
        if len(items) != 3:
            raise ReportError("%s: line %d: a name and two numbers are expected" % (path, n))
        name, a, b = items
        try:
            if "." in a or "." in b:
                i, j = math.floor(float(a) / run.dx) + 1, math.floor(float(b) / run.dx) + 1
            else:
                i, j = int(a), int(b)
        except ValueError:
            raise ReportError("%s: line %d: %r %r are not a position" % (path, n, a, b))
        if not (1 <= i <= run.nx and 1 <= j <= run.ny):
            raise ReportError("%s: line %d: gauge %s is outside the grid" % (path, n, name))
        cells[name] = (i, j)
    return cells


def _occupancy(folder, attrs, nx, ny, notes):
    iocc = int(attrs.get("iocc", 0))
    if iocc == 0:
        return np.full((ny, nx), min(float(attrs.get("occ0", 0.0)), 99.0))
    name = str(attrs.get("occfile", "")).strip()
    path = os.path.join(folder, name)
    try:
        return np.minimum(read_grid(path, nx, ny), 99.0)
    except FormatError as e:
        notes.append("Buildings are not outlined: %s" % e)
        return None


# The dimensions of the variables of vornaquell --netcdf the report reads.
LAYOUT = {"x": ("x",), "y": ("y",), "time": ("time",),
          **{v: ("time", "y", "x") for v in ("depth", "u", "v", "bed", "bed_change")},
          **{v: ("y", "x") for v in ("max_depth", "max_speed", "arrival_time", "time_wet")}}


def load(folder, nc_path=None, georef_path=None, gauges_path=None):
    nc_path = nc_path or os.path.join(folder, "output", "vornaquell.nc")
    if not os.path.isfile(nc_path):
        raise ReportError("%s: not found (run vornaquell with --netcdf in the scenario folder first)" % nc_path)
    try:
        ds = xr.open_dataset(nc_path, decode_times=False, mask_and_scale=True)
    except Exception as e:  # the library says what is wrong with the file
        raise ReportError("%s: cannot be read as NetCDF: %s" % (nc_path, e))
    for v in ("depth", "bed", "bed_change", "x", "y", "time"):
        if v not in ds.variables:
            raise ReportError("%s: variable %s missing: not a file written by vornaquell --netcdf" % (nc_path, v))
    # another program's file may hold variables of these names on other dimensions
    for v, dims in LAYOUT.items():
        if v in ds.variables and tuple(ds[v].dims) != dims:
            raise ReportError("%s: variable %s is %s(%s), where vornaquell --netcdf writes %s(%s): not a file "
                              "written by vornaquell --netcdf" % (nc_path, v, v, ", ".join(map(str, ds[v].dims)), v,
                                                                   ", ".join(dims)))
    attrs = dict(ds.attrs)
    notes = []
    georef = None
    georef_path = georef_path or os.path.join(folder, "georef.json")
    if os.path.isfile(georef_path):
        georef = read_georef(georef_path)
        if georef.geographic:
            notes.append("%s gives a geographic CRS: the maps show the model's metres instead." % georef_path)
    # A run with georef.json writes its arrays in the site's orientation (north
    # up, CRS coordinates); the report works on the model's grid, i east from
    # the inflow edge and j north, as the model and its input files have it.
    site = "crs" in ds.variables or "turn_degrees" in attrs
    if site:
        if georef is None:
            raise ReportError("%s: the arrays are in the site's orientation, but %s is missing to place them on "
                              "the model's grid" % (nc_path, georef_path))
        nx, ny = int(attrs.get("nx", 0)), int(attrs.get("ny", 0))
        to_model = site_to_model(georef, nx, ny, np.asarray(ds.x.values, float), np.asarray(ds.y.values, float),
                                 georef_path)
    else:
        nx, ny = int(ds.sizes["x"]), int(ds.sizes["y"])

        def to_model(a):
            return a

    def grid(var, k=None):
        a = ds[var].values if k is None else ds[var].isel(time=k).values
        return to_model(_clean(a))

    times = np.asarray(ds.time.values, dtype=float)
    if len(times) == 0:
        raise ReportError("%s: holds no snapshot (the run stopped before the first one)" % nc_path)
    bed0 = grid("bed", 0) - grid("bed_change", 0)
    # Dry at the start as the model's products count it: less than the wet
    # depth of water (a cell below still water that holds a few centimetres
    # is dry, and one above it that holds 0.1 m from the start is wet). The
    # first snapshot is that of the first step, before the first interval of
    # snapshots: the flow has moved less than a cell, at the inflow edge.
    if times[0] <= 0.0 or times[0] < float(attrs.get("dtout", 0.0)):
        dry_at_start = ~wet(np.nan_to_num(grid("depth", 0), nan=0.0))
    else:
        notes.append("The first snapshot is at %g s, after the first interval of snapshots: initially dry land is taken as the bed "
                     "above the still-water level." % times[0])
        dry_at_start = bed0 > 0.0

    maxima = all(v in ds.variables for v in ("max_depth", "max_speed", "arrival_time", "time_wet"))
    max_depth = grid("max_depth") if maxima else None
    from_snapshots = max_depth is None or np.all(np.isnan(max_depth))
    if from_snapshots:
        # a run stopped early: the envelope of its snapshots stands in for the maxima
        notes.append("The run did not end normally: the maxima are taken from its %d snapshots only, the "
                     "arrival times from them on initially dry land only, and the time wet is not known."
                     % len(times))
        max_depth = np.zeros((ny, nx))
        max_speed = np.full((ny, nx), np.nan)
        arrival = np.full((ny, nx), np.nan)
        for k, t in enumerate(times):          # one snapshot at a time: a long run's file is large
            d = np.nan_to_num(grid("depth", k), nan=0.0)
            sp = np.hypot(grid("u", k), grid("v", k))
            max_depth = np.maximum(max_depth, d)
            max_speed = np.fmax(max_speed, sp)
            arrival = np.where(np.isnan(arrival) & (d >= WET_DEPTH), t, arrival)
        # the rise of the surface in a cell wet at the start is not seen in the depth alone
        arrival[~dry_at_start] = np.nan
        time_wet = None
    else:
        max_speed = grid("max_speed")
        arrival = grid("arrival_time")
        time_wet = grid("time_wet")

    one_step = {}
    if not from_snapshots:
        for v in ("max_depth_velocity", "max_hazard_rating"):
            if v in ds.variables:
                one_step[v] = np.nan_to_num(grid(v), nan=0.0)
    dx = float(attrs.get("dx", 1.0))
    if site:          # model coordinates from the grid's corner, for a map without the CRS
        x, y = (np.arange(nx) + 0.5) * dx, (np.arange(ny) + 0.5) * dx
    else:
        x, y = np.asarray(ds.x.values, float), np.asarray(ds.y.values, float)
    gauges = []
    gauges_path = gauges_path or os.path.join(folder, "output", "gauges.csv")
    if os.path.isfile(gauges_path):
        gauges = read_gauges(gauges_path)

    return RunData(folder=folder, nc_path=nc_path, attrs=attrs, nx=nx, ny=ny, dx=dx,
                   x=x, y=y, times=times, depth=lambda k: grid("depth", k), bed0=bed0, max_depth=max_depth, max_speed=max_speed, arrival=arrival,
                   time_wet=time_wet, maxima_from_snapshots=from_snapshots, dry_at_start=dry_at_start, **one_step,
                   occupancy=_occupancy(folder, attrs, nx, ny, notes), georef=georef, gauges=gauges, notes=notes)
