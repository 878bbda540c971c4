"""output/gauges.csv: a row a gauge and step, the columns gauge, time,
surface, depth, u, v, bed; each number written with the digits that read
back as the model's single-precision value."""

import csv
from dataclasses import dataclass

import numpy as np

from . import FormatError, arrival

COLUMNS = ["gauge", "time", "surface", "depth", "u", "v", "bed"]


@dataclass
class Gauge:
    name: str
    time_text: list       # the times as the model wrote them
    time: np.ndarray      # s, double
    surface: np.ndarray   # m, single precision as the model had them
    depth: np.ndarray     # 0 where the cell is dry
    u: np.ndarray
    v: np.ndarray
    bed: np.ndarray       # m, the bed elevation, positive up

    @property
    def speed(self):
        return np.hypot(self.u.astype(float), self.v.astype(float))

    @property
    def wet_at_start(self):
        return bool(len(self.depth)) and bool(arrival.wet(self.depth[0]))

    def arrival_index(self):
        return arrival.first_reached(self.surface, self.depth)

    def arrival(self):
        """Time the flood reaches the gauge by the rule of the maxima, None
        when never."""
        k = self.arrival_index()
        return None if k is None else float(self.time[k])

    def arrival_text(self):
        """The same time as the model wrote it, None when never."""
        k = self.arrival_index()
        return None if k is None else self.time_text[k]


def read(path):
    """The gauges in the file's order."""
    series = {}
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
    except OSError as e:
        raise FormatError("%s: cannot be read: %s" % (path, e))
    if not rows or rows[0] != COLUMNS:
        raise FormatError("%s: the header is not %s" % (path, ",".join(COLUMNS)))
    for n, r in enumerate(rows[1:], start=2):
        if len(r) != len(COLUMNS):
            raise FormatError("%s: line %d has %d values, not %d" % (path, n, len(r), len(COLUMNS)))
        try:
            vals = [float(v) for v in r[1:]]
        except ValueError:
            raise FormatError("%s: line %d holds a value that is not a number" % (path, n))
        texts, rows_of = series.setdefault(r[0], ([], []))
        texts.append(r[1])
        rows_of.append(vals)
    out = []
    for name, (texts, vals) in series.items():
        a = np.array(vals)
        f = a.astype(np.float32)
        out.append(Gauge(name, texts, a[:, 0], f[:, 1], f[:, 2], f[:, 3], f[:, 4], f[:, 5]))
    return out
