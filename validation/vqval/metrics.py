"""Comparison of a computed gauge record with a measured one over the main wave."""
import math

import numpy as np

G = 9.81


def solitary_half_duration(depth, height):
    """Time from the crest of a solitary wave to where it has fallen to 1/20 of
    its height (laboratory units)."""
    gamma = math.sqrt(3.0 * height / (4.0 * depth))
    half_length = depth * math.acosh(math.sqrt(20.0)) / gamma
    return half_length / math.sqrt(G * (depth + height))


def travel_time(x, depth, height):
    """Time a long wave of the given height takes over the profile depth(x)."""
    x = np.asarray(x)
    c = np.sqrt(G * np.maximum(depth + height, 1e-6))
    return float(np.trapz(1.0 / c, x))


def compare(t_meas, eta_meas, t_comp, eta_comp, t_window):
    """Peak, crest time and normalised RMS over the window [t0, t1].

    The peak error is relative to the measured peak; the crest time difference
    is computed minus measured; the RMS of the difference over the window is
    divided by the measured peak."""
    t0, t1 = t_window
    wm = (t_meas >= t0) & (t_meas <= t1)
    wc = (t_comp >= t0) & (t_comp <= t1)
    km = np.argmax(np.where(wm, eta_meas, -np.inf))
    kc = np.argmax(np.where(wc, eta_comp, -np.inf))
    peak_m, peak_c = eta_meas[km], eta_comp[kc]
    diff = np.interp(t_meas[wm], t_comp, eta_comp) - eta_meas[wm]
    return {
        "measured": float(peak_m),
        "computed": float(peak_c),
        "peak_error": float(peak_c / peak_m - 1.0),
        "arrival": float(t_comp[kc] - t_meas[km]),
        "nrms": float(math.sqrt(np.mean(diff ** 2)) / peak_m),
    }
