"""The options a base scenario carries in its vornaquell.options, as the
members inherit them. The file's boundary record (`--inflow`), gauge file
(`--gauges`) and source grids (`--initial-surface`, `--initial-bed-change`)
become the members' defaults; the options the workflow sets
itself (`--maxima`, `--netcdf`, `--large-grid`, `--checkpoint-every`) are
left to it; every other
option goes to each member's command line, under the ensemble's own
`options`, which override it option by option as the program's command line
overrides the file.

The file is read by the program's rules: one option a line, `--name`,
`--name VALUE` (the rest of the line) or `--name=VALUE`; blank lines and
lines starting with # are skipped; paths are taken from the base folder.
"""

import os

FILE = "vornaquell.options"
SET_BY_WORKFLOW = ("--maxima", "--netcdf", "--large-grid", "--checkpoint-every")
COMMAND_LINE_ONLY = ("--help", "--version", "--no-options-file", "--restart")
# Options naming a file of the base folder, and the attribute that keeps it.
FILE_VALUED = {"--inflow": "inflow", "--gauges": "gauges", "--initial-surface": "initial_surface",
               "--initial-bed-change": "initial_bed_change"}


class OptionsError(Exception):
    """A bad line of the base's options file: the message names the file and line."""


class BaseOptions:
    def __init__(self, path=None):
        self.path = path        # the file read, or None
        self.inflow = ""        # absolute path of its boundary record, or ''
        self.gauges = None      # absolute path of its gauge file, or None
        self.initial_surface = ""     # absolute paths of its source grids, or ''
        self.initial_bed_change = ""
        self.items = []         # (name, value or None) for every member

    def words(self, overridden=()):
        """The options for the members' command line, less those named in `overridden`."""
        out = []
        for name, value in self.items:
            if name not in overridden:
                out += [name] if value is None else [name, value]
        return out


def _split(line):
    cut = min((line.find(c) for c in " \t=" if c in line), default=-1)
    if cut < 0:
        return line, None
    return line[:cut], line[cut + 1:].strip(" \t")


def read(base):
    path = os.path.join(base, FILE)
    if not os.path.lexists(path):
        return BaseOptions()
    try:
        with open(path, encoding="utf-8-sig") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise OptionsError(f"{path}: cannot read the options file ({e.strerror})")
    except UnicodeDecodeError:
        raise OptionsError(f"{path}: not a text file")
    o = BaseOptions(path)
    seen = set()
    for n, raw in enumerate(lines, start=1):
        line = raw.strip(" \t\r")
        if not line or line.startswith("#"):
            continue
        where = f"{path}, line {n}"
        if not line.startswith("--"):
            raise OptionsError(f"{where}: '{line}' is no option (one option a line: --name or --name VALUE)")
        name, value = _split(line)
        if name in COMMAND_LINE_ONLY:
            raise OptionsError(f"{where}: option {name} belongs on the command line only")
        if name in seen:
            raise OptionsError(f"{where}: option {name} is given twice")
        seen.add(name)
        if name in FILE_VALUED:
            if not value:
                raise OptionsError(f"{where}: option {name} needs a file name")
            p = os.path.normpath(os.path.join(base, value))
            if not os.path.isfile(p):
                raise OptionsError(f"{where}: option {name}: no such file: {p}")
            setattr(o, FILE_VALUED[name], p)
        elif name not in SET_BY_WORKFLOW:
            o.items.append((name, value))
    return o
