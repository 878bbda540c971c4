"""georef.json: where a prepared grid lies on the map. The model's grid runs
i from the inflow (offshore) edge inland and j to its left; the cell centre
(i, j) lies at x = a0 + a1 (i - 1) + a2 (j - 1), y = b0 + b1 (i - 1) + b2 (j - 1)
in the site's CRS."""

import json
import math
from dataclasses import dataclass, field

from . import FormatError

SIDES = ("west", "south", "east", "north")


@dataclass
class Georef:
    crs_wkt: str
    epsg: object
    transform: tuple      # a0 a1 a2 b0 b1 b2: CRS centre of cell (i, j), 1-based
    offshore: str         # the side of the site the model's inflow edge stands on
    turn_degrees: int
    raw: dict = field(default_factory=dict)   # the whole file, for what else it tells
    description: str = ""  # the study's own words on the scenario (vornaquell-prepare --description)

    @property
    def crs_name(self):
        if self.epsg:
            return "EPSG:%d" % self.epsg
        first = self.crs_wkt.split('"')
        return first[1] if len(first) > 1 else "the CRS of georef.json"

    @property
    def geographic(self):
        head = self.crs_wkt.lstrip().upper()
        return head.startswith("GEOGCRS") or head.startswith("GEOGCS")

    def compass(self, model_side):
        """The site's compass word for a side of the model's grid (west: the
        inflow edge i = 1, east: i = nx, south: j = 1, north: j = ny), from
        the direction the grid's axes point on the map."""
        a0, a1, a2, b0, b1, b2 = self.transform
        outward = {"west": (-a1, -b1), "east": (a1, b1), "south": (-a2, -b2), "north": (a2, b2)}[model_side]
        return _word(*outward)

    def model_side(self, compass_word):
        """The side of the model's grid that faces compass_word on the map."""
        for side in SIDES:
            if self.compass(side) == compass_word:
                return side
        return None


def _word(dx, dy):
    """The compass word nearest to the direction (dx east, dy north)."""
    angle = math.degrees(math.atan2(dy, dx)) % 360.0
    words = ("east", "north-east", "north", "north-west", "west", "south-west", "south", "south-east")
    return words[int((angle + 22.5) // 45.0) % 8]


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            g = json.load(f)
    except (OSError, ValueError) as e:
        raise FormatError("%s: cannot be read as JSON: %s" % (path, e))
    if not isinstance(g, dict) or g.get("format") != "vornaquell-georef":
        raise FormatError('%s: "format" is not "vornaquell-georef"' % path)
    t = g.get("cell_centre_transform")
    if not (isinstance(t, list) and len(t) == 6 and all(isinstance(v, (int, float)) for v in t)
            and all(math.isfinite(v) for v in t)):
        raise FormatError("%s: cell_centre_transform must be six numbers, not %r" % (path, t))
    if t[1] * t[5] - t[2] * t[4] == 0:
        raise FormatError("%s: cell_centre_transform %r is singular" % (path, t))
    wkt = g.get("crs_wkt")
    if not isinstance(wkt, str):
        raise FormatError("%s: crs_wkt must be a string" % path)
    epsg = g.get("epsg")
    if epsg is not None and not isinstance(epsg, int):
        raise FormatError("%s: epsg must be a whole number or null, not %r" % (path, epsg))
    try:
        turn = int(g.get("turn_degrees", 0) or 0)
    except (TypeError, ValueError):
        raise FormatError("%s: turn_degrees must be a number, not %r" % (path, g.get("turn_degrees")))
    description = g.get("description", "")
    if not isinstance(description, str):
        raise FormatError("%s: description must be a text, not %r" % (path, description))
    return Georef(wkt, epsg, tuple(float(v) for v in t), str(g.get("offshore", "west")), turn, g, description.strip())
