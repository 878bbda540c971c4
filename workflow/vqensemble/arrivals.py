"""The earliest arrival of the flood at each gauge of a member, read from
its gauges.csv by the arrival rule of the maxima.

The member's own job works them out right after its run, so that the
aggregation, which waits for every member, only gathers them.
"""

import os

from vqformats import FormatError
from vqformats import gauges as gauge_file


def at_gauges(path):
    """[(gauge, earliest arrival)] in the file's order of the gauges; the
    arrival as the model wrote the time, None where the flood never came;
    [] when the file cannot be read."""
    try:
        return [(g.name, g.arrival_text()) for g in gauge_file.read(path)]
    except FormatError:
        return []


def of_member(output_dir):
    """The member's arrivals as members.csv writes them: [[gauge, time or
    "never"]], safe to keep in JSON."""
    return [[n, "never" if t is None else t] for n, t in at_gauges(os.path.join(output_dir, "gauges.csv"))]
