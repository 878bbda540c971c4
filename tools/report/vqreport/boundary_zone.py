"""The frame of cells where the scheme's edge treatment holds rather than the
flow equations. Their values are the boundary conditions at work (an imposed
inflow level, explicit pressure-only fluxes, a radiating or clamped surface),
not a flow a person would meet: the maps grey them and no figure counts them.

  i = 1            the inflow column, whose surface is imposed
  i = nx - 1, nx   the column whose surface the update leaves as it was, and
                   the radiating eastern column; both carry explicit x fluxes
  j = 1            the ghost row along the southern edge
  j = 2, 3         the explicit x-flux rows along the southern edge (row 2 is
                   also the radiating southern row)
  j = ny - 1, ny   the explicit rows along the northern edge (row ny is the
                   radiating northern row)
"""

import numpy as np

WEST_COLUMNS = 1
EAST_COLUMNS = 2
SOUTH_ROWS = 3
NORTH_ROWS = 2


def boundary_zone(nx, ny, margin=0):
    """(ny, nx) boolean array, True in the boundary zone (index [j-1, i-1]),
    widened by margin cells on every side when asked: the edge treatment
    disturbs the flow a few cells further in, most near the inflow corners."""
    zone = np.zeros((ny, nx), dtype=bool)
    zone[:, :WEST_COLUMNS + margin] = True
    zone[:, max(nx - EAST_COLUMNS - margin, 0):] = True
    zone[:SOUTH_ROWS + margin, :] = True
    zone[max(ny - NORTH_ROWS - margin, 0):, :] = True
    return zone


def describe(georef=None):
    """The zone in words, its sides named as the site's compass has them
    (from georef.json: a turned grid's inflow edge may face any way), or in
    the model's frame (inflow edge west) without one."""
    side = georef.compass if georef is not None and not georef.geographic else (lambda s: s)
    frame = "" if georef is not None and not georef.geographic else " of the model's grid"
    return ("the inflow column along the %s edge (i = 1), the two columns along the %s edge (i = nx − 1, whose "
            "surface the update leaves as it was, and the radiating column i = nx), the ghost row (j = 1) and the "
            "explicit rows (j = 2, 3) along the %s edge, and the explicit rows along the %s edge (j = ny − 1, ny)%s"
            % (side("west"), side("east"), side("south"), side("north"), frame))
