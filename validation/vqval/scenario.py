"""A model scenario written to a folder, run, and its gauge records read back.

Laboratory benchmarks are run Froude-scaled: lengths x SCALE, times x sqrt(SCALE),
so that the shallow laboratory depths lie well above the model's 0.4 m floor of
the face depth. Everything here works at model scale; the benchmarks scale back.
"""
import json
import math
import os
import shutil
import subprocess

import numpy as np
from vqformats import gauges as gauge_file
from vqformats import grid as grid_file

SCALE = 50.0                  # model length / laboratory length
TIME_SCALE = math.sqrt(SCALE)  # model time / laboratory time
MAX_SERIES = 27               # values of the inflow series the control file holds
LAND_WALL = 100.0             # m (model), bed of the high land that stands for a wall
DATUM_TOLERANCE = 1e-3        # m (model), beds apart by more are told apart


def manning_at_model_scale(n_lab):
    """Manning's n of a laboratory bed carried to model scale (n ~ length^(1/6))."""
    return n_lab * SCALE ** (1.0 / 6.0)


def write_grid(path, values, dx, header_text=None):
    """A grid file: header, then one block of ny values per column i, ten a line."""
    nx, ny = values.shape
    with open(path, "w") as f:
        if header_text is None:
            f.write("%5d%5d%10.2f%10.2f%10.4f\n" % (nx, ny, 0.0, 0.0, dx))
        else:
            f.write(header_text + "\n")
        for i in range(nx):
            col = values[i]
            for k in range(0, ny, 10):
                f.write("".join("%8.3f" % v for v in col[k:k + 10]) + "\n")


def read_grid(path):
    """A grid file written by the model; vals[i-1, j-1] is cell (i, j)."""
    return grid_file.read(path)[1]


class Scenario:
    """One model run: bed, roughness, inflow series and gauges at model scale."""

    def __init__(self, folder, bed, dx, comp_time, series, n_manning, gauges, dtmax=1.0, record=None):
        self.folder = folder
        self.bed = bed              # (nx, ny) bed elevation, m, positive up
        self.dx = dx
        self.comp_time = comp_time
        self.series = list(series)  # surface at the western edge, equal steps over 0..comp_time
        self.n_manning = n_manning
        self.gauges = gauges        # name -> (i, j), 1-based cells
        self.dtmax = dtmax
        # (time, surface) of the western edge at model scale, given to the
        # model as a boundary record (--inflow); the series is then unused
        self.record = record
        # the bed the flow sees in a cell is its centre (--shoreline
        # centre-bed, and the choices that include it) rather than its lowest
        # corner; set from the options by take_options()
        self.centre_bed = False
        self.subgrid_bed = False
        if not 2 <= len(self.series) <= MAX_SERIES:
            raise ValueError("the inflow series holds %d values" % len(self.series))

    def write(self):
        if os.path.isdir(self.folder):
            shutil.rmtree(self.folder)
        os.makedirs(os.path.join(self.folder, "output"))
        write_grid(os.path.join(self.folder, "bathy.dat"), self.bed, self.dx)
        ts = " ".join("%.5f" % v for v in self.series)
        with open(os.path.join(self.folder, "vornaquell.ctl"), "w") as f:
            f.write("%.3f %.4f %.4f   dtmax, comp_time, dtout [s]\n" % (self.dtmax, self.comp_time, self.comp_time))
            f.write("1.0 1.0 %d   inflow factors, number of series values\n" % len(self.series))
            f.write(ts + "\n")
            f.write("bathy.dat\n0\n")
            f.write("0 %.8f   uniform n^2\n" % (self.n_manning ** 2))
            f.write("none\n0 0.0\nnone\nno\n")
        if self.record is not None:
            t, eta = self.record
            keep = (t > 0.0) & (t < self.comp_time)
            t = np.concatenate([[0.0], t[keep], [self.comp_time + 1.0]])
            eta = np.interp(t, *self.record)
            with open(os.path.join(self.folder, "inflow.csv"), "w") as f:
                f.write("time,surface\n")
                for a, b in zip(t, eta):
                    f.write("%.4f,%.6f\n" % (a, b))
        with open(os.path.join(self.folder, "gauges.txt"), "w") as f:
            for name, (i, j) in self.gauges.items():
                f.write("%s %d %d\n" % (name, i, j))

    def run(self, binary, options=(), threads=None, forcing="record"):
        """Runs the model in the folder, driven by the boundary record or by
        the 27 values of the control file (forcing="series"); returns the
        wall time in seconds."""
        env = dict(os.environ)
        if threads:
            env["OMP_NUM_THREADS"] = str(threads)
        self.take_options(options)
        cmd = [binary, "--gauges", "gauges.txt", "--maxima"] + list(options)
        nx, ny = self.bed.shape
        if (nx > 1099 or ny > 1599) and "--large-grid" not in cmd:
            cmd.append("--large-grid")
        if forcing == "record" and self.record is not None:
            cmd += ["--inflow", "inflow.csv"]
        import time
        t0 = time.time()
        with open(os.path.join(self.folder, "console.txt"), "w") as out, \
                open(os.path.join(self.folder, "stderr.txt"), "w+") as err:
            proc = subprocess.Popen(cmd, cwd=self.folder, stdout=out, stderr=err, text=True, env=env)
            # the CPU time of this run alone, whatever else runs beside it
            _, status, usage = os.wait4(proc.pid, 0)
            proc.returncode = os.waitstatus_to_exitcode(status)
            err.seek(0)
            errors = err.read()
        wall = time.time() - t0
        if proc.returncode != 0:
            raise RuntimeError("%s failed in %s (status %d): %s" % (binary, self.folder, proc.returncode, errors))
        self.cost = {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "steps": self.steps()}
        with open(os.path.join(self.folder, "cost.json"), "w") as f:
            json.dump(self.cost, f)
        return wall

    def take_options(self, options):
        """What the model options change in the reading of the run's files."""
        self.centre_bed = centre_bed_option(options)
        self.subgrid_bed = subgrid_bed_option(options)

    def has_run(self):
        """Whether the folder holds a run that ended (its gauges and maxima)."""
        out = os.path.join(self.folder, "output")
        return os.path.isfile(os.path.join(out, "gauges.csv")) and os.path.isfile(os.path.join(out, "max_depth.mdt"))

    def recorded_cost(self):
        """The cost run() recorded in the folder, None for a run without it."""
        try:
            with open(os.path.join(self.folder, "cost.json")) as f:
                return json.load(f)
        except OSError:
            return None

    def steps(self):
        """Time steps of the run: the gauges record the start and every step."""
        first = gauge_file.read(os.path.join(self.folder, "output", "gauges.csv"))[0]
        return len(first.time) - 1

    def gauge_records(self):
        """name -> dict of arrays time, surface, depth, u, bed (model scale)."""
        out = {}
        for g in gauge_file.read(os.path.join(self.folder, "output", "gauges.csv")):
            out[g.name] = {"time": g.time, "surface": g.surface.astype(float), "depth": g.depth.astype(float),
                           "u": g.u.astype(float), "bed": g.bed.astype(float)}
        return out

    def maxima(self, name):
        return read_grid(os.path.join(self.folder, "output", name + ".mdt"))


def flume_bed(profile, wet_rows, land_rows=3):
    """A flume: the bed profile along x on `wet_rows` rows, between rows of high land.

    Row 1 is the model's ghost row: land with the side walls of land, a copy
    of row 2 without (land_rows = 0, for walls of the model's own). Returns the
    bed and the row of the centre line (1-based)."""
    ghost = 1 if land_rows == 0 else 0
    ny = wet_rows + 2 * land_rows + ghost
    bed = np.full((len(profile), ny), LAND_WALL)
    bed[:, land_rows:land_rows + wet_rows + ghost] = np.asarray(profile)[:, None]
    centre = land_rows + ghost + (wet_rows + 1) // 2
    return bed, centre


def sampled_series(t_model, eta_model, comp_time, t_peak):
    """27 equally spaced values over 0..comp_time, taken from a record; the
    record's peak time t_peak must be a sample time (the caller sets it so)."""
    ts = np.linspace(0.0, comp_time, MAX_SERIES)
    vals = np.interp(ts, t_model, eta_model, left=0.0, right=0.0)
    return ts, vals


def series_window(t_peak, t_before, t_after):
    """Start and end of a run whose 27 samples put one on the peak.

    t_before, t_after: the least time to cover before and after the peak.
    Returns (t_start, t_end, step)."""
    for k in range(1, MAX_SERIES - 1):
        step = t_after / (MAX_SERIES - 1 - k)
        if k * step >= t_before:
            return t_peak - k * step, t_peak + (MAX_SERIES - 1 - k) * step, step
    raise ValueError("no window of %d samples covers the wave" % MAX_SERIES)


# the choices of --shoreline that put the bed of a cell at its centre, and
# measure the depths the model writes from there
CENTRE_BED_CHOICES = ("centre-bed", "head-front")


def shoreline_choices(options):
    """The choices of the model options' --shoreline, as a list ("all" as it is)."""
    options = list(options)
    for k, o in enumerate(options):
        value = options[k + 1] if o == "--shoreline" and k + 1 < len(options) else o[len("--shoreline="):] \
            if o.startswith("--shoreline=") else None
        if value is not None:
            return value.split(",")
    return []


def centre_bed_option(options):
    """Whether the model options put the bed of a cell at its centre (the
    subgrid bed, which includes the head front, puts it at the lowest point of
    the cell)."""
    choices = shoreline_choices(options)
    if "subgrid" in choices:
        return False
    return choices == ["all"] or any(c in CENTRE_BED_CHOICES for c in choices)


def subgrid_bed_option(options):
    """Whether the model options measure the depths of a cell from the lowest
    point of its subgrid: its lowest corner, or its centre where that lies lower."""
    return "subgrid" in shoreline_choices(options)


def flow_bed(bed):
    """The bed the flow sees in each cell: the lowest of its four corner levels,
    each the mean of the four cells around the corner (the model's own rule)."""
    nx, ny = bed.shape
    corner = bed.copy()
    corner[:-1, :-1] = 0.25 * (bed[:-1, :-1] + bed[1:, :-1] + bed[:-1, 1:] + bed[1:, 1:])
    zb = bed.copy()
    zb[1:, 1:] = np.minimum(np.minimum(corner[:-1, :-1], corner[1:, :-1]), np.minimum(corner[:-1, 1:], corner[1:, 1:]))
    return zb


def runup_surface(scen):
    """Per cell, the highest surface over land reached by the flood (the flow
    bed plus the largest depth, on cells dry at the start that ever held
    0.1 m of water); NaN elsewhere."""
    max_depth = scen.maxima("max_depth")
    zb = scen.bed if scen.centre_bed else np.minimum(flow_bed(scen.bed), scen.bed) if scen.subgrid_bed \
        else flow_bed(scen.bed)
    check_depth_datum(scen, zb)
    reached = (scen.bed >= 0.0) & (max_depth > 0.0)
    return np.where(reached, zb + max_depth, np.nan)


def check_depth_datum(scen, zb):
    """Fails when the depths of the run are not measured from the bed zb this
    reading takes: at the start the surface less the depth of every wet gauge
    is the bed the model measures from. Where the centre and the lowest corner
    of a cell differ (the gauges on a slope), reading one for the other moves
    the run-up by the difference, half a cell's rise."""
    centre, corner = scen.bed, flow_bed(scen.bed)
    for g in gauge_file.read(os.path.join(scen.folder, "output", "gauges.csv")):
        i, j = scen.gauges[g.name]
        if g.depth[0] <= 0.0 or abs(centre[i - 1, j - 1] - corner[i - 1, j - 1]) < DATUM_TOLERANCE:
            continue
        datum = float(g.surface[0]) - float(g.depth[0])
        if abs(datum - zb[i - 1, j - 1]) > DATUM_TOLERANCE:
            raise RuntimeError("%s: the depths at gauge %s are measured from the bed %.4f m, not from the %s %.4f m "
                               "that the run-up is read from" % (scen.folder, g.name, datum,
                                                                 "centre" if scen.centre_bed else
                                                                 "lowest point" if scen.subgrid_bed else "lowest corner",
                                                                 zb[i - 1, j - 1]))
