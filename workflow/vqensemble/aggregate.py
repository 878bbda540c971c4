"""The ensemble's products: one CF NetCDF file of per-cell statistics and
members.csv, one row per member.

Members that failed are listed in members.csv with their message and left
out of the statistics (with a warning naming them); the weights of the
others are used as they are (the statistics divide by their sum).
"""

import csv
import json
import math
import os
import sys

import netCDF4
import numpy as np

from vqensemble import arrivals, statistics
from vqformats import FormatError
from vqformats import georef as georef_file

FILL = np.float32(9.96921e36)
# Values of all members for this many cells at a time.
CELLS_PER_PASS = 4_000_000


def warn(text):
    print(f"vornaquell-ensemble: warning: {text}", file=sys.stderr)


def member_nc(ens, name):
    return os.path.join(ens.member_dir(name), "output", "vornaquell.nc")


def flooded_cells(ds, rows):
    """Over rows j0..j1 of a member's open file: the cells of land dry at the
    start (bed above the member's still water) that the flood reached, and
    the largest depth on that land (None: no such land); None for a file
    with no time written."""
    if ds.dimensions["time"].size == 0:
        return None
    ds.set_auto_mask(False)
    depth = ds["max_depth"][rows.start : rows.stop, :]
    bed0 = ds["bed"][0, rows.start : rows.stop, :] - ds["bed_change"][0, rows.start : rows.stop, :]
    ds.set_auto_mask(True)
    dry = bed0 > 0.0
    return int((dry & (depth > 0.0)).sum()), (depth[dry].max() if dry.any() else None)


class FloodedLand:
    """Inundated area and largest depth on land dry at the start of one
    member, gathered over the passes of the statistics."""

    def __init__(self):
        self.cells, self.largest, self.timeless = 0, None, False

    def add(self, found):
        if found is None:
            self.timeless = True
            return
        self.cells += found[0]
        if found[1] is not None:
            self.largest = found[1] if self.largest is None else max(self.largest, found[1])

    def values(self, dx):
        if self.timeless:
            return math.nan, math.nan
        return float(self.cells) * dx * dx, np.float32(0.0) if self.largest is None else self.largest


def member_land(ens, name):
    land = FloodedLand()
    with netCDF4.Dataset(member_nc(ens, name)) as ds:
        land.add(flooded_cells(ds, slice(0, ds["max_depth"].shape[0])))
    return land.values(ens.dx)


# The hazard of the flow as it was at one step, where every member's file has it.
ONE_STEP = ("max_depth_velocity", "max_hazard_rating")


def one_step_maps(ens, names):
    found = set(ONE_STEP)
    for name in names:
        with netCDF4.Dataset(member_nc(ens, name)) as ds:
            found &= set(ds.variables)
    return [v for v in ONE_STEP if v in found]


def read_blocks(ens, names, rows, land, extra=()):
    """max_depth, max_speed and arrival_time (and the extra maps) of rows
    j0..j1 of every member, (members, rows, nx), NaN where a member's value
    is undefined; the members' flooded land of those rows added to `land`."""
    out = {v: [] for v in ("max_depth", "max_speed", "arrival_time", *extra)}
    for name in names:
        with netCDF4.Dataset(member_nc(ens, name)) as ds:
            for v in out:
                a = ds[v][rows.start : rows.stop, :]
                out[v].append(np.ma.filled(a.astype(np.float64), np.nan))
            land[name].add(flooded_cells(ds, rows))
    return {v: np.stack(a) for v, a in out.items()}


def cell_statistics(ens, names, w):
    """Per-cell statistics of the members, and each member's flooded land
    (name -> FloodedLand), from one reading of their files."""
    # the grid of the members' files: the site's, turned back, when they ran beside georef.json
    with netCDF4.Dataset(member_nc(ens, names[0])) as ds:
        ny, nx = ds["max_depth"].shape
    np_, nt = len(ens.percentiles), len(ens.thresholds)
    out = {
        "max_depth_max": np.zeros((ny, nx)),
        "max_depth_mean": np.zeros((ny, nx)),
        "max_depth_percentile": np.zeros((np_, ny, nx)),
        "exceedance_probability": np.zeros((nt, ny, nx)),
        "max_speed_max": np.zeros((ny, nx)),
        "max_speed_mean": np.zeros((ny, nx)),
        "max_speed_percentile": np.zeros((np_, ny, nx)),
        "arrival_time_min": np.zeros((ny, nx)),
        "arrival_time_max": np.zeros((ny, nx)),
        "arrival_time_mean": np.zeros((ny, nx)),
        "arrival_time_percentile": np.zeros((np_, ny, nx)),
        "arrival_probability": np.zeros((ny, nx)),
    }
    extra = one_step_maps(ens, names)
    for v in extra:
        out.update({v + "_max": np.zeros((ny, nx)), v + "_mean": np.zeros((ny, nx)),
                    v + "_percentile": np.zeros((np_, ny, nx))})
    land = {name: FloodedLand() for name in names}
    step = max(1, CELLS_PER_PASS // max(1, (3 + len(extra)) * len(names) * nx))
    for j0 in range(0, ny, step):
        rows = slice(j0, min(ny, j0 + step))
        block = read_blocks(ens, names, rows, land, extra)
        for v in extra:
            # as the speed: undefined where every member stays dry, 0 in a member that does
            a = block.pop(v)
            never_wet = np.isnan(a).all(axis=0)
            a = np.nan_to_num(a, nan=0.0)
            out[v + "_max"][rows] = np.where(never_wet, np.nan, a.max(axis=0))
            out[v + "_mean"][rows] = np.where(never_wet, np.nan, statistics.weighted_mean(a, w))
            out[v + "_percentile"][:, rows] = np.where(
                never_wet, np.nan, statistics.weighted_percentiles(a, w, ens.percentiles))
            del a
        depth = block.pop("max_depth")
        out["max_depth_max"][rows] = depth.max(axis=0)
        out["max_depth_mean"][rows] = statistics.weighted_mean(depth, w)
        out["max_depth_percentile"][:, rows] = statistics.weighted_percentiles(depth, w, ens.percentiles)
        out["exceedance_probability"][:, rows] = statistics.exceedance(depth, w, ens.thresholds)
        del depth
        speed = block.pop("max_speed")
        never_wet = np.isnan(speed).all(axis=0)
        speed = np.nan_to_num(speed, nan=0.0)  # never wet: no flow
        for key, v in (
            ("max_speed_max", speed.max(axis=0)),
            ("max_speed_mean", statistics.weighted_mean(speed, w)),
        ):
            out[key][rows] = np.where(never_wet, np.nan, v)
        out["max_speed_percentile"][:, rows] = np.where(
            never_wet, np.nan, statistics.weighted_percentiles(speed, w, ens.percentiles)
        )
        del speed
        arrival = block.pop("arrival_time")
        reached = ~np.isnan(arrival)
        arrival = np.where(reached, arrival, np.inf)
        share = np.tensordot(w, reached.astype(np.float64), axes=(0, 0))
        out["arrival_probability"][rows] = share / w.sum()
        with np.errstate(invalid="ignore", divide="ignore"):
            mean = np.tensordot(w, np.where(reached, arrival, 0.0), axes=(0, 0)) / share
        out["arrival_time_mean"][rows] = np.where(share > 0.0, mean, np.nan)
        out["arrival_time_min"][rows] = arrival.min(axis=0)
        out["arrival_time_max"][rows] = arrival.max(axis=0)
        out["arrival_time_percentile"][:, rows] = statistics.weighted_percentiles(arrival, w, ens.percentiles)
        del arrival
    for k in ("arrival_time_min", "arrival_time_max", "arrival_time_percentile"):
        out[k][np.isinf(out[k])] = np.nan
    return out, land


VARIABLES = {
    "max_depth_max": ("m", "ensemble maximum of the largest water depth", "sea_floor_depth_below_sea_surface"),
    "max_depth_mean": ("m", "weighted mean of the largest water depth", "sea_floor_depth_below_sea_surface"),
    "max_depth_percentile": ("m", "weighted percentile of the largest water depth", None),
    "exceedance_probability": ("1", "weighted probability that the largest water depth exceeds the threshold", None),
    "max_speed_max": ("m s-1", "ensemble maximum of the largest speed", "sea_water_speed"),
    "max_speed_mean": ("m s-1", "weighted mean of the largest speed (0 in members where the cell stays dry)", None),
    "max_speed_percentile": ("m s-1", "weighted percentile of the largest speed", None),
    "max_depth_velocity_max": ("m2 s-1", "ensemble maximum of the largest depth-velocity product of one step", None),
    "max_depth_velocity_mean": ("m2 s-1", "weighted mean of the largest depth-velocity product of one step", None),
    "max_depth_velocity_percentile": ("m2 s-1", "weighted percentile of the largest depth-velocity product of one step",
                                      None),
    "max_hazard_rating_max": ("m2 s-1", "ensemble maximum of the largest hazard rating d (v + 0.5) of one step", None),
    "max_hazard_rating_mean": ("m2 s-1", "weighted mean of the largest hazard rating d (v + 0.5) of one step", None),
    "max_hazard_rating_percentile": ("m2 s-1", "weighted percentile of the largest hazard rating d (v + 0.5) of one step",
                                     None),
    "arrival_time_min": ("s", "earliest arrival time of the flood over the members", None),
    "arrival_time_max": ("s", "latest arrival time of the flood; undefined where a member never reaches the cell", None),
    "arrival_time_mean": ("s", "weighted mean arrival time over the members that reach the cell", None),
    "arrival_time_percentile": ("s", "weighted percentile of the arrival time (never reached counts as latest)", None),
    "arrival_probability": ("1", "weighted probability that the flood reaches the cell", None),
    "bed": ("m", "bed elevation of the base scenario, positive up, from the still water of the base", None),
}


def read_georef(ens):
    path = os.path.join(ens.base, "georef.json")
    if not os.path.isfile(path):
        return None
    try:
        return georef_file.read(path)
    except FormatError as e:
        raise SystemExit(f"vornaquell-ensemble: {e}")


def write_nc(ens, names, weights, stats, coords_from, georef, path):
    """The statistics as one CF file, written to a temporary name first."""
    with netCDF4.Dataset(member_nc(ens, coords_from)) as ds:
        ds.set_auto_mask(False)
        x, y = ds["x"][:], ds["y"][:]
        xattrs = {k: ds["x"].getncattr(k) for k in ds["x"].ncattrs()}
        yattrs = {k: ds["y"].getncattr(k) for k in ds["y"].ncattrs()}
        # a member run beside georef.json writes its file on the site's map
        # already (the turn undone, x and y in the CRS)
        on_map = "crs" in ds.variables
        if ds.dimensions["time"].size > 0:
            # the member's initial bed, lowered by its offset: back to the base's
            bed0 = ds["bed"][0].astype(np.float64) - ds["bed_change"][0].astype(np.float64)
            stats = dict(stats, bed=bed0 + ens.by_name[coords_from].offset)
    transpose = False
    if georef is not None and not on_map:
        a0, a1, a2, b0, b1, b2 = georef.transform
        i, j = np.arange(ens.nx), np.arange(ens.ny)
        if a2 == 0.0 and b1 == 0.0:
            x, y = a0 + a1 * i, b0 + b2 * j
        elif a1 == 0.0 and b2 == 0.0:  # turned by a quarter: the model's rows run along the site's x
            transpose = True
            x, y = a0 + a2 * j, b0 + b1 * i
        else:
            raise SystemExit(f"vornaquell-ensemble: {ens.base}/georef.json: the grid is not turned by a multiple of 90 degrees")
        xattrs = {"units": "m", "standard_name": "projection_x_coordinate", "long_name": "easting of the cell centre", "axis": "X"}
        yattrs = {"units": "m", "standard_name": "projection_y_coordinate", "long_name": "northing of the cell centre", "axis": "Y"}
    # Coordinates that increase, as GIS expect them: a grid turned by half or
    # a quarter turn runs backwards along a CRS axis.
    flip_x = -1 if len(x) > 1 and x[1] < x[0] else 1
    flip_y = -1 if len(y) > 1 and y[1] < y[0] else 1
    x, y = np.asarray(x)[::flip_x], np.asarray(y)[::flip_y]
    tmp = path + ".tmp"
    with netCDF4.Dataset(tmp, "w", format="NETCDF4") as out:
        out.setncatts({
            "Conventions": "CF-1.8",
            "title": "Ensemble statistics of a vornaquell flood study",
            "source": "vornaquell-ensemble",
            "ensemble": ens.file,
            "members": np.int32(len(names)),
            "member_names": " ".join(names),
            "member_weights": " ".join(repr(float(v)) for v in weights),
            "left_out": " ".join(m.name for m in ens.members if m.name not in names),
            "percentile_method": "smallest member value whose cumulative weight, in increasing order, reaches p/100 of the total weight",
        })
        if ens.options:
            out.setncattr("member_options", " ".join(ens.options))
        if georef is not None and georef.description:  # the base's, for the ensemble's report
            out.setncattr("description", georef.description)
        out.createDimension("y", len(y))
        out.createDimension("x", len(x))
        out.createDimension("percentile", len(ens.percentiles))
        out.createDimension("threshold", len(ens.thresholds))
        for name, values, attrs in (
            ("x", x, xattrs),
            ("y", y, yattrs),
            ("percentile", ens.percentiles, {"units": "percent", "long_name": "weighted percentile of the members"}),
            ("threshold", ens.thresholds, {"units": "m", "long_name": "threshold of the largest water depth"}),
        ):
            v = out.createVariable(name, "f8", (name,))
            v.setncatts(attrs)
            v[:] = np.asarray(values, dtype=np.float64)
        if georef is not None:
            crs = out.createVariable("crs", "i4", ())
            crs.setncatts({"crs_wkt": georef.crs_wkt, "spatial_ref": georef.crs_wkt})
            if georef.epsg:
                crs.setncattr("epsg_code", f"EPSG:{georef.epsg}")
        for key, (units, long_name, standard_name) in VARIABLES.items():
            if key not in stats:
                continue
            data = stats[key].astype(np.float32)
            if transpose:
                data = np.swapaxes(data, -1, -2)
            data = data[..., ::flip_y, ::flip_x]
            dims = ("y", "x")
            if key.endswith("_percentile"):
                dims = ("percentile",) + dims
            if key == "exceedance_probability":
                dims = ("threshold",) + dims
            v = out.createVariable(key, "f4", dims, zlib=True, complevel=4, fill_value=FILL)
            attrs = {"units": units, "long_name": long_name}
            if standard_name:
                attrs["standard_name"] = standard_name
            if georef is not None:
                attrs["grid_mapping"] = "crs"
            v.setncatts(attrs)
            v[:] = np.where(np.isnan(data), FILL, data)
    os.replace(tmp, path)


SOURCE_COLUMNS = ("initial_surface", "initial_bed_change")


def write_members_csv(ens, rows, gauges, path):
    cols = ["name", "inflow_factor", "offset", "roughness_factor", "inflow", "duration", "weight", "status",
            "exit_status", "run_time_s", "message", "continued_from_s", "inundated_area_m2", "max_depth_dry_land_m"]
    # the columns of the sources after those every table has, and only in an
    # ensemble of sources: a script that reads the columns by their place
    # reads the table of any other ensemble as it always has
    cols += [k for k in SOURCE_COLUMNS if any(r.get(k) for r in rows)]
    cols += [f"arrival_s_{g}" for g in gauges]
    with open(path + ".tmp", "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(cols)
        for r in rows:
            w.writerow(["" if r.get(c) is None else r.get(c) for c in cols])
    os.replace(path + ".tmp", path)


def fmt(v):
    """Shortest text that reads back as the value (a model value as float)."""
    if v is None or (isinstance(v, (float, np.floating)) and math.isnan(v)):
        return ""
    if isinstance(v, np.float32):
        return str(v)
    return repr(v) if isinstance(v, float) else v


def main(ens, nc_path, csv_path):
    rows, ok, weights, gauge_names = [], [], [], []
    for m in ens.members:
        s = ens.status(m.name)
        row = {"name": m.name, "inflow_factor": fmt(m.inflow_factor), "offset": fmt(m.offset),
               "roughness_factor": fmt(m.roughness_factor),
               "inflow": os.path.relpath(m.inflow, ens.dir) if m.inflow else "",
               "duration": fmt(m.duration if m.duration is not None else ens.control.comp_time),
               "initial_surface": os.path.relpath(m.initial_surface, ens.dir) if m.initial_surface else "",
               "initial_bed_change": os.path.relpath(m.initial_bed_change, ens.dir) if m.initial_bed_change else "",
               "weight": fmt(m.weight)}
        if s is None:
            s = {"exit_status": None, "message": "the member has not run", "run_time_s": None}
        row["exit_status"] = s["exit_status"]
        row["run_time_s"] = s.get("run_time_s")
        # the simulated times from which a stopped run of the member went on
        row["continued_from_s"] = " ".join(fmt(t) for t in s.get("continued_from_s", []))
        if s["exit_status"] == 0:
            row["status"] = "ok"
            if ens.gauges:
                # worked out by the member's job; here for a member run before it did
                found = s.get("gauge_arrivals")
                if found is None:
                    found = arrivals.of_member(os.path.dirname(member_nc(ens, m.name)))
                for g, t in found:
                    if g not in gauge_names:
                        gauge_names.append(g)
                    row[f"arrival_s_{g}"] = t
            ok.append(m.name)
            weights.append(m.weight)
        else:
            row["status"] = "failed"
            row["message"] = s.get("message", "")
            warn(f"member {m.name} failed ({s['exit_status']}: {row['message']}); it is left out of the aggregate")
        rows.append(row)
    w = statistics.usable_weights(np.array(weights, dtype=np.float64))
    stats, land = (None, {}) if not ok or w.sum() <= 0.0 else cell_statistics(ens, ok, w)
    for row in rows:
        if row["status"] == "ok":
            found = land[row["name"]].values(ens.dx) if row["name"] in land else member_land(ens, row["name"])
            row["inundated_area_m2"], row["max_depth_dry_land_m"] = (fmt(v) for v in found)
    write_members_csv(ens, rows, gauge_names, csv_path)
    if not ok:
        raise SystemExit("vornaquell-ensemble: every member failed; no statistics (see members.csv)")
    if stats is None:
        raise SystemExit("vornaquell-ensemble: the members that ran have a total weight of 0; no statistics")
    georef = read_georef(ens)
    write_nc(ens, ok, weights, stats, ok[0], georef, nc_path)
    if georef is not None:
        try:
            from vqensemble import geotiff
        except ImportError:
            warn("no GDAL for Python (python3-gdal): the maps stay in ensemble.nc only")
            return
        geotiff.write(nc_path, [k for k in VARIABLES if k in stats or k == "bed"], ens.percentiles, ens.thresholds,
                      os.path.join(os.path.dirname(nc_path), "gis"))
