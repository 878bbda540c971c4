"""Solitary waves on a composite beach ending in a vertical wall (cases A, B, C).

The western edge stands on the incident gauge G4 and is driven by its record;
the flume runs to the wall, which is high land, as are the side walls."""
import math
import os

import numpy as np

from . import labdata, metrics
from .scenario import SCALE, TIME_SCALE, LAND_WALL, Scenario, flume_bed, manning_at_model_scale, series_window

DEPTH = 0.218          # m, flume depth (laboratory)
BEACH_TOE = 15.04      # m, start of the beach, at G5
SLOPES = [(53.0, 4.36), (150.0, 2.93), (13.0, 0.90)]   # (1 in s, length m) from the toe on
WALL = BEACH_TOE + sum(length for _, length in SLOPES)  # 23.23 m
WALL_COLUMNS = 4       # columns of high land that make the wall
N_LAB = 0.01           # Manning's n of the smooth laboratory bed


def depth_at(x):
    """Still-water depth of the flume at x (m from the wave-maker)."""
    x = np.asarray(x, dtype=float)
    h = np.full(x.shape, DEPTH)
    start = BEACH_TOE
    for s, length in SLOPES:
        run = np.clip(x - start, 0.0, length)
        h = h - run / s
        start += length
    return h


def build(folder, case, data_dir=None, dx_lab=0.02, wet_rows=20, land_rows=3, records=None):
    """The scenario of one case; returns (scenario, context for the comparison).

    The records come from the data folder, or are given as (time, {gauge: surface})."""
    t, rec = records if records is not None else labdata.composite_beach_records(data_dir, case)
    x4 = labdata.COMPOSITE_INCIDENT[case]
    n_wet = int(math.floor((WALL - x4) / dx_lab))   # cells whose centre lies before the wall
    x = x4 + dx_lab * np.arange(n_wet)
    profile = np.concatenate([-depth_at(x) * SCALE, np.full(WALL_COLUMNS, LAND_WALL)])
    bed, centre = flume_bed(profile, wet_rows, land_rows)

    height = labdata.COMPOSITE_HEIGHT[case] * DEPTH
    tw = metrics.solitary_half_duration(DEPTH, height)
    k4 = np.argmax(rec["G4"])
    t_peak = t[k4]
    t_after = metrics.travel_time(np.append(x, WALL), depth_at(np.append(x, WALL)), height) + 2.5 * tw
    t_start, t_end, step = series_window(t_peak, 1.5 * tw, t_after)
    t_samples = t_start + step * np.arange(27)
    series = np.interp(t_samples, t, rec["G4"], left=0.0, right=0.0) * SCALE

    gauges = {"G4": (1, centre)}
    gauges.update({n: (int(round((xg - x4) / dx_lab)) + 1, centre) for n, xg in labdata.COMPOSITE_GAUGES.items()})
    gauges["G4in"] = (2, centre)          # the first interior cell
    gauges["wall"] = (n_wet, centre)      # the last cell before the wall
    record = ((t - t_start) * TIME_SCALE, rec["G4"] * SCALE)
    scen = Scenario(folder, bed, dx_lab * SCALE, (t_end - t_start) * TIME_SCALE, series,
                    manning_at_model_scale(N_LAB), gauges, record=record)
    ctx = {"case": case, "t": t, "records": rec, "t_start": t_start, "tw": tw, "height": height, "x4": x4,
           "imposed_peak": float(series.max()) / SCALE}
    return scen, ctx


def evaluate(scen, ctx):
    """Table rows for the gauges, and the wall run-up, in laboratory units."""
    comp = scen.gauge_records()
    t, rec = ctx["t"], ctx["records"]
    lab_time = {n: ctx["t_start"] + r["time"] / TIME_SCALE for n, r in comp.items()}
    lab_eta = {n: r["surface"] / SCALE for n, r in comp.items()}
    rows = []
    tw = ctx["tw"]
    x4 = ctx["x4"]
    k4 = np.argmax(rec["G4"])
    for name, xg in labdata.COMPOSITE_GAUGES.items():
        if name not in rec:
            continue
        xs = np.linspace(x4, xg, 200)
        t_exp = t[k4] + metrics.travel_time(xs, depth_at(xs), ctx["height"])
        near = (t >= t_exp - tw) & (t <= t_exp + tw)
        t_crest = t[near][np.argmax(rec[name][near])]
        row = metrics.compare(t, rec[name], lab_time[name], lab_eta[name], (t_crest - tw, t_crest + tw))
        row["gauge"] = name
        rows.append(row)
    runup = float(np.max(lab_eta["wall"]))
    measured = labdata.COMPOSITE_WALL_RUNUP[ctx["case"]]
    first_cell = float(np.max(lab_eta["G4in"]))
    summary = {"runup": runup, "runup_measured": measured, "runup_error": runup / measured - 1.0,
               "first_cell_loss": 1.0 - first_cell / ctx["imposed_peak"]}
    series = {"lab_time": lab_time, "lab_eta": lab_eta}
    return rows, summary, series
