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


# s (laboratory), the interval over which the steepest rise of a wave front is
# taken: four or five samples of the laboratory records (0.04 and 0.05 s apart,
# their surface in steps of 0.3 mm), well under the rise of the benchmarks'
# solitary waves (0.5 to 1.5 s)
RISE_INTERVAL = 0.2


def steepest_rise(t, eta, t_window):
    """The largest rise of the surface within RISE_INTERVAL over the window,
    from the record resampled at the measured times t (m)."""
    t0, t1 = t_window
    ts = t[(t >= t0) & (t <= t1 - RISE_INTERVAL)]
    return float(np.max(eta(ts + RISE_INTERVAL) - eta(ts))) if ts.size else float("nan")


def compare(t_meas, eta_meas, t_comp, eta_comp, t_window):
    """Peak, crest time and normalised RMS over the window [t0, t1].

    The peak error is relative to the measured peak; the crest time difference
    is computed minus measured; the RMS of the difference over the window is
    divided by the measured peak. The front's steepness is the computed
    steepest rise over the measured one, each in the window about its own
    crest: a wave that steepens where the measured one keeps its form (no
    dispersion to hold it) has a ratio above 1."""
    t0, t1 = t_window
    wm = (t_meas >= t0) & (t_meas <= t1)
    wc = (t_comp >= t0) & (t_comp <= t1)
    km = np.argmax(np.where(wm, eta_meas, -np.inf))
    kc = np.argmax(np.where(wc, eta_comp, -np.inf))
    peak_m, peak_c = eta_meas[km], eta_comp[kc]
    diff = np.interp(t_meas[wm], t_comp, eta_comp) - eta_meas[wm]
    shift = t_comp[kc] - t_meas[km]   # each front taken before its own crest
    return {
        "measured": float(peak_m),
        "computed": float(peak_c),
        "peak_error": float(peak_c / peak_m - 1.0),
        "arrival": float(t_comp[kc] - t_meas[km]),
        "nrms": float(math.sqrt(np.mean(diff ** 2)) / peak_m),
        "steepness": (steepest_rise(t_meas + shift, lambda ts: np.interp(ts, t_comp, eta_comp), (t0 + shift, t1 + shift))
                      / steepest_rise(t_meas, lambda ts: np.interp(ts, t_meas, eta_meas), t_window)),
    }
