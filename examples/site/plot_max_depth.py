#!/usr/bin/python3
"""Draws the exported largest water depth of the example site as a PNG.

    examples/site/plot_max_depth.py /tmp/site/output/gis/max_depth.tif examples/site/max_depth.png
"""
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from osgeo import gdal

gdal.UseExceptions()


def main():
    src, png = sys.argv[1], sys.argv[2]
    ds = gdal.Open(src)
    band = ds.GetRasterBand(1)
    z = band.ReadAsArray().astype(float)
    z[z == band.GetNoDataValue()] = np.nan
    x0, dx, _, y1, _, dy = ds.GetGeoTransform()
    extent = [x0, x0 + dx * ds.RasterXSize, y1 + dy * ds.RasterYSize, y1]
    fig, ax = plt.subplots(figsize=(6.4, 4.4), dpi=80)
    im = ax.imshow(z, extent=extent, cmap="Blues", vmin=0.0)
    ax.set_title("largest water depth (m), EPSG:25832")
    ax.set_xlabel("easting (m)")
    ax.set_ylabel("northing (m)")
    ax.ticklabel_format(useOffset=False, style="plain")
    fig.colorbar(im, ax=ax, shrink=0.8)
    fig.tight_layout()
    fig.savefig(png)


if __name__ == "__main__":
    main()
