"""The headline arrival on land: the first time the flood covers a connected
area of initially dry land of some size. The earliest single cell is a poor
headline: a cell beside a wall or a breakwater can meet the arrival rule by
a wobble of a few centimetres long before the wave comes."""

import math
from dataclasses import dataclass

import numpy as np

MIN_AREA = 100.0       # m²: the area the headline waits for
MIN_CELLS = 4          # and never fewer cells than this


@dataclass
class FirstFlood:
    time: float        # s
    cells: int         # of the area when it reached the size
    j: int             # 0-based array index of its first flooded cell
    i: int


def min_cells(dx):
    return max(MIN_CELLS, math.ceil(MIN_AREA / (dx * dx)))


def first_connected_area(arrival, mask, size):
    """The first time the cells of mask reached by then (arrival ≤ time)
    hold a 4-connected area of `size` cells; None when they never do.
    Cells reached at the same time join together."""
    ny, nx = arrival.shape
    reached = mask & np.isfinite(arrival)
    js, iis = np.nonzero(reached)
    if len(js) < size:
        return None
    order = np.argsort(arrival[js, iis], kind="stable")
    parent = np.full(ny * nx, -1)
    count = np.zeros(ny * nx, dtype=int)

    def root(k):
        while parent[k] != k:
            parent[k] = parent[parent[k]]
            k = parent[k]
        return k

    first = {}                      # root -> the cell that began its area
    k = 0
    while k < len(order):
        t = arrival[js[order[k]], iis[order[k]]]
        batch = []
        while k < len(order) and arrival[js[order[k]], iis[order[k]]] == t:
            batch.append(order[k])
            k += 1
        for n in batch:
            c = js[n] * nx + iis[n]
            parent[c], count[c] = c, 1
            first[c] = c
        for n in batch:
            j, i = js[n], iis[n]
            c = j * nx + i
            for jj, ii in ((j - 1, i), (j + 1, i), (j, i - 1), (j, i + 1)):
                if 0 <= jj < ny and 0 <= ii < nx and parent[jj * nx + ii] >= 0:
                    a, b = root(c), root(jj * nx + ii)
                    if a != b:
                        if count[a] < count[b]:
                            a, b = b, a
                        parent[b] = a
                        count[a] += count[b]
                        fa, fb = first.pop(a), first.pop(b)
                        # the area's first cell: the earlier, then the lower index
                        first[a] = min((arrival.flat[fa], fa), (arrival.flat[fb], fb))[1]
        best = None
        for n in batch:
            r = root(js[n] * nx + iis[n])
            if count[r] >= size and (best is None or count[r] > count[best]):
                best = r
        if best is not None:
            f = first[best]
            return FirstFlood(float(t), int(count[best]), int(f // nx), int(f % nx))
    return None
