"""Runs of the example scenario in a temporary folder, for the tests of the
report and of the progress bar."""

import os
import subprocess
import sys
import tempfile

BINARY = os.environ.get("VQ_BINARY", "")
REPORT = os.environ.get("VQ_REPORT", "")
TOOLS = os.path.dirname(REPORT)

# A small beach: 40 x 16 cells of 5 m, a shelf at -4 m rising from i = 20 to
# +2 m at the eastern edge, a block of buildings on the land; a 1.5 m wave
# over 60 s with a snapshot every 10 s.
NX, NY, DX = 40, 16, 5.0
SNAPSHOTS = 6
CONTROL = """1.0 60.0 10.0
1.0 1.0 7
0.0 0.8 1.5 1.2 0.6 0.2 0.0
bathy.dat
0
0 0.0009
none
1 0.0
occ.dat
no
"""
GAUGES = 'offshore 3 8   # cell\nbeach, 152.5, 42.5\n"town, east"\t33 10\n'
# A projected CRS placed so that cell (1, 1) is centred at 500002.5 E, 6000002.5 N.
GEOREF = """{"format": "vornaquell-georef", "version": 1, "crs_wkt": "PROJCRS[\\"ETRS89 / UTM zone 32N\\"]",
 "epsg": 25832, "dx": 5.0, "nx": 40, "ny": 16, "offshore": "west", "turn_degrees": 0,
 "cell_centre_transform": [500002.5, 5.0, 0.0, 6000002.5, 0.0, 5.0]}"""


def bed(i, j):
    return -4.0 if i < 20 else -4.0 + 6.0 * (i - 20) / (NX - 20)


def occupancy(i, j):
    return 80.0 if 32 <= i <= 35 and 6 <= j <= 10 else 0.0


def grid_text(header, value):
    lines = [header]
    for i in range(1, NX + 1):
        vals = [value(i, j) for j in range(1, NY + 1)]
        for k in range(0, NY, 10):
            lines.append("".join("%8.2f" % v for v in vals[k:k + 10]))
    return "\n".join(lines) + "\n"


def small_beach():
    """A fresh folder with the small beach scenario; the caller removes it."""
    work = tempfile.mkdtemp(prefix="vq_report_")
    files = {"vornaquell.ctl": CONTROL,
             "bathy.dat": grid_text("%5d%5d%10.2f%10.2f%10.2f" % (NX, NY, 0.0, 0.0, DX), bed),
             "occ.dat": grid_text("building occupancy in per cent", occupancy)}
    for name, text in files.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    os.mkdir(os.path.join(work, "output"))
    return work


def run_model(folder, *options, **kw):
    return subprocess.run([BINARY, *options], cwd=folder, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, **kw)


def run_report(*args):
    return subprocess.run(["/usr/bin/python3", REPORT, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)


def import_report_modules():
    if TOOLS not in sys.path:
        sys.path.insert(0, TOOLS)
