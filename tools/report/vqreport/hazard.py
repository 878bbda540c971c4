"""Flood hazard to people from depth and velocity.

Hazard rating HR = d (v + 0.5) + DF (depth d in m, speed v in m/s) with the
debris factor DF and the four classes of the UK method for flood risks to
people (Defra and Environment Agency, R&D Technical Report FD2320/TR2, 2006;
FD2321/TR1 for the guidance on mapping):

    HR < 0.75           low          ("caution")
    0.75 <= HR < 1.25   moderate     ("danger for some")
    1.25 <= HR < 2.0    significant  ("danger for most")
    HR >= 2.0           extreme      ("danger for all")

Debris factor by depth and land use:

    depth               pasture/arable  woodland  urban
    d <= 0.25 m         0               0         0
    0.25 < d <= 0.75 m  0               0.5       1
    d > 0.75 m or
    v > 2 m/s           0.5             1         1
"""

import numpy as np

CLASSES = ["low", "moderate", "significant", "extreme"]
BOUNDS = [0.75, 1.25, 2.0]                 # HR class limits
COLOURS = ["#f2e34c", "#f59b23", "#e0361c", "#7a0c2e"]
DEBRIS = {                                  # DF for the three bands above
    "pasture": (0.0, 0.0, 0.5),
    "woodland": (0.0, 0.5, 1.0),
    "urban": (0.0, 1.0, 1.0),
}


def debris_factor(d, v, land_use):
    low, mid, high = DEBRIS[land_use]
    return np.where(d <= 0.25, low, np.where((d > 0.75) | (v > 2.0), high, mid))


def rating(d, v, land_use="urban"):
    """HR from depth d and speed v; NaN where d is NaN or 0 (never flooded)."""
    d = np.asarray(d, dtype=float)
    v = np.nan_to_num(np.asarray(v, dtype=float), nan=0.0)
    hr = d * (v + 0.5) + debris_factor(d, v, land_use)
    return np.where(np.isfinite(d) & (d > 0), hr, np.nan)


def classify(hr):
    """Class index 0..3 of each rating; -1 where there is none."""
    c = np.digitize(np.nan_to_num(hr, nan=-1.0), BOUNDS)
    return np.where(np.isfinite(hr), c, -1)
