#!/usr/bin/python3
"""Writes the two grids of the nesting example from one terrain.

coast/    40 m cells, 80 x 50 (3.2 km x 2 km), origin (0, 0): a shelf 15 m deep
          rising to a beach, with a harbour in the middle of the coast.
harbour/  10 m cells, 118 x 160, origin (2015, 215): the harbour and its
          approaches, 800 m on either side of the entrance. The origin puts the
          centre of its western column on the centre of coast column 51
          (x = 2020 m), and every fourth of its rows' centres on a coast row's.

Both sample the same terrain at their cell centres, so that they differ only
by resolution. Run from this folder: /usr/bin/python3 make_grids.py
"""
import os

import numpy as np


def bed(x, y):
    """Bed elevation [m], positive up, at (x, y) in metres."""
    z = -15.0 + 15.0 * x / 2800.0                              # shelf and beach, shore at x = 2800
    basin = (x > 2560.0) & (x < 3000.0) & (y > 880.0) & (y < 1120.0)
    z = np.where(basin, np.minimum(z, -4.0), z)                # the dredged basin
    arms = (x > 2480.0) & (x < 2600.0) & (((y > 840.0) & (y < 880.0)) | ((y > 1120.0) & (y < 1160.0)))
    arms |= (x > 2560.0) & (x < 2600.0) & (y > 840.0) & (y < 1160.0) & (np.abs(y - 1000.0) > 40.0)
    return np.where(arms, 3.0, z)                              # breakwaters, 40 m thick, entrance 80 m


def write_grid(path, values, x0, y0, dx):
    nx, ny = values.shape
    lines = ["%5d%5d %.2f %.2f %.2f" % (nx, ny, x0, y0, dx)]
    for i in range(nx):
        col = values[i]
        for k in range(0, ny, 10):
            lines.append("".join("%8.2f" % v for v in col[k:k + 10]))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def make(folder, nx, ny, x0, y0, dx):
    x = x0 + (np.arange(nx) + 0.5) * dx
    y = y0 + (np.arange(ny) + 0.5) * dx
    X, Y = np.meshgrid(x, y, indexing="ij")
    os.makedirs(os.path.join(folder, "output"), exist_ok=True)
    write_grid(os.path.join(folder, "bathy.dat"), bed(X, Y), x0, y0, dx)


if __name__ == "__main__":
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    make("coast", 80, 50, 0.0, 0.0, 40.0)
    make("harbour", 118, 160, 2015.0, 215.0, 10.0)
