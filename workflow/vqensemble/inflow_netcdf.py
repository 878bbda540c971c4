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
# Metres per unit of the surface.
METRES_PER = {u: 1.0 for u in ("", "m", "meter", "meters", "metre", "metres")}
METRES_PER.update({u: 0.01 for u in ("cm", "centimeter", "centimeters", "centimetre", "centimetres")})
METRES_PER.update({u: 0.001 for u in ("mm", "millimeter", "millimeters", "millimetre", "millimetres")})


def fail(path, why):
    print(f"{path}: {why}", file=sys.stderr)
    raise SystemExit(1)


def _numbers(var, name):
    v = getattr(var, name, None)
    if v is None or isinstance(v, str):
        return []
    return [float(x) for x in np.atleast_1d(np.asarray(v, dtype=np.float64))]


def values(path, var, what, to_si=1.0):
    """The values of the variable as the program takes them (the CF
    conventions): stored * scale_factor + add_offset in its units, times
    `to_si`, in single precision. A stored number equal to the fill value (its
    own, or the library's default for the type where the variable is filled)
    or a missing_value, or outside valid_range (valid_min, valid_max), is a
    missing sample, refused."""
    var.set_auto_maskandscale(False)
    if var.dtype.kind not in "iuf":
        fail(path, f"the variable {what} holds text, not numbers")
    v = np.asarray(var[:]).astype(np.float64)
    scale, offset = _numbers(var, "scale_factor"), _numbers(var, "add_offset")
    if any(not np.isfinite(x) for x in scale + offset) or (scale and scale[0] == 0.0):
        fail(path, f"the variable {what} has a scale_factor or add_offset that is 0 or not finite")
    fill = _numbers(var, "_FillValue")
    if "_FillValue" not in var.ncattrs():
        default = netCDF4.default_fillvals.get(var.dtype.str[1:])
        fill = [float(default)] if default is not None else []
    low, high = -np.inf, np.inf
    rng = _numbers(var, "valid_range")
    if len(rng) >= 2:
        low, high = rng[0], rng[1]
    low = (_numbers(var, "valid_min") or [low])[0]
    high = (_numbers(var, "valid_max") or [high])[0]

    def same(m):  # compared in the variable's own type: a float variable's fill is a float
        if var.dtype == np.float32:
            return v.astype(np.float32) == np.float32(m)
        return v == m

    for why, found in (("holds the fill value", [same(m) for m in fill]),
                       ("holds the missing_value", [same(m) for m in _numbers(var, "missing_value")]),
                       ("lies outside the valid range", [(v < low) | (v > high)])):
        for mask in found:
            if mask.any():
                k = np.argwhere(mask)[0]
                place = f"{what} at time index {k[0] + 1}" + (f" (row j = {k[1] + 1})" if v.ndim == 2 else "")
                fail(path, f"{place} {why} ({v[tuple(k)]:g}): a missing sample")
    if scale or offset:
        v = v * (scale[0] if scale else 1.0) + (offset[0] if offset else 0.0)
    if to_si != 1.0:
        v = v * to_si
    # the value is taken in single precision, as the program takes it
    return v.astype(np.float32)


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
        surface_units = getattr(s, "units", "")
        if not isinstance(surface_units, str) or surface_units not in METRES_PER:
            fail(path, f"the units of surface are '{surface_units}'; give the surface in m (cm and mm are converted)")
        times = values(path, t, "time")
        surface = values(path, s, "surface", METRES_PER[surface_units])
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
