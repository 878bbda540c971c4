"""Solitary wave on a conical island, case A (H/d about 0.045).

The western edge stands on the line of the incident gauges g1-g4 and is driven
by their mean record; the basin's side walls are high land; run-up is taken
around the island from the largest depths."""
import math

import numpy as np

from . import labdata, metrics
from .scenario import (LAND_WALL, SCALE, TIME_SCALE, Scenario, flow_bed, manning_at_model_scale, runup_surface,
                       series_window)

DEPTH = 0.32
CENTRE = (12.96, 13.80)
TOE_RADIUS, CREST_RADIUS, HEIGHT = 3.6, 1.1, 0.625
X_WEST = 5.76          # the incident gauges
X_EAST = 20.0          # eastern (open) edge, 3.4 m beyond the toe of the island
HALF_WIDTH = 8.0       # half-width of the basin about the island's centre line (4.4 m beside the toe)
GAUGES = {"g6": (9.36, 13.80), "g9": (10.36, 13.80), "g16": (12.96, 11.22), "g22": (15.56, 13.80)}
N_LAB = 0.01
SECTOR = 2.5           # degrees either side of a measured angle


def cone_bed(x, y):
    r = np.hypot(x - CENTRE[0], y - CENTRE[1])
    rise = np.clip((TOE_RADIUS - r) / (TOE_RADIUS - CREST_RADIUS), 0.0, 1.0) * HEIGHT
    return rise - DEPTH


def build(folder, data_dir, dx_lab=0.05, land_rows=3):
    t, rec = labdata.island_records(data_dir)
    incident = np.mean([rec[n] for n in ("g1", "g2", "g3", "g4")], axis=0)
    nx = int(round((X_EAST - X_WEST) / dx_lab)) + 1
    wet_rows = int(round(2 * HALF_WIDTH / dx_lab))
    x = X_WEST + dx_lab * np.arange(nx)
    y = CENTRE[1] - HALF_WIDTH + dx_lab * (np.arange(wet_rows) + 0.5)
    bed = np.full((nx, wet_rows + 2 * land_rows), LAND_WALL)
    bed[:, land_rows:land_rows + wet_rows] = cone_bed(x[:, None], y[None, :]) * SCALE

    height = float(incident.max())
    tw = metrics.solitary_half_duration(DEPTH, height)
    k = np.argmax(incident)
    reach = X_EAST - X_WEST
    t_after = reach / math.sqrt(metrics.G * DEPTH) + 2.0 * tw
    t_start, t_end, step = series_window(t[k], 1.5 * tw, t_after)
    series = np.interp(t_start + step * np.arange(27), t, incident, left=0.0, right=0.0) * SCALE

    def cell(px, py):
        return (int(round((px - X_WEST) / dx_lab)) + 1,
                int(math.floor((py - (CENTRE[1] - HALF_WIDTH)) / dx_lab)) + 1 + land_rows)

    gauges = {"incident": (1, cell(X_WEST, CENTRE[1])[1])}
    gauges.update({n: cell(*p) for n, p in GAUGES.items()})
    record = ((t - t_start) * TIME_SCALE, incident * SCALE)
    scen = Scenario(folder, bed, dx_lab * SCALE, (t_end - t_start) * TIME_SCALE, series,
                    manning_at_model_scale(N_LAB), gauges, record=record)
    ctx = {"t": t, "records": rec, "incident": incident, "t_start": t_start, "tw": tw, "height": height,
           "x": x, "y": y, "land_rows": land_rows}
    return scen, ctx


def evaluate(scen, ctx, data_dir):
    comp = scen.gauge_records()
    t, rec, tw = ctx["t"], ctx["records"], ctx["tw"]
    lab_time = {n: ctx["t_start"] + r["time"] / TIME_SCALE for n, r in comp.items()}
    lab_eta = {n: r["surface"] / SCALE for n, r in comp.items()}
    k = np.argmax(ctx["incident"])
    rows = []
    for name, (gx, gy) in GAUGES.items():
        dist = math.hypot(gx - X_WEST, 0.0)
        t_exp = t[k] + dist / math.sqrt(metrics.G * DEPTH)
        near = (t >= t_exp - 1.5 * tw) & (t <= t_exp + 1.5 * tw)
        t_crest = t[near][np.argmax(rec[name][near])]
        row = metrics.compare(t, rec[name], lab_time[name], lab_eta[name], (t_crest - tw, t_crest + tw))
        row["gauge"] = name
        rows.append(row)

    surface = runup_surface(scen)[:, ctx["land_rows"]:ctx["land_rows"] + len(ctx["y"])] / SCALE + DEPTH
    X, Y = np.meshgrid(ctx["x"], ctx["y"], indexing="ij")
    # 0 degrees towards g16 (south), 90 towards g22 (east, the lee), 270 towards g9 (west, facing the wave)
    angle = np.degrees(np.arctan2(X - CENTRE[0], -(Y - CENTRE[1]))) % 360.0
    angles, measured = labdata.island_runup(data_dir)
    computed = []
    for a in angles:
        diff = np.abs((angle - a + 180.0) % 360.0 - 180.0)
        sel = (diff <= SECTOR) & np.isfinite(surface)
        computed.append(float(surface[sel].max() - DEPTH) if sel.any() else 0.0)
    computed = np.array(computed)
    err = computed / measured - 1.0
    runup = {"angles": angles, "measured": measured, "computed": computed, "errors": err,
             "mean_error": float(np.mean(err)), "mean_abs_error": float(np.mean(np.abs(err)))}
    return rows, runup, {"lab_time": lab_time, "lab_eta": lab_eta}
