#!/usr/bin/python3
"""Writes the inputs of the example site with GDAL's Python bindings.

A stretch of coast in UTM zone 32N (EPSG:25832) whose sea lies to the north:
  dem.tif          elevation, 5 m cells, metres above mean sea level
  landcover.tif    land-cover classes with their names, 5 m cells
  roughness.csv    Manning's n of each class
  buildings.gpkg   a few hundred building footprints, layer "buildings"
  wave.csv         the surface at the offshore edge, time (s) and surface (m)
The values are made up but deterministic: running this again gives the same
files.
"""
import math
import os

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

HERE = os.path.dirname(os.path.abspath(__file__))
EPSG = 25832
X0, Y0 = 568000.0, 6046000.0  # south-west corner
D = 5.0                       # DEM cell size, m
W, H = 320, 240               # 1600 m x 1200 m
SHORE = 760.0                 # shoreline, m north of the southern edge


def srs():
    s = osr.SpatialReference()
    s.ImportFromEPSG(EPSG)
    return s


def centres():
    x = X0 + (np.arange(W) + 0.5) * D
    y = Y0 + H * D - (np.arange(H) + 0.5) * D  # rows from the north
    return np.meshgrid(x - X0, y - Y0)


def shoreline(xr):
    # a shallow bay in the middle of the coast
    return SHORE - 120.0 * np.exp(-((xr - 900.0) / 220.0) ** 2)


def elevation():
    xr, yr = centres()
    s = shoreline(xr)
    d = yr - s  # distance seaward of the shoreline
    sea = -0.02 * d - 6.0 * (1.0 - np.exp(-d / 120.0))        # shelf, steep near the shore
    land = 0.012 * (-d) + 1.5 * np.sin(xr / 170.0) * np.clip(-d / 300.0, 0, 1)
    z = np.where(d > 0, sea, land)
    z += 0.6 * np.exp(-((d + 25.0) / 18.0) ** 2)              # a low dune behind the beach
    return z.astype(np.float32)


def write_raster(name, array, dtype, nodata=None, **opts):
    drv = gdal.GetDriverByName("GTiff")
    ds = drv.Create(os.path.join(HERE, name), W, H, 1, dtype,
                    ["COMPRESS=DEFLATE", "TILED=YES"] + [f"{k}={v}" for k, v in opts.items()])
    ds.SetGeoTransform([X0, D, 0.0, Y0 + H * D, 0.0, -D])
    ds.SetSpatialRef(srs())
    band = ds.GetRasterBand(1)
    if nodata is not None:
        band.SetNoDataValue(nodata)
    band.WriteArray(array)
    return ds, band


CLASSES = [  # class, name, Manning n, colour
    (1, "open water", 0.025, (70, 130, 200)),
    (2, "sand beach", 0.030, (235, 220, 160)),
    (3, "grassland", 0.035, (150, 200, 110)),
    (4, "built-up area", 0.050, (190, 120, 110)),
    (5, "woodland", 0.100, (40, 110, 60)),
]


def landcover(z):
    xr, yr = centres()
    d = yr - shoreline(xr)
    c = np.full((H, W), 3, dtype=np.uint8)
    c[(xr > 1250.0) & (d < -120.0)] = 5
    c[(xr > 350.0) & (xr < 1150.0) & (d < -60.0) & (yr > 120.0)] = 4
    c[(d > -60.0)] = 2
    c[z < 0.0] = 1
    return c


def buildings():
    rng = np.random.RandomState(7)
    path = os.path.join(HERE, "buildings.gpkg")
    if os.path.exists(path):
        os.remove(path)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = ds.CreateLayer("buildings", srs(), ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("kind", ogr.OFTString))
    layer.CreateField(ogr.FieldDefn("storeys", ogr.OFTInteger))
    n = 0
    # blocks of houses along streets 40 m apart, turned a little
    for bx in np.arange(380.0, 1140.0, 38.0):
        for by in np.arange(140.0, 600.0, 34.0):
            if by > shoreline(np.array([bx]))[0] - 90.0 or rng.rand() < 0.08:
                continue
            w, h = rng.uniform(9.0, 16.0), rng.uniform(8.0, 13.0)
            a = math.radians(rng.uniform(-12.0, 12.0))
            cx, cy = X0 + bx + rng.uniform(-3, 3), Y0 + by + rng.uniform(-3, 3)
            pts = []
            for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1), (-1, -1)):
                px, py = sx * w / 2, sy * h / 2
                pts.append(f"{cx + px * math.cos(a) - py * math.sin(a):.2f} "
                           f"{cy + px * math.sin(a) + py * math.cos(a):.2f}")
            f = ogr.Feature(layer.GetLayerDefn())
            f.SetField("kind", "house" if rng.rand() < 0.9 else "shed")
            f.SetField("storeys", int(rng.randint(1, 4)))
            f.SetGeometry(ogr.CreateGeometryFromWkt(f"POLYGON(({','.join(pts)}))"))
            layer.CreateFeature(f)
            n += 1
            if rng.rand() < 0.15:  # an extension overlapping the house
                g = ogr.CreateGeometryFromWkt(
                    f"POLYGON(({cx:.2f} {cy:.2f},{cx + 8:.2f} {cy:.2f},{cx + 8:.2f} {cy + 7:.2f},"
                    f"{cx:.2f} {cy + 7:.2f},{cx:.2f} {cy:.2f}))")
                f = ogr.Feature(layer.GetLayerDefn())
                f.SetField("kind", "house")
                f.SetField("storeys", 1)
                f.SetGeometry(g)
                layer.CreateFeature(f)
                n += 1
    ds = None
    return n


def wave():
    # a leading trough, then a crest of 4 m, over 900 s
    with open(os.path.join(HERE, "wave.csv"), "w") as f:
        f.write("time_s,surface_m\n")
        for t in range(0, 901, 5):
            eta = 4.0 * math.exp(-((t - 300.0) / 90.0) ** 2) - 1.0 * math.exp(-((t - 150.0) / 60.0) ** 2)
            f.write(f"{t},{eta:.3f}\n")


def main():
    z = elevation()
    ds, _ = write_raster("dem.tif", z, gdal.GDT_Float32, nodata=-9999.0, PREDICTOR=3)
    ds = None
    ds, band = write_raster("landcover.tif", landcover(z), gdal.GDT_Byte, nodata=0)
    names = [""] * 6
    colours = gdal.ColorTable()
    for c, name, _, rgb in CLASSES:
        names[c] = name
        colours.SetColorEntry(c, rgb + (255,))
    band.SetCategoryNames(names)
    band.SetColorTable(colours)
    ds = None
    with open(os.path.join(HERE, "roughness.csv"), "w") as f:
        f.write("class,n\n")
        for c, name, n, _ in CLASSES:
            f.write(f"{c},{n}   # {name}\n")
    print(f"{buildings()} footprints")
    wave()


if __name__ == "__main__":
    main()
