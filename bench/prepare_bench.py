#!/usr/bin/python3
"""Times vornaquell-prepare on a full-size grid.

Writes a 5000 x 5000 GeoTIFF DEM (2 m cells, 10 km square, UTM zone 32N) and
a GeoPackage of 20 000 building footprints (some overlapping), then prepares
a 1099 x 1599 grid of 6 m cells from them, the best of several runs.

    bench/prepare_bench.py build/tools/prepare/vornaquell-prepare [WORKDIR] [RUNS]
"""
import math
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

X0, Y0, D, N = 500000.0, 5800000.0, 2.0, 5000
DX, NX, NY = 6.0, 1099, 1599
FOOTPRINTS = 20000


def inputs(work):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(25832)
    dem = os.path.join(work, "dem.tif")
    if not os.path.exists(dem):
        ds = gdal.GetDriverByName("GTiff").Create(dem, N, N, 1, gdal.GDT_Float32,
                                                  ["COMPRESS=DEFLATE", "PREDICTOR=3", "TILED=YES"])
        ds.SetGeoTransform([X0, D, 0, Y0 + N * D, 0, -D])
        ds.SetSpatialRef(srs)
        x = (np.arange(N) + 0.5) * D
        for r0 in range(0, N, 500):
            y = Y0 + N * D - (np.arange(r0, r0 + 500) + 0.5) * D - Y0
            z = -20.0 + 0.004 * x[None, :] + 2.0 * np.sin(y[:, None] / 300.0)
            ds.GetRasterBand(1).WriteArray(z.astype(np.float32), 0, r0)
        ds = None
    fp = os.path.join(work, "buildings.gpkg")
    if not os.path.exists(fp):
        rng = np.random.RandomState(3)
        ds = ogr.GetDriverByName("GPKG").CreateDataSource(fp)
        layer = ds.CreateLayer("buildings", srs, ogr.wkbPolygon)
        layer.StartTransaction()
        for _ in range(FOOTPRINTS):
            cx = X0 + 150.0 + rng.uniform(0, NX * DX - 100.0)
            cy = Y0 + 150.0 + rng.uniform(0, NY * DX - 100.0)
            w, h, a = rng.uniform(8, 20), rng.uniform(8, 16), rng.uniform(0, math.pi)
            pts = []
            for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1), (-1, -1)):
                px, py = sx * w / 2, sy * h / 2
                pts.append(f"{cx + px * math.cos(a) - py * math.sin(a)} {cy + px * math.sin(a) + py * math.cos(a)}")
            f = ogr.Feature(layer.GetLayerDefn())
            f.SetGeometry(ogr.CreateGeometryFromWkt(f"POLYGON(({','.join(pts)}))"))
            layer.CreateFeature(f)
        layer.CommitTransaction()
        ds = None
    wave = os.path.join(work, "wave.csv")
    with open(wave, "w") as f:
        f.write("0,0\n600,2\n1800,0\n")
    return dem, fp, wave


def main():
    prepare = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else "/tmp/vq_prepare_bench"
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    os.makedirs(work, exist_ok=True)
    dem, fp, wave = inputs(work)
    out = os.path.join(work, "scenario")
    extent = [X0 + 100.0, Y0 + 100.0, X0 + 100.0 + NX * DX, Y0 + 100.0 + NY * DX]
    best = None
    for _ in range(runs):
        shutil.rmtree(out, ignore_errors=True)
        t = time.perf_counter()
        subprocess.run([prepare, "--dem", dem, "--dx", str(DX), "--extent", *map(str, extent),
                        "--buildings", fp, "--manning", "0.03", "--wave", wave, "--out", out],
                       check=True, stdout=subprocess.DEVNULL)
        dt = time.perf_counter() - t
        best = dt if best is None else min(best, dt)
        print(f"run: {dt:.2f} s")
    print(f"best of {runs}: {best:.2f} s for a {NX} x {NY} grid from a {N} x {N} GeoTIFF and "
          f"{FOOTPRINTS} footprints ({os.cpu_count()} cores)")


if __name__ == "__main__":
    main()
