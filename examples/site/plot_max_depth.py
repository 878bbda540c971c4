#!/usr/bin/python3
"""Draws the exported largest water depth of the example site as a PNG.

    examples/site/plot_max_depth.py /tmp/site/output/gis/max_depth.tif examples/site/max_depth.png
"""
import os
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from osgeo import gdal, ogr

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
    im = ax.imshow(z, extent=extent, cmap="viridis_r", vmin=0.0, vmax=6.0)
    # the flooded land, as the export's polygons outline it
    gpkg = os.path.join(os.path.dirname(src), "flooded.gpkg")
    if os.path.exists(gpkg):
        vectors = ogr.Open(gpkg)
        for f in vectors.GetLayer(0):
            ring = f.GetGeometryRef().GetGeometryRef(0)
            pts = np.array(ring.GetPoints())
            ax.plot(pts[:, 0], pts[:, 1], color="red", linewidth=1.0)
    ax.set_title("largest water depth (m); red: flooded land")
    ax.set_xlabel("easting (m), EPSG:25832")
    ax.set_ylabel("northing (m)")
    ax.ticklabel_format(useOffset=False, style="plain")
    ax.set_xticks(np.arange(extent[0], extent[1] + 1, 400.0))
    fig.colorbar(im, ax=ax, shrink=0.8, extend="max")
    fig.tight_layout()
    fig.savefig(png)


if __name__ == "__main__":
    main()
