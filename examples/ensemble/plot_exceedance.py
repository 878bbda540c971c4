#!/usr/bin/python3
"""Map of the probability that the largest depth exceeds a threshold, on
land, the way the site lies: in the site's CRS with north up and a north
arrow when the ensemble's base was georeferenced (ensemble.nc then holds
its x and y in that CRS), in the model grid's metres otherwise. The side of
the sea is read from the ground along the edges, so the caption names it
whichever way the grid was turned.

    plot_exceedance.py ENSEMBLE.nc PICTURE.png [THRESHOLD_M]
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import xarray as xr  # noqa: E402

WIDTH_IN = 7.0   # a site wider than tall
TALL_IN = 8.0    # a site taller than wide
BAR_IN = 2.2     # the colour bar and the labels


def sea_side(ds):
    """The side of the map whose edge lies most below still water: 'west',
    'east', 'south' or 'north' of the picture (x to the east, y to the
    north, as ensemble.nc holds them)."""
    bed = np.asarray(ds.bed.values, dtype=float)
    if ds.y.values[-1] < ds.y.values[0]:
        bed = bed[::-1, :]
    edges = {"west": bed[:, 0], "east": bed[:, -1], "south": bed[0, :], "north": bed[-1, :]}
    return max(edges, key=lambda side: np.mean(edges[side] < 0.0))


def frame(ds):
    """(x label, y label, whether x and y are the site's CRS)."""
    if "crs" in ds.variables:
        crs = str(ds.crs.attrs.get("epsg_code", "the site's CRS"))
        return "easting [m], %s" % crs, "northing [m]", True
    return "x [m] (model grid)", "y [m] (model grid)", False


def caption(ds):
    side = sea_side(ds)
    if frame(ds)[2]:
        return "the sea to the %s" % side
    # without a georeference the picture is the model's frame, not a map
    return "the sea on the %s side of the model grid" % side


def figure_size(width, height):
    """Inches of a figure for a map of width x height metres beside its colour bar."""
    if height <= width:
        return WIDTH_IN, min(max((WIDTH_IN - BAR_IN) * height / width + 1.0, 2.8), 9.0)
    return max((TALL_IN - 1.0) * width / height + BAR_IN, 3.5), TALL_IN


def main():
    nc, png = sys.argv[1], sys.argv[2]
    threshold = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5
    with xr.open_dataset(nc, decode_times=False) as ds:
        p = ds.exceedance_probability.sel(threshold=threshold, method="nearest")
        p = p.where(ds.bed > 0.0)  # land only: the sea is deep anyway
        xlabel, ylabel, on_map = frame(ds)
        width = float(abs(ds.x.values[-1] - ds.x.values[0])) or 1.0
        height = float(abs(ds.y.values[-1] - ds.y.values[0])) or 1.0
        fig, ax = plt.subplots(figsize=figure_size(width, height), dpi=80)
        ax.set_facecolor("#c8d8e8")  # sea
        p.plot(ax=ax, vmin=0.0, vmax=1.0, cmap="viridis", cbar_kwargs={"label": "probability"})
        ax.set_title(f"P(largest depth > {float(p.threshold):g} m) on land, {ds.attrs['members']} members")
        ax.set_xlabel(f"{xlabel}; {caption(ds)}")
        ax.set_ylabel(ylabel)
        ax.ticklabel_format(useOffset=False, style="plain")
        ax.set_aspect("equal")
        if on_map:  # the model grid's y need not be north
            ax.annotate("", xy=(0.95, 0.92), xytext=(0.95, 0.78), xycoords="axes fraction",
                        arrowprops=dict(arrowstyle="-|>", color="black"))
            ax.text(0.95, 0.96, "N", transform=ax.transAxes, ha="center", va="center", fontweight="bold")
        fig.tight_layout()
        fig.savefig(png)


if __name__ == "__main__":
    main()
