"""Time series at the gauges: surface and speed against time, one panel a gauge."""

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from .maps import DPI  # noqa: E402

PANEL_HEIGHT_IN = 2.2


def plot(path, gauges):
    n = len(gauges)
    fig, axes = plt.subplots(n, 1, figsize=(10.0, 1.0 + PANEL_HEIGHT_IN * n), dpi=DPI, sharex=True, squeeze=False)
    for ax, g in zip(axes[:, 0], gauges):
        ax.plot(g.time, g.surface, color="#1f4e9c", linewidth=1.2, label="surface")
        ax.set_ylabel("surface [m]", color="#1f4e9c")
        ax.set_title(g.name, loc="left", fontsize=10)
        ax.grid(True, alpha=0.3)
        arrival = g.arrival()
        if arrival is not None:
            ax.axvline(arrival, color="#888888", linestyle="--", linewidth=0.8)
        sp = ax.twinx()
        sp.plot(g.time, g.speed, color="#c0392b", linewidth=1.0, label="speed")
        sp.set_ylabel("speed [m/s]", color="#c0392b")
        sp.set_ylim(bottom=0.0)
    axes[-1, 0].set_xlabel("time [s]")
    fig.tight_layout()
    fig.savefig(path, dpi=DPI)
    plt.close(fig)
