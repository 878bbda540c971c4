#!/usr/bin/python3
"""Writes the inputs of the tsunami-source example with GDAL's Python bindings.

A made-up subduction coast in UTM zone 32N (EPSG:25832), the sea to the west:
an ocean 4 km deep, a continental slope, a shelf 200 m deep at its edge and a
coast with two bays; one terrain sampled twice.
  regional_dem.tif  240 km x 300 km, 2 km cells
  site_dem.tif      the coast around the bays, 31 km x 30 km, 50 m cells
  still.csv         a sea at rest at the regional grid's western edge
With --small the same terrain in coarse cells (regional 6 km, site 500 m),
for the test of the tool chain.
The values are deterministic: running this again gives the same files.
"""
import os
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()

HERE = os.getcwd()
EPSG = 25832
X0, Y0 = 400000.0, 5800000.0  # south-west corner of the regional grid
SITE_X0, SITE_Y0 = 612000.0, 5935000.0  # south-west corner of the site's DEM


def coast(y):
    """Easting of the shoreline [m]: two bays of 2 km."""
    return 630000.0 + 2000.0 * np.cos(2.0 * np.pi * (y - 5950000.0) / 20000.0)


def elevation(x, y):
    """Bed elevation [m], positive up."""
    xc = coast(y)
    z = np.where(x < 520000.0, -4000.0, -4000.0 + 3800.0 * (x - 520000.0) / 60000.0)  # ocean, slope
    shelf = -200.0 * (xc - x) / (xc - 580000.0)
    z = np.where(x >= 580000.0, shelf, z)
    land = 0.0015 * (x - xc)  # 1.5 m a kilometre inland
    return np.where(x >= xc, land, z).astype(np.float32)


def write_raster(name, x0, y0, d, w, h):
    x = x0 + (np.arange(w) + 0.5) * d
    y = y0 + h * d - (np.arange(h) + 0.5) * d  # rows from the north
    xx, yy = np.meshgrid(x, y)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(EPSG)
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(HERE, name), w, h, 1, gdal.GDT_Float32,
                                              ["COMPRESS=DEFLATE", "PREDICTOR=3"])
    ds.SetGeoTransform([x0, d, 0.0, y0 + h * d, 0.0, -d])
    ds.SetSpatialRef(srs)
    ds.GetRasterBand(1).WriteArray(elevation(xx, yy))
    ds = None


def main():
    small = "--small" in sys.argv[1:]
    regional, site = (6000.0, 250.0) if small else (2000.0, 50.0)
    write_raster("regional_dem.tif", X0, Y0, regional, int(240000 / regional), int(300000 / regional))
    write_raster("site_dem.tif", SITE_X0, SITE_Y0, site, int(31000 / site), int(30000 / site))
    with open(os.path.join(HERE, "still.csv"), "w") as f:
        f.write("time,surface\n0,0\n3600,0\n")

if __name__ == "__main__":
    main()
