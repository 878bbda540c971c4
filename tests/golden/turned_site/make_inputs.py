#!/usr/bin/python3
"""Writes the inputs of the golden scenario turned_site.

The example site (examples/site: sea to the north, buildings, land cover)
prepared by vornaquell-prepare on a grid of 20 m cells with the wave from the
north, so that the grid is turned by 90 degrees, over the 420 s in which the
crest of the wave floods the town, a snapshot every 60 s; then given a moving bed:
the control file's sediment records, and a non-erodible mask on the edges of
the model and under every cell that buildings cover by half or more.

    tests/golden/turned_site/make_inputs.py PREPARE_BINARY

PREPARE_BINARY is a build's vornaquell-prepare; the files are written beside
this script. Running it again gives the same files.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "..", "..", "..", "examples", "site")

SEDIMENT_RECORDS = """yes                           sediment switch: move the bed
mask.dat                      non-erodible mask
0 8.0                         uniform bed-load coefficient and grain size
none
0.0002                        grain diameter [m]
none
0.4                           porosity
2.65                          relative density
"""


def prepare(binary, out):
    site = lambda name: os.path.join(SITE, name)
    subprocess.run([binary, "--dem", site("dem.tif"), "--buildings", site("buildings.gpkg"),
                    "--landcover", site("landcover.tif"), "--roughness-table", site("roughness.csv"),
                    "--wave", site("wave.csv"), "--offshore", "north", "--dx", "20", "--duration", "420",
                    "--out", out], check=True, stdout=subprocess.DEVNULL)


def read_grid(path):
    """The header line and the values (i, j) of a grid file: blocks of ny
    values for i = 1..nx, ten 8-column fields a line."""
    with open(path) as f:
        lines = f.read().splitlines()
    return lines[0], [float(l[k:k + 8]) for l in lines[1:] for k in range(0, len(l), 8)]


def write_mask(occ_path, nx, ny, out_path):
    _, occ = read_grid(occ_path)
    lines = ["non-erodible mask: the edges of the model and the cells under buildings"]
    for i in range(1, nx + 1):
        block = []
        for j in range(1, ny + 1):
            edge = i <= 2 or i >= nx - 1 or j <= 2 or j >= ny - 1
            built = occ[(i - 1) * ny + (j - 1)] >= 50.0
            block.append("%8.2f" % (1.0 if edge or built else 0.0))
        lines += ["".join(block[k:k + 10]) for k in range(0, ny, 10)]
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "site")
        prepare(sys.argv[1], out)
        for name in ("bathy.dat", "rough.dat", "occ.dat"):
            shutil.copy(os.path.join(out, name), os.path.join(HERE, name))
        with open(os.path.join(out, "vornaquell.ctl")) as f:
            records = f.read().splitlines(keepends=True)
        # record 1: a snapshot every 60 s, to keep the kept results small
        dtmax, comp_time, _ = records[0].split()[:3]
        records[0] = "%s %s 60.0                  dtmax, comp_time, dtout [s]\n" % (dtmax, comp_time)
        # record 10, the sediment switch, is the last one prepare writes
        assert records[-1].startswith("no "), records[-1]
        with open(os.path.join(HERE, "vornaquell.ctl"), "w") as f:
            f.write("".join(records[:-1]) + SEDIMENT_RECORDS)
    with open(os.path.join(HERE, "bathy.dat")) as f:
        nx, ny = (int(v) for v in f.readline().split()[:2])
    write_mask(os.path.join(HERE, "occ.dat"), nx, ny, os.path.join(HERE, "mask.dat"))


if __name__ == "__main__":
    main()
