#!/usr/bin/python3
"""Draws the exported largest water depth of a site as a PNG, on the site's
map whatever way the grid was turned: north up in the raster's own CRS,
with the flooded land outlined, a north arrow and a colour scale to the
99th percentile of the flooded land.

    examples/site/plot_max_depth.py /tmp/site/output/gis/max_depth.tif examples/site/max_depth.png
"""
import os
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.ticker import MaxNLocator
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
WIDTH_IN = 6.4


def north_up(ds):
    """The raster on a north-up grid of its CRS (a grid turned on the map
    has a rotated geotransform)."""
    gt = ds.GetGeoTransform()
    if gt[2] == 0.0 and gt[4] == 0.0 and gt[5] < 0.0:
        return ds
    return gdal.Warp("", ds, format="MEM", resampleAlg="near")


def crs_name(ds):
    srs = osr.SpatialReference(wkt=ds.GetProjection())
    code = srs.GetAuthorityCode(None)
    return "EPSG:%s" % code if code else srs.GetName()


def flooded_land(ds, gpkg):
    """The cells inside the export's polygons of flooded land (all cells
    without them): the colour scale is that of the water on land, not of
    the sea."""
    if not os.path.exists(gpkg):
        return np.ones((ds.RasterYSize, ds.RasterXSize), dtype=bool)
    mask = gdal.GetDriverByName("MEM").Create("", ds.RasterXSize, ds.RasterYSize, 1, gdal.GDT_Byte)
    mask.SetGeoTransform(ds.GetGeoTransform())
    mask.SetProjection(ds.GetProjection())
    gdal.Rasterize(mask, gpkg, burnValues=[1])
    return mask.GetRasterBand(1).ReadAsArray() == 1


def main():
    src, png = sys.argv[1], sys.argv[2]
    ds = north_up(gdal.Open(src))
    band = ds.GetRasterBand(1)
    z = band.ReadAsArray().astype(float)
    if band.GetNoDataValue() is not None:
        z[z == band.GetNoDataValue()] = np.nan
    x0, dx, _, y1, _, dy = ds.GetGeoTransform()
    extent = [x0, x0 + dx * ds.RasterXSize, y1 + dy * ds.RasterYSize, y1]
    width, height = extent[1] - extent[0], extent[3] - extent[2]
    fig, ax = plt.subplots(figsize=(WIDTH_IN, min(max(WIDTH_IN * height / width, 3.0), 9.0)), dpi=80)
    gpkg = os.path.join(os.path.dirname(src), "flooded.gpkg")
    on_land = flooded_land(ds, gpkg)
    flooded = z[np.isfinite(z) & (z > 0) & on_land]
    top = float(np.ceil(np.percentile(flooded, 99))) if flooded.size else 1.0
    im = ax.imshow(z, extent=extent, cmap="viridis_r", vmin=0.0, vmax=top)
    # the flooded land, as the export's polygons outline it
    if os.path.exists(gpkg):
        vectors = ogr.Open(gpkg)
        for f in vectors.GetLayer(0):
            ring = f.GetGeometryRef().GetGeometryRef(0)
            pts = np.array(ring.GetPoints())
            ax.plot(pts[:, 0], pts[:, 1], color="red", linewidth=1.0)
    ax.annotate("", xy=(0.95, 0.92), xytext=(0.95, 0.80), xycoords="axes fraction",
                arrowprops=dict(arrowstyle="-|>", color="black"))
    ax.text(0.95, 0.96, "N", transform=ax.transAxes, ha="center", va="center", fontweight="bold")
    ax.set_title("largest water depth (m); red: flooded land")
    ax.set_xlabel("easting (m), %s" % crs_name(ds))
    ax.set_ylabel("northing (m)")
    ax.ticklabel_format(useOffset=False, style="plain")
    ax.xaxis.set_major_locator(MaxNLocator(nbins=4))
    largest = float(flooded.max()) if flooded.size else 0.0
    bar = fig.colorbar(im, ax=ax, shrink=0.8, extend="max" if largest > top else "neither")
    bar.set_label("to the 99th percentile on land; largest there %.2f m" % largest)
    fig.tight_layout()
    fig.savefig(png)


if __name__ == "__main__":
    main()
