"""Solitary wave on a plane beach 1:19.85, H/d = 0.0185 (non-breaking).

The western edge stands where the wave is centred at the start of the
benchmark, one wave half-length offshore of the toe, and is driven
by the analytic solitary wave; the maximum run-up is compared with the
laboratory and with the run-up law."""
import math

import numpy as np

from . import labdata, metrics
from .scenario import SCALE, TIME_SCALE, Scenario, flume_bed, manning_at_model_scale, runup_surface, series_window

DEPTH = 0.30           # m, tank depth (laboratory)
COT_BETA = 19.85
H_OVER_D = 0.0185
LAND_EXTENT = 3.0      # depths of dry beach east of the shoreline
N_LAB = 0.01


def runup_law(h_over_d):
    return 2.831 * math.sqrt(COT_BETA) * h_over_d ** 1.25


def build(folder, data_dir, dx_lab=0.02, wet_rows=20, land_rows=3, n_lab=N_LAB, edge_lengths=1.0):
    d, height = DEPTH, H_OVER_D * DEPTH
    gamma = math.sqrt(3.0 * H_OVER_D / 4.0)
    half_length = d * math.acosh(math.sqrt(20.0)) / gamma
    toe = d * COT_BETA
    x_edge = toe + edge_lengths * half_length                     # m offshore of the shoreline
    x = x_edge - dx_lab * np.arange(int((x_edge + LAND_EXTENT * d) / dx_lab) + 1)
    profile = np.where(x >= toe, -d, -x / COT_BETA) * SCALE
    bed, centre = flume_bed(profile, wet_rows, land_rows)

    c = math.sqrt(metrics.G * (d + height))
    tw = metrics.solitary_half_duration(d, height)
    xs = np.linspace(0.0, x_edge, 400)
    t_after = metrics.travel_time(xs, np.maximum(np.where(xs >= toe, d, xs / COT_BETA), 1e-3), height) + 2.5 * tw
    t_start, t_end, step = series_window(0.0, 1.6 * tw, t_after)
    t_samples = t_start + step * np.arange(27)
    series = height / np.cosh(gamma * c * t_samples / d) ** 2 * SCALE
    t_fine = np.arange(t_start, t_end + step, 0.01)
    record = ((t_fine - t_start) * TIME_SCALE, height / np.cosh(gamma * c * t_fine / d) ** 2 * SCALE)
    gauges = {"edge": (1, centre), "toe": (int(round((x_edge - toe) / dx_lab)) + 1, centre)}
    scen = Scenario(folder, bed, dx_lab * SCALE, (t_end - t_start) * TIME_SCALE, series,
                    manning_at_model_scale(n_lab), gauges, record=record)
    return scen, {"depth": d, "centre": centre}


def evaluate(scen, ctx, data_dir):
    surface = runup_surface(scen)
    runup = float(np.nanmax(surface[:, ctx["centre"] - 1])) / SCALE / ctx["depth"]
    lab = labdata.plane_beach_runup(data_dir)
    near = np.abs(lab[:, 0] - H_OVER_D) <= 0.001
    lab_mean = float(lab[near, 1].mean())
    law = runup_law(H_OVER_D)
    return {"runup": runup, "lab_mean": lab_mean, "lab_n": int(near.sum()), "law": law,
            "vs_lab": runup / lab_mean, "vs_law": runup / law}
