"""A frame of the depth at each snapshot, and the animation of them."""

import contextlib
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib import animation  # noqa: E402

from .maps import DPI, nice_top  # noqa: E402

FRAMES_PER_SECOND = 4


def frames(painter, folder, vmax):
    """Writes frames/depth_NNNN.png and depth.gif (and depth.mp4 when ffmpeg
    is there); returns the frame names and the animation names."""
    run = painter.run
    frame_folder = os.path.join(folder, "frames")
    os.makedirs(frame_folder, exist_ok=True)
    for old in os.listdir(frame_folder):         # the frames of an earlier report of the scenario
        if old.startswith("depth_") and old.endswith(".png"):
            os.remove(os.path.join(frame_folder, old))
    top = nice_top(vmax)
    fig, ax = painter.figure("")
    mesh = painter.draw(ax, np.full((run.ny, run.nx), np.nan), cmap="viridis_r", vmin=0.0, vmax=top)
    painter.overlays(ax, sea=True)
    bar = fig.colorbar(mesh, ax=ax, shrink=0.85)
    bar.set_label("water depth on initially dry land [m]")
    hide = painter.zone | ~painter.land

    writers = [("depth.gif", animation.PillowWriter(fps=FRAMES_PER_SECOND))]
    if animation.writers.is_available("ffmpeg"):
        writers.append(("depth.mp4", animation.FFMpegWriter(fps=FRAMES_PER_SECOND)))
    names = []
    with contextlib.ExitStack() as stack:
        for name, w in writers:
            stack.enter_context(w.saving(fig, os.path.join(folder, name), DPI))
        for k, t in enumerate(run.times):
            d = run.depth(k)
            d = np.where(hide | ~(d > 0.0), np.nan, d)
            painter.update(mesh, d)
            ax.set_title("Water depth at t = %.1f s (snapshot %d of %d)" % (t, k + 1, len(run.times)))
            name = os.path.join("frames", "depth_%04d.png" % (k + 1))
            fig.savefig(os.path.join(folder, name), dpi=DPI)
            names.append(name)
            for _, w in writers:
                w.grab_frame()
    plt.close(fig)
    return names, [name for name, _ in writers]
