"""The inflow of a member: record 3 scaled or resampled, or an inflow file.

Record 3 holds the surface at the western boundary at equal intervals from 0
to the end of the run. A member with another duration keeps the wave in time:
its record 3 samples the base's series (held at its last value beyond the
base's end) at the new knots. An inflow file (CSV `time,surface`, or a column
per boundary row; or NetCDF, read as its CSV form) goes to the model's
`--inflow` option when the program has it; otherwise it is sampled into
record 3 at the most knots the record holds.
"""

import csv
import functools
import math
import os
import subprocess

# Most values record 3 can hold.
MAX_KNOTS = 27


class ForcingError(Exception):
    pass


# First bytes of a NetCDF file: classic and 64-bit offset, or NetCDF-4 (HDF5).
NETCDF_MAGIC = (b"CDF\x01", b"CDF\x02", b"CDF\x05", b"\x89HDF\r\n\x1a\n")
NETCDF_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "inflow_netcdf.py")
PYTHON = "/usr/bin/python3"


def read_inflow(path, duration):
    """Times and surfaces (one column per boundary row, or one) of an inflow
    file, checked to increase, be finite and cover 0..duration."""
    import numpy as np  # here, not at the start of every member

    header, rows = _records(path, _mtime(path))
    t = np.array([r[0] for r in rows])
    if t[0] > 0.0:
        raise ForcingError(f"{path}: the record starts {t[0]:g} s after the start of the run")
    if t[-1] < duration:
        raise ForcingError(f"{path}: the record ends {duration - t[-1]:g} s before the end of the run ({duration:g} s)")
    return header, t, np.array([r[1:] for r in rows])


def _mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return None


@functools.lru_cache(maxsize=64)
def _records(path, mtime):
    """The header and rows of an inflow file (read once per process and
    version of the file): CSV as it stands, NetCDF through its CSV form."""
    try:
        with open(path, "rb") as f:
            netcdf = f.read(8).startswith(NETCDF_MAGIC)
        if netcdf:
            r = subprocess.run([PYTHON, NETCDF_READER, path], capture_output=True, text=True)
            if r.returncode != 0:
                raise ForcingError((r.stderr.strip().splitlines() or [f"{path}: cannot read the NetCDF file"])[-1])
            lines = r.stdout.splitlines(keepends=True)
        else:
            with open(path, newline="", encoding="utf-8-sig") as f:
                lines = f.readlines()
    except OSError as e:
        raise ForcingError(f"{path}: cannot read the file ({e.strerror})")
    except UnicodeDecodeError:
        raise ForcingError(f"{path}: neither CSV text (UTF-8) nor a NetCDF file")
    numbered = [(n, l) for n, l in enumerate(lines, start=1) if l.strip() and not l.lstrip().startswith("#")]
    if not numbered:
        raise ForcingError(f"{path}: no header line")
    header = next(csv.reader([numbered[0][1]]))
    if len(header) < 2 or header[0].strip() != "time":
        raise ForcingError(f"{path}, line {numbered[0][0]}: the header must start with 'time' and name a surface column")
    last = None
    rows = []
    for n, l in numbered[1:]:
        cells = next(csv.reader([l]))
        if len(cells) != len(header):
            raise ForcingError(f"{path}, line {n}: {len(cells)} values for {len(header)} columns")
        try:
            vals = [float(c) for c in cells]
        except ValueError:
            raise ForcingError(f"{path}, line {n}: a value is not a number")
        if not all(math.isfinite(v) for v in vals):
            raise ForcingError(f"{path}, line {n}: a value is not finite")
        if last is not None and vals[0] <= last:
            raise ForcingError(f"{path}, line {n}: the time {cells[0].strip()} does not increase")
        last = vals[0]
        rows.append(vals)
    if not rows:
        raise ForcingError(f"{path}: no values")
    return header, rows


# --help answers at once; on a machine loaded to its limit it may take a
# while, and a program that did not answer says nothing of its options.
HELP_TIMEOUT_S = 120


@functools.lru_cache(maxsize=None)
def program_has_inflow(program):
    """Whether the program takes --inflow (asked once per process). A program
    that cannot be started or does not answer is an error: the member would
    otherwise run silently with record 3 in place of its whole record."""
    try:
        out = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=HELP_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        raise ForcingError(f"{program} --help did not answer in {HELP_TIMEOUT_S} s: cannot tell whether it takes "
                           "--inflow")
    except OSError as e:
        raise ForcingError(f"{program}: cannot be started ({e.strerror})")
    return "--inflow" in out.stdout + out.stderr


def write_scaled_inflow(path, header, t, s, factor):
    with open(path, "w", encoding="utf-8") as f:
        f.write(",".join(h.strip() for h in header) + "\n")
        for k in range(len(t)):
            f.write(",".join([repr(float(t[k]))] + [repr(float(v * factor)) for v in s[k]]) + "\n")


def resample(times, values, knots):
    """values at `knots` by linear interpolation, held at the ends."""
    import numpy as np

    return np.interp(knots, times, values)


def record3(control, duration, factor, inflow=None):
    """nts and the values of record 3 for a member (None: record 3 unchanged)."""
    import numpy as np

    base_t = np.linspace(0.0, control.comp_time, control.nts)
    if inflow is not None:
        header, t, s = inflow
        if s.shape[1] != 1:
            raise ForcingError("a per-row inflow record needs the model's --inflow option")
        knots = np.linspace(0.0, duration, MAX_KNOTS)
        return MAX_KNOTS, list(resample(t, s[:, 0], knots) * factor)
    if duration == control.comp_time:
        if factor == 1.0:
            return None
        return control.nts, [v * factor for v in control.ts]
    knots = np.linspace(0.0, duration, MAX_KNOTS)
    return MAX_KNOTS, list(resample(base_t, np.array(control.ts), knots) * factor)
