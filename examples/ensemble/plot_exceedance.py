#!/usr/bin/python3
"""Map of the probability that the largest depth exceeds a threshold.

    plot_exceedance.py ENSEMBLE.nc PICTURE.png [THRESHOLD_M]
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import xarray as xr  # noqa: E402

nc, png = sys.argv[1], sys.argv[2]
threshold = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5
with xr.open_dataset(nc, decode_times=False) as ds:
    p = ds.exceedance_probability.sel(threshold=threshold, method="nearest")
    p = p.where(ds.bed > 0.0)  # land only: the sea is deep anyway
    fig, ax = plt.subplots(figsize=(7.0, 2.8), dpi=80)
    ax.set_facecolor("#c8d8e8")  # sea
    p.plot(ax=ax, vmin=0.0, vmax=1.0, cmap="viridis", cbar_kwargs={"label": "probability"})
    ax.set_title(f"P(largest depth > {float(p.threshold):g} m) on land, {ds.attrs['members']} members")
    ax.set_xlabel("x [m] (wave enters from the west)")
    ax.set_ylabel("y [m]")
    ax.set_aspect("equal")
    fig.tight_layout()
    fig.savefig(png)
