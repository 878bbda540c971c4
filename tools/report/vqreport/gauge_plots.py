"""Time series at the gauges, one panel a gauge: the water surface where the
gauge is wet (a dry cell has no surface: the model's level there is the
ground), the ground and the water on it for a gauge on land, and the speed."""

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from .maps import DPI  # noqa: E402

PANEL_HEIGHT_IN = 2.2
SURFACE_COLOUR = "#1f4e9c"
GROUND_COLOUR = "#8c6d46"
WATER_COLOUR = "#9ecae1"


def plot(path, gauges):
    n = len(gauges)
    fig, axes = plt.subplots(n, 1, figsize=(10.0, 1.0 + PANEL_HEIGHT_IN * n), dpi=DPI, sharex=True, squeeze=False)
    for ax, g in zip(axes[:, 0], gauges):
        t = g.time
        wet = g.depth > 0.0
        surface = np.where(wet, g.surface, np.nan)
        ax.plot(t, surface, color=SURFACE_COLOUR, linewidth=1.2, label="surface")
        title = g.name
        if not g.wet_at_start:
            # on land: the ground, and the water standing on it
            ground = g.bed
            ax.plot(t, ground, color=GROUND_COLOUR, linewidth=1.0, label="ground")
            ax.fill_between(t, ground, np.where(wet, g.surface, ground), color=WATER_COLOUR, linewidth=0)
            top = float(np.max(g.depth)) if len(g.depth) else 0.0
            title += (" (on land: largest depth %.2f m)" % top) if np.any(wet) else " (on land: stays dry)"
        ax.set_ylabel("elevation [m]")
        ax.set_title(title, loc="left", fontsize=10)
        ax.grid(True, alpha=0.3)
        arrival = g.arrival()
        if arrival is not None:
            ax.axvline(arrival, color="#888888", linestyle="--", linewidth=0.8)
        sp = ax.twinx()
        sp.plot(t, g.speed, color="#c0392b", linewidth=1.0, label="speed")
        sp.set_ylabel("speed [m/s]", color="#c0392b")
        sp.set_ylim(bottom=0.0)
    axes[-1, 0].set_xlabel("time [s]")
    fig.tight_layout()
    fig.savefig(path, dpi=DPI)
    plt.close(fig)
