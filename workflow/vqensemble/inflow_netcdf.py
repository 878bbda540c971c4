#!/usr/bin/python3
"""A NetCDF boundary record written out as the CSV record the program reads
alike: `time,surface` for surface(time), `time,j1,...,jN` for surface(time, j).

    inflow_netcdf.py FILE          # the CSV on standard output

The values are taken as the program takes them, in single precision, and
written so that they read back exactly: a member's scaled copy of the record
then starts from the values a run of the file itself would see. Run as a
program of its own, as the members of an ensemble run in threads of one
process and the NetCDF library is not for threads.
"""

import sys

import netCDF4
import numpy as np

SECONDS = ("", "s", "second", "seconds")


def fail(path, why):
    print(f"{path}: {why}", file=sys.stderr)
    raise SystemExit(1)


def values(path, var, what):
    var.set_auto_maskandscale(False)
    v = np.asarray(var[:])
    # a sample holding the variable's fill value (its own, or the library's
    # default for the type) is missing
    fill = getattr(var, "_FillValue", None)
    if fill is None:
        fill = netCDF4.default_fillvals.get(var.dtype.str[1:])
    # the value is taken in single precision, as the program takes it
    v32 = v.astype(np.float32)
    if fill is not None:
        missing = v32 == np.float32(fill)
        if missing.any():
            n = int(np.argwhere(missing)[0][0]) + 1
            fail(path, f"{what} at time index {n} holds the fill value: a missing sample")
    return v32


def main(path):
    try:
        ds = netCDF4.Dataset(path)
    except OSError as e:
        fail(path, f"cannot read the NetCDF file ({e})")
    with ds:
        for name in ("time", "surface"):
            if name not in ds.variables:
                fail(path, f"no variable {name}")
        t, s = ds["time"], ds["surface"]
        if len(t.dimensions) != 1:
            fail(path, "the variable time must have the one dimension time")
        if not 1 <= len(s.dimensions) <= 2 or s.dimensions[0] != t.dimensions[0]:
            fail(path, "the variable surface must be surface(time) or surface(time, j), time first")
        units = getattr(t, "units", "")
        if units not in SECONDS and not units.startswith(("seconds since", "s since")):
            fail(path, f"the units of time are '{units}'; give the times in seconds from the start of the run")
        times = values(path, t, "time")
        surface = values(path, s, "surface")
    if surface.ndim == 1:
        surface = surface[:, None]
        header = ["time", "surface"]
    else:
        if surface.shape[1] == 0:
            fail(path, "the variable surface has no boundary row")
        header = ["time"] + [f"j{j}" for j in range(1, surface.shape[1] + 1)]
    out = [",".join(header)]
    for k in range(len(times)):
        out.append(",".join(repr(float(v)) for v in (times[k], *surface[k])))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: inflow_netcdf.py FILE", file=sys.stderr)
        raise SystemExit(2)
    main(sys.argv[1])
