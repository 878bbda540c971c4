"""The arrival rule of the maxima, computed as the model computes it, in
single precision: a cell wet at the start (at least the wet depth of water)
is reached when its surface stands at its first surface plus the arrival
rise; a cell dry at the start when it holds the wet depth. The first record
(the start) never counts."""

import numpy as np

WET_DEPTH = np.float32(0.1)        # m: a cell holding less is dry, in every product
ARRIVAL_RISE = np.float32(0.05)    # m: rise of the surface that marks the arrival in a wet cell


def wet(depth):
    """Wet by the model's wet depth, element by element."""
    return np.asarray(depth, dtype=np.float32) >= WET_DEPTH


def first_reached(surface, depth):
    """Index of the first record after the start at which the rule holds, or
    None; surface and depth are the series of one cell."""
    s = np.asarray(surface, dtype=np.float32)
    d = np.asarray(depth, dtype=np.float32)
    if len(s) < 2:
        return None
    if d[0] >= WET_DEPTH:
        level = np.float32(s[0] + ARRIVAL_RISE)
        hit = s[1:] >= level
    else:
        hit = d[1:] >= WET_DEPTH
    return 1 + int(np.argmax(hit)) if hit.any() else None
