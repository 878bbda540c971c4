"""The earliest arrival of the flood at each gauge of a member, read from
its gauges.csv by the arrival rule of the maxima.

The member's own job works them out right after its run, so that the
aggregation, which waits for every member, only gathers them.
"""

import csv
import os

import numpy as np

# Depth from which a cell counts as wet (the model's own threshold), and the
# rise of the surface that marks the arrival in a cell wet at the start.
WET_DEPTH = np.float32(0.1)
ARRIVAL_RISE = np.float32(0.05)


def at_gauges(path):
    """[(gauge, earliest arrival)] in the file's order of the gauges; the
    arrival as the model wrote the time, None where the flood never came;
    [] when the file cannot be read."""
    series = {}
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = csv.reader(f)
            head = next(rows)
            g, t, s, d = (head.index(c) for c in ("gauge", "time", "surface", "depth"))
            for row in rows:
                times, surface, depth = series.setdefault(row[g], ([], [], []))
                times.append(row[t])
                surface.append(row[s])
                depth.append(row[d])
    except (OSError, StopIteration, ValueError, IndexError):
        return []
    out = []
    for name, (times, surface, depth) in series.items():
        s = np.array(surface, dtype=np.float32)
        d = np.array(depth, dtype=np.float32)
        if d[0] >= WET_DEPTH:
            hit = s[1:] >= np.float32(s[0] + ARRIVAL_RISE)
        else:
            hit = d[1:] >= WET_DEPTH
        out.append((name, times[1 + int(np.argmax(hit))] if hit.any() else None))
    return out


def of_member(output_dir):
    """The member's arrivals as members.csv writes them: [[gauge, time or
    "never"]], safe to keep in JSON."""
    return [[n, "never" if t is None else t] for n, t in at_gauges(os.path.join(output_dir, "gauges.csv"))]
