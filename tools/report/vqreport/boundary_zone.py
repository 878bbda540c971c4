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


DESCRIPTION = ("the inflow column (i = 1), the two eastern columns (i = nx − 1, whose surface the update leaves as "
               "it was, and the radiating column i = nx), the ghost row (j = 1), the explicit rows along the "
               "southern edge (j = 2, 3) and along the northern edge (j = ny − 1, ny)")
