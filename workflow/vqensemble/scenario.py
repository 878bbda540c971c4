"""Reading and rewriting a scenario folder: the control file and grid files.

The control file is a list of free-format records (values separated by blanks
or a comma, r*c repeats, a slash ends a record early, quoted names). A member
folder is the base folder with some records changed: the records that do not
change are copied line for line, so the model reads exactly what it would
read in the base folder.
"""

import re

from vqformats import FormatError
from vqformats.numbers import parse_real

CONTROL = "vornaquell.ctl"
# A UTF-8 byte-order mark as the text of a file read byte for byte: the model
# reads a file without it, and so do these readers.
BYTE_ORDER_MARK = "\xef\xbb\xbf"
# The model keeps this many characters of a file name.
NAME_LENGTH = 21


class ScenarioError(Exception):
    """A base scenario that cannot be read; the message names the file."""


class Record:
    def __init__(self, number, first_line, last_line, items):
        self.number = number
        self.first_line = first_line  # 0-based, inclusive
        self.last_line = last_line
        self.items = items  # text of each item ('' for a null value)


class _Tokens:
    """Tokens of one record, read the way the model's list reader reads them."""

    def __init__(self, path, lines):
        self.path, self.lines = path, lines
        self.line, self.col = 0, 0

    def fail(self, number, why):
        raise ScenarioError(f"{self.path}, line {self.line + 1}, record {number}: {why}")

    def record(self, number, count):
        items, after_value, started, first = [], False, False, None
        while len(items) < count:
            # skip blanks, over line ends
            while self.line < len(self.lines):
                l = self.lines[self.line]
                while self.col < len(l) and l[self.col] in " \t":
                    self.col += 1
                if self.col < len(l):
                    break
                self.line, self.col = self.line + 1, 0
            if self.line >= len(self.lines):
                self.fail(number, "the file ends before the record is complete")
            if first is None:
                first = self.line
            started = True
            l = self.lines[self.line]
            c = l[self.col]
            if c == ",":
                self.col += 1
                if after_value:
                    after_value = False
                    continue
                items.append("")
                continue
            if c == "/":
                items += [""] * (count - len(items))
                break
            m = re.match(r"(\d+)\*", l[self.col:])
            repeat = 1
            if m:
                repeat = int(m.group(1))
                if repeat <= 0:
                    self.fail(number, f'repeat count "{m.group(1)}" is not a positive integer')
                self.col += m.end()
                if self.col >= len(l) or l[self.col] in " \t,/":
                    items += [""] * min(repeat, count - len(items))
                    after_value = True
                    continue
            items += [self._value(number)] * min(repeat, count - len(items))
            after_value = True
        last = self.line
        if started and self.line < len(self.lines):
            self.line, self.col = self.line + 1, 0
        return Record(number, first, last, items)

    def _value(self, number):
        l = self.lines[self.line]
        q = l[self.col]
        if q in "'\"":
            k, out = self.col + 1, ""
            while True:
                if k >= len(l):
                    self.fail(number, "quoted text without its closing quote")
                if l[k] == q:
                    if k + 1 < len(l) and l[k + 1] == q:
                        out += q
                        k += 2
                        continue
                    k += 1
                    break
                out += l[k]
                k += 1
            self.col = k
            return "\0" + out  # marks a quoted text
        k = self.col
        while k < len(l) and l[k] not in " \t,/":
            k += 1
        out = l[self.col:k]
        self.col = k
        return out


def _without_mark(text):
    return text[len(BYTE_ORDER_MARK):] if text.startswith(BYTE_ORDER_MARK) else text


def _text(item):
    return item[1:] if item.startswith("\0") else item


class Control:
    """The records of a control file and the values the ensemble changes."""

    def __init__(self, path):
        self.path = path
        try:
            with open(path, encoding="latin-1") as f:
                text = _without_mark(f.read())
        except OSError as e:
            raise ScenarioError(f"{path}: cannot read the control file ({e.strerror})")
        self.lines = text.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.lines = [l[:-1] if l.endswith("\r") else l for l in self.lines]
        t = _Tokens(path, self.lines)
        r = {}
        r[1] = t.record(1, 3)
        r[2] = t.record(2, 3)
        self.nts = self.integer(r[2], 2)
        if not 2 <= self.nts <= 27:
            raise ScenarioError(f"{path}, record 2: the number of inflow values nts = {self.nts} is outside 2..27")
        r[3] = t.record(3, self.nts)
        for n in (4, 5):
            r[n] = t.record(n, 1)
        r[6] = t.record(6, 2)
        r[7] = t.record(7, 1)
        r[8] = t.record(8, 2)
        r[9] = t.record(9, 1)
        r[10] = t.record(10, 1)
        self.sediment = _text(r[10].items[0]).strip()
        if self.sediment != "no":
            r[11] = t.record(11, 1)
            r[12] = t.record(12, 2)
            for n in (13, 14, 15, 16, 17):
                r[n] = t.record(n, 1)
        self.records = r
        self.dtmax, self.comp_time, self.dtout = (self.real(r[1], k) for k in range(3))
        self.ts = [self.real(r[3], k) for k in range(self.nts)]
        self.isign = self.integer(r[5], 0)
        self.irgh = self.integer(r[6], 0)
        self.rgh0 = self.real(r[6], 1)
        self.iocc = self.integer(r[8], 0)

    def real(self, rec, k):
        item = _text(rec.items[k])
        if item == "":
            return 0.0
        v = parse_real(item)
        if v is None:
            raise ScenarioError(f'{self.path}, record {rec.number}: "{item}" is not a real number')
        return v

    def integer(self, rec, k):
        item = _text(rec.items[k])
        if item == "":
            return 0
        if not re.fullmatch(r"[+-]?\d+", item):
            raise ScenarioError(f'{self.path}, record {rec.number}: "{item}" is not an integer')
        return int(item)

    def name(self, number):
        """The file name of a record as the model uses it."""
        return _text(self.records[number].items[0])[:NAME_LENGTH].rstrip()

    def input_files(self):
        """Record number -> file name of every grid file the model reads."""
        files = {4: self.name(4)}
        if self.irgh != 0:
            files[7] = self.name(7)
        if self.iocc != 0:
            files[9] = self.name(9)
        if self.sediment != "no":
            files[11] = self.name(11)
            if self.integer(self.records[12], 0) != 0:
                files[13] = self.name(13)
                files[15] = self.name(15)
        return files

    def write(self, path, changes):
        """Writes the control file with the records in `changes` (number -> text
        of the new values) replaced; every other line is copied."""
        out, skip = [], set()
        for n, text in sorted(changes.items()):
            rec = self.records[n]
            skip.update(range(rec.first_line + 1, rec.last_line + 1))
        starts = {self.records[n].first_line: n for n in changes}
        for k, l in enumerate(self.lines):
            if k in skip:
                continue
            if k in starts:
                out.append(changes[starts[k]])
            else:
                out.append(l)
        with open(path, "w", encoding="latin-1") as f:
            f.write("\n".join(out) + "\n")


def number_text(v):
    """A real written so that the model reads the value nearest to `v`."""
    if v == int(v) and abs(v) < 1e15:
        return f"{int(v)}.0"
    return repr(float(v))


# Implied decimals of the grid files the ensemble rewrites.
DECIMALS = {4: 2, 7: 5}


class Grid:
    """A grid file: its header line kept as text, the values as doubles, [i, j]."""

    def __init__(self, path, nx, ny, decimals):
        from vqformats import grid as grid_file  # numpy only where grids are rewritten: a member starts faster

        try:
            self.header, self.values = grid_file.read(path, nx, ny, decimals)
        except FormatError as e:
            raise ScenarioError(str(e))

    def write(self, path):
        cache = {}
        out = [self.header]
        nx, ny = self.values.shape
        for i in range(nx):
            row = self.values[i]
            for b in range(0, ny, 10):
                fields = []
                for v in row[b : b + 10]:
                    s = cache.get(v)
                    if s is None:
                        s = cache[v] = field_text(v)
                    fields.append(s)
                out.append("".join(fields))
        with open(path, "w", encoding="latin-1") as f:
            f.write("\n".join(out) + "\n")


def field_text(v):
    """The 8-character field (with a point, so no implied decimals) that reads
    back as the single-precision value nearest to v: the fixed or exponent
    form, whichever fits and comes closer."""
    import numpy as np

    target = np.float32(v)
    best, best_err = None, None
    candidates = [f"{v:8.{d}f}" for d in range(7, -1, -1)]
    candidates += [f"{v:.{p}E}".replace("E+0", "E+").replace("E-0", "E-") for p in range(5, 0, -1)]
    for s in candidates:
        s = s.strip()
        if len(s) > 8:
            continue
        if "." not in s:
            continue
        err = abs(float(np.float32(float(s))) - float(target))
        if best is None or (err, len(s)) < (best_err, len(best)):
            best, best_err = s, err
    if best is None:
        raise ScenarioError(f"the value {v} does not fit an 8-character field")
    return best.rjust(8)


def bathymetry_size(path):
    """nx, ny and dx from the header of a bathymetry file."""
    try:
        with open(path, encoding="latin-1") as f:
            head = _without_mark(f.readline()).replace(",", " ").split()
        nx, ny = int(head[0]), int(head[1])
        dx = parse_real(head[4])
        if dx is None:
            raise ValueError
    except (OSError, ValueError, IndexError):
        raise ScenarioError(f"{path}: line 1 is not a bathymetry header (nx ny x0 y0 dx)")
    return nx, ny, dx
