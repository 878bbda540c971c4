"""The figures of the report, all outside the boundary zone."""

from dataclasses import dataclass

import numpy as np

from . import hazard
from .boundary_zone import EAST_COLUMNS, NORTH_ROWS, SOUTH_ROWS, WEST_COLUMNS, boundary_zone
from .first_flood import first_connected_area, min_cells

DEPTH_BANDS = [0.1, 0.5, 1.0, 2.0]    # m: inundated area deeper than each


@dataclass
class Where:
    value: float
    i: int             # 1-based cell
    j: int
    x: float           # CRS (or model) coordinates of its centre
    y: float


@dataclass
class Figures:
    cells: int                 # cells counted (outside the boundary zone)
    cell_area: float           # m²
    inundated_area: dict       # depth limit -> m² of initially dry land flooded deeper
    hazard_area: dict          # class -> m² of initially dry land
    max_land_depth: object     # Where or None
    runup: object              # Where: highest bed elevation reached by the flood
    max_speed: object          # Where, anywhere wet
    max_land_speed: object     # Where, on initially dry land
    first_land_arrival: object  # Where: earliest arrival in a single cell of initially dry land
    first_flood: object        # Where: first time a connected area of land is flooded, at its first cell
    first_flood_cells: int     # the size of that area it waited for
    open_edges: list           # sides of the model's grid ("west", ...) where initially dry land is flooded
    gauges: list               # GaugeFigures


@dataclass
class GaugeFigures:
    name: str
    arrival: object            # s, or None when never reached
    dry_at_start: bool
    ground: float              # m, bed elevation at the start
    largest_depth: float       # m
    highest_surface: object    # m, None when the gauge stayed dry (its "surface" is the ground)
    largest_speed: float       # m/s


def gauge_figures(g):
    wet = g.depth > 0.0
    return GaugeFigures(g.name, g.arrival(), not g.wet_at_start, float(g.bed[0]) if len(g.bed) else np.nan,
                        float(np.max(g.depth)) if len(g.depth) else 0.0,
                        float(np.max(g.surface[wet])) if np.any(wet) else None,
                        float(np.max(g.speed)) if len(g.depth) else 0.0)


def open_edges(run, flooded):
    """The sides of the grid where initially dry land is flooded in the row
    or column just inside the boundary zone: there the result depends on the
    edge treatment, not on the site."""
    w, e = WEST_COLUMNS + run.zone_margin, EAST_COLUMNS + run.zone_margin
    s, n = SOUTH_ROWS + run.zone_margin, NORTH_ROWS + run.zone_margin
    if run.nx <= w + e + 1 or run.ny <= s + n + 1:
        return []
    inner = flooded[s:run.ny - n, w:run.nx - e]
    rings = {"west": inner[:, 0], "east": inner[:, -1], "south": inner[0, :], "north": inner[-1, :]}
    return [side for side, ring in rings.items() if np.any(ring)]


def _where(run, value, pick):
    """The cell of the largest (pick = max) or smallest value, first in order."""
    if not np.any(np.isfinite(value)):
        return None
    flat = np.nanargmax(value) if pick == "max" else np.nanargmin(value)
    j, i = np.unravel_index(flat, value.shape)
    x, y = run.place(j, i)
    return Where(float(value[j, i]), int(i) + 1, int(j) + 1, x, y)


def land(run):
    """Initially dry land: less than the model's wet depth of water at the start."""
    return run.dry_at_start


def hazard_classes(run, method, land_use, mask):
    """(class of each cell of mask, -1 elsewhere; class names; colours) by
    the method, from the one-step maps where the run has them."""
    d = np.where(mask, run.max_depth, np.nan)
    return hazard.classes_of(method, d, run.max_speed, land_use, dv=run.max_depth_velocity,
                             one_step=run.max_hazard_rating)


def compute(run, land_use="urban", method="uk"):
    inside = ~boundary_zone(run.nx, run.ny, run.zone_margin)
    dry = land(run) & inside
    area = run.dx * run.dx
    flooded = dry & (run.max_depth > 0.0)

    def only(mask, a):
        return np.where(mask, a, np.nan)

    inundated = {d: float(np.count_nonzero(flooded & (run.max_depth >= d))) * area for d in DEPTH_BANDS}
    classes, names, _ = hazard_classes(run, method, land_use, flooded)
    hazard_area = {name: float(np.count_nonzero(classes == k)) * area for k, name in enumerate(names)}
    gauges = [gauge_figures(g) for g in run.gauges]
    size = min_cells(run.dx)
    first = first_connected_area(run.arrival, flooded, size)
    first_where = None
    if first is not None:
        x, y = run.place(first.j, first.i)
        first_where = Where(first.time, first.i + 1, first.j + 1, x, y)
    everywhere = land(run) & (run.max_depth > 0.0)
    return Figures(
        cells=int(np.count_nonzero(inside)), cell_area=area, inundated_area=inundated, hazard_area=hazard_area,
        max_land_depth=_where(run, only(flooded, run.max_depth), "max"),
        runup=_where(run, only(flooded, run.bed0), "max"),
        max_speed=_where(run, only(inside & (run.max_depth > 0.0), run.max_speed), "max"),
        max_land_speed=_where(run, only(flooded, run.max_speed), "max"),
        first_land_arrival=_where(run, only(flooded, run.arrival), "min"),
        first_flood=first_where, first_flood_cells=size, open_edges=open_edges(run, everywhere),
        gauges=gauges)
