#!/usr/bin/python3
"""Draws the maps of examples/source after its run, as PNGs beside this script:
  regional.png  the initial surface of the source and the largest surface
                elevation of the regional run, with the site's outline
  site.png      the largest surface elevation at sea and the largest water
                depth on land of the site run
Run from this folder after ./run: /usr/bin/python3 plot_maps.py
"""
import json
import os
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools/formats"))
import vqformats.grid  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def grid(path, decimals=3):
    """A grid file as an array [i - 1, j - 1], read as the other tools read it."""
    return vqformats.grid.read(path, decimals=decimals)[1]


def cell_bed(dep):
    """The bed the flow sees: each cell as deep as its deepest corner, the
    corners the means of their four cells (the first row and column, the
    inflow column and the ghost row, keep their own)."""
    zbc = dep.copy()
    zbc[:-1, :-1] = 0.25 * (dep[:-1, :-1] + dep[1:, :-1] + dep[:-1, 1:] + dep[1:, 1:])
    zb = dep.copy()
    zb[1:, 1:] = np.minimum(np.minimum(zbc[:-1, :-1], zbc[1:, :-1]), np.minimum(zbc[:-1, 1:], zbc[1:, 1:]))
    return zb


def load(name):
    """Bed (moved by the source), initial surface and largest depth of a run,
    as arrays [j, i] (north up), and the extent in km."""
    d = os.path.join(HERE, name)
    g = json.load(open(os.path.join(d, "georef.json")))
    change = grid(os.path.join(HERE, name + "_source", "bed_change.dat"))
    bed = cell_bed(grid(os.path.join(d, "depth.mdt")) + change)
    eta0 = grid(os.path.join(HERE, name + "_source", "initial_surface.dat"))
    hmax = grid(os.path.join(d, "output", "max_depth.mdt"))
    t = g["cell_centre_transform"]
    dx = g["dx"]
    extent = [(t[0] - dx / 2) / 1e3, (t[0] + (g["nx"] - 0.5) * dx) / 1e3,
              (t[3] - dx / 2) / 1e3, (t[3] + (g["ny"] - 0.5) * dx) / 1e3]
    hmax[:, 0] = np.nan  # the ghost row along the southern edge
    return bed.T, eta0.T, hmax.T, change.T, extent


def panel(ax, field, extent, title, cmap, vmin, vmax, label):
    im = ax.imshow(field, origin="lower", extent=extent, cmap=cmap, vmin=vmin, vmax=vmax)
    ax.set_title(title, fontsize=10)
    ax.set_xlabel("easting (km), EPSG:25832")
    plt.colorbar(im, ax=ax, shrink=0.8, label=label)


def main():
    bed, eta0, hmax, change, ext = load("regional")
    sea = bed < 0.0
    fig, axes = plt.subplots(1, 2, figsize=(10, 5.2), dpi=80)
    panel(axes[0], np.where(sea, eta0, np.nan), ext, "initial surface (m): uplift and subsidence",
          "RdBu_r", -2.0, 2.0, "m")
    axes[0].contour(np.linspace(ext[0], ext[1], bed.shape[1]), np.linspace(ext[2], ext[3], bed.shape[0]),
                    change, levels=[-0.5, 0.5, 1.0, 1.5], colors="k", linewidths=0.5)
    surface = np.where(sea, hmax + bed, np.nan)
    panel(axes[1], surface, ext, "largest surface elevation of the regional run (m)", "viridis", 0.0, 2.0, "m")
    site = json.load(open(os.path.join(HERE, "site", "georef.json")))
    t, dx = site["cell_centre_transform"], site["dx"]
    x0, y0 = (t[0] - dx / 2) / 1e3, (t[3] - dx / 2) / 1e3
    x1, y1 = x0 + site["nx"] * dx / 1e3, y0 + site["ny"] * dx / 1e3
    for ax in axes:
        ax.plot([x0, x1, x1, x0, x0], [y0, y0, y1, y1, y0], color="red", linewidth=1.0)
        ax.set_ylabel("northing (km)")
    fig.tight_layout()
    fig.savefig(os.path.join(HERE, "regional.png"))

    bed, eta0, hmax, change, ext = load("site")
    sea = bed < 0.0
    fig, axes = plt.subplots(1, 2, figsize=(10, 5.0), dpi=80)
    panel(axes[0], np.where(sea, hmax + bed, np.nan), ext, "largest surface elevation at sea (m)", "viridis",
          0.0, 3.0, "m")
    panel(axes[1], np.where(~sea & (hmax > 0.0), hmax, np.nan), ext, "largest water depth on land (m)",
          "viridis_r", 0.0, 3.0, "m")
    for ax in axes:
        ax.contour(np.linspace(ext[0], ext[1], bed.shape[1]), np.linspace(ext[2], ext[3], bed.shape[0]), bed,
                   levels=[0.0], colors="k", linewidths=0.6)
        ax.set_ylabel("northing (km)")
    fig.tight_layout()
    fig.savefig(os.path.join(HERE, "site.png"))


if __name__ == "__main__":
    main()
