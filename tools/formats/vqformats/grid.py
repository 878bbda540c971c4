"""Grid files: a header line, then for each column i = 1..nx a block of the
ny values of j = 1..ny, ten 8-character fields a line. A field without a
decimal point has implied decimals (two in most files, five in the bed change
file); a blank field is 0; a field of asterisks is a value that did not fit
(not a number)."""

import numpy as np

from . import FormatError
from .numbers import parse_real

FIELD = 8
PER_LINE = 10
# A UTF-8 byte-order mark as the text of a file read byte for byte
BYTE_ORDER_MARK = "\xef\xbb\xbf"


def read_header_size(path, header):
    """nx, ny of a header line whose first two items are they."""
    try:
        nx, ny = (int(w) for w in header.replace(",", " ").split()[:2])
    except ValueError:
        raise FormatError(f"{path}: line 1 does not begin with the grid size nx ny")
    if nx < 1 or ny < 1:
        raise FormatError(f"{path}: line 1 gives a grid of {nx} x {ny} cells")
    return nx, ny


def read(path, nx=None, ny=None, decimals=2):
    """(header line, values) of a grid file; values[i - 1, j - 1] is cell
    (i, j), an (nx, ny) array of doubles. nx, ny are read from the header
    when not given."""
    try:
        with open(path, encoding="latin-1") as f:
            text = f.read()
    except OSError as e:
        raise FormatError(f"{path}: cannot be read ({e.strerror})")
    if text.startswith(BYTE_ORDER_MARK):
        text = text[len(BYTE_ORDER_MARK):]      # the model reads the file after it
    lines = text.split("\n")
    lines = [l[:-1] if l.endswith("\r") else l for l in lines]
    if len(lines) > 1 and lines[-1] == "":
        lines.pop()         # the end of the last line
    header = lines[0]
    if nx is None or ny is None:
        nx, ny = read_header_size(path, header)
    per = (ny + PER_LINE - 1) // PER_LINE
    if len(lines) - 1 < nx * per:
        raise FormatError(f"{path}: {len(lines) - 1} lines of values, {nx * per} needed for {nx} x {ny} cells")
    values = np.zeros((nx, ny))
    cache = {}
    for i in range(nx):
        for b in range(per):
            number = 1 + i * per + b
            line = lines[number]
            for j in range(b * PER_LINE, min(b * PER_LINE + PER_LINE, ny)):
                k = FIELD * (j - b * PER_LINE)
                field = line[k:k + FIELD].replace(" ", "").replace("\t", "")
                v = cache.get(field)
                if v is None:
                    if field == "":
                        v = 0.0
                    elif field.strip("*") == "":
                        v = float("nan")
                    else:
                        v = parse_real(field, decimals)
                        if v is None:
                            raise FormatError(f'{path}, line {number + 1}: "{field}" (cell {i + 1}, {j + 1}) '
                                              "is not a number")
                    cache[field] = v
                values[i, j] = v
    return header, values
