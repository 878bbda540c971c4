"""The figures of the report, all outside the boundary zone."""

from dataclasses import dataclass

import numpy as np

from . import hazard
from .boundary_zone import boundary_zone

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
    first_land_arrival: object  # Where: earliest arrival on initially dry land
    gauges: list               # (name, arrival or None, largest depth, largest surface, largest speed)


def _where(run, value, pick):
    """The cell of the largest (pick = max) or smallest value, first in order."""
    if not np.any(np.isfinite(value)):
        return None
    flat = np.nanargmax(value) if pick == "max" else np.nanargmin(value)
    j, i = np.unravel_index(flat, value.shape)
    x, y = run.place(j, i)
    return Where(float(value[j, i]), int(i) + 1, int(j) + 1, x, y)


def land(run):
    """Initially dry land: the bed at the start stands above the still water level 0."""
    return run.bed0 > 0.0


def compute(run, land_use="urban"):
    inside = ~boundary_zone(run.nx, run.ny, run.zone_margin)
    dry = land(run) & inside
    area = run.dx * run.dx
    flooded = dry & (run.max_depth > 0.0)

    def only(mask, a):
        return np.where(mask, a, np.nan)

    inundated = {d: float(np.count_nonzero(flooded & (run.max_depth >= d))) * area for d in DEPTH_BANDS}
    classes = hazard.classify(hazard.rating(only(flooded, run.max_depth), run.max_speed, land_use))
    hazard_area = {name: float(np.count_nonzero(classes == k)) * area for k, name in enumerate(hazard.CLASSES)}
    gauges = []
    for g in run.gauges:
        gauges.append((g.name, g.arrival(), float(np.max(g.depth)), float(np.max(g.surface)),
                       float(np.max(g.speed))))
    return Figures(
        cells=int(np.count_nonzero(inside)), cell_area=area, inundated_area=inundated, hazard_area=hazard_area,
        max_land_depth=_where(run, only(flooded, run.max_depth), "max"),
        runup=_where(run, only(flooded, run.bed0), "max"),
        max_speed=_where(run, only(inside & (run.max_depth > 0.0), run.max_speed), "max"),
        max_land_speed=_where(run, only(flooded, run.max_speed), "max"),
        first_land_arrival=_where(run, only(flooded, run.arrival), "min"),
        gauges=gauges)
