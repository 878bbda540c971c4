"""Flood hazard to people from depth and velocity.

Hazard rating HR = d (v + 0.5) + DF (depth d in m, speed v in m/s) with the
debris factor DF and the four classes of the UK method for flood risks to
people (Defra and Environment Agency, R&D Technical Report FD2320/TR2, 2006;
FD2321/TR1 for the guidance on mapping):

    HR < 0.75           low          ("caution")
    0.75 <= HR < 1.25   moderate     ("danger for some")
    1.25 <= HR < 2.0    significant  ("danger for most")
    HR >= 2.0           extreme      ("danger for all")

From a run with the one-step hazard maps, d (v + 0.5) is the largest the
cell reached at any one step (the model's max_hazard_rating); the debris
factor, a band of depth and speed, is taken from the largest depth and the
largest speed, on the safe side. Without those maps d and v are the largest
depth and the largest speed, which seldom come together (on the safe side
again, often far).

Debris factor by depth and land use:

    depth               pasture/arable  woodland  urban
    d <= 0.25 m         0               0         0
    0.25 < d <= 0.75 m  0               0.5       1
    d > 0.75 m or
    v > 2 m/s           0.5             1         1


The Australian combined hazard curves: the six classes H1-H6 of depth d,
speed v and their product d v of the Australian Institute for Disaster
Resilience, Australian Disaster Resilience Guideline 7-3 Flood Hazard
(2017), its vulnerability thresholds. A cell takes the first class whose
three limits it keeps:

    class   d [m]    v [m/s]   d v [m²/s]
    H1      0.3      2.0       0.3     generally safe for vehicles, people and buildings
    H2      0.5      2.0       0.6     unsafe for small vehicles
    H3      1.2      2.0       0.6     unsafe for vehicles, children and the elderly
    H4      2.0      2.0       1.0     unsafe for vehicles and people
    H5      4.0      4.0       4.0     unsafe for vehicles and people; all buildings vulnerable to
                                       structural damage, some less robust ones to failure
    H6      beyond                     unsafe for vehicles and people; all building types
                                       vulnerable to failure

with d v the largest product of one step (the model's max_depth_velocity)
where the run has it. The limits are compared in single precision, the
precision of the model's maps: a depth the model wrote as 0.3 m keeps the
limit of 0.3 m, which its double, 0.30000001, would not.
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


def rating(d, v, land_use="urban", one_step=None):
    """HR from depth d and speed v, or from one_step, the largest d (v + 0.5)
    of one step, where given; NaN where d is NaN or 0 (never flooded)."""
    d = np.asarray(d, dtype=float)
    v = np.nan_to_num(np.asarray(v, dtype=float), nan=0.0)
    flow = d * (v + 0.5) if one_step is None else np.nan_to_num(np.asarray(one_step, dtype=float), nan=0.0)
    hr = flow + debris_factor(d, v, land_use)
    return np.where(np.isfinite(d) & (d > 0), hr, np.nan)


def classify(hr):
    """Class index 0..3 of each rating; -1 where there is none."""
    c = np.digitize(np.nan_to_num(hr, nan=-1.0), BOUNDS)
    return np.where(np.isfinite(hr), c, -1)


AUSTRALIAN_CLASSES = ["H1", "H2", "H3", "H4", "H5", "H6"]
AUSTRALIAN_LIMITS = np.array([  # d [m], v [m/s], d v [m²/s] of H1..H5
    (0.3, 2.0, 0.3), (0.5, 2.0, 0.6), (1.2, 2.0, 0.6), (2.0, 2.0, 1.0), (4.0, 4.0, 4.0)], dtype=np.float32)
AUSTRALIAN_COLOURS = ["#fff3b0", "#f7d070", "#f59b23", "#e0361c", "#a3122b", "#4a0a1e"]


def classify_australian(d, v, dv=None):
    """Class index 0..5 (H1..H6) of depth d, speed v and product dv (the
    product of the largest depth and speed where not given); -1 where the
    cell was never flooded."""
    d = np.asarray(d, dtype=np.float32)
    v = np.nan_to_num(np.asarray(v, dtype=np.float32), nan=0.0)
    dv = d * v if dv is None else np.nan_to_num(np.asarray(dv, dtype=np.float32), nan=0.0)
    c = np.full(d.shape, len(AUSTRALIAN_LIMITS), dtype=int)
    for k in range(len(AUSTRALIAN_LIMITS) - 1, -1, -1):
        dl, vl, dvl = AUSTRALIAN_LIMITS[k]
        c = np.where((d <= dl) & (v <= vl) & (dv <= dvl), k, c)
    return np.where(np.isfinite(d) & (d > 0), c, -1)


METHODS = ("uk", "australian")


def classes_of(method, d, v, land_use="urban", dv=None, one_step=None):
    """(class index of each cell, -1 for none; the class names; their colours)."""
    if method == "australian":
        return classify_australian(d, v, dv), AUSTRALIAN_CLASSES, AUSTRALIAN_COLOURS
    return classify(rating(d, v, land_use, one_step)), CLASSES, COLOURS
