"""The ensemble file: a base scenario and its members, checked before anything runs.

    base: ../beach                  # the base scenario folder (never written to)
    gauges: gauges.txt              # optional; default the base's gauges.txt when it has one
    output: results                 # optional; default <name of this file>_results
    members:
      product:                      # every combination of the lists ...
        inflow_factor: [0.5, 1.0]
        offset: [0.0, 0.5]
      weights:                      # ... optional weights per list, multiplied
        inflow_factor: [0.3, 0.7]
    # or   members: {table: members.csv}   (a column per parameter, one row a member)
    statistics:
      percentiles: [50, 90]
      thresholds: [0.5, 1.0, 2.0]
    resources:                      # per member on a cluster
      threads: 4
      runtime: 60                   # minutes
      mem_mb: 2000
    options: [--sea-friction]       # the program's choices of the scheme, for every member

Relative paths are taken from the folder of the ensemble file.
"""

import csv
import fcntl
import hashlib
import itertools
import json
import math
import os
import re
import shlex

import yaml

from vqensemble import base_options, scenario

PARAMETERS = ("inflow_factor", "offset", "roughness_factor", "inflow", "duration", "initial_surface",
              "initial_bed_change")
NUMERIC = ("inflow_factor", "offset", "roughness_factor", "duration", "weight")
# Parameters that name a file; an empty cell of a table takes the base's.
FILES = ("inflow", "initial_surface", "initial_bed_change")
# The grids of a tsunami source, and the program's option for each.
SOURCE_GRIDS = {"initial_surface": "--initial-surface", "initial_bed_change": "--initial-bed-change"}
DEFAULTS = {"inflow_factor": 1.0, "offset": 0.0, "roughness_factor": 1.0, "inflow": "", "duration": None,
            "initial_surface": "", "initial_bed_change": "", "weight": 1.0}
TOP_KEYS = ("base", "gauges", "output", "members", "statistics", "resources", "options")
# Options of the program a base scenario may be meant to run with, given to
# every member: the choices of the scheme (and a nesting boundary written
# out), each with the values it takes (None: no value; int: a column number;
# float: a time in seconds).
MEMBER_OPTIONS = {"--sea-friction": None, "--side-walls": None, "--open-east-edge": None,
                  "--inflow-boundary": ("imposed", "absorbing"), "--scheme": ("default", "validated"),
                  "--line-order": ("sequential", "parallel"),
                  "--courant": "courant", "--boundary-out": int, "--rise-time": float}
# Options the workflow sets itself, and where a member gets them instead.
WORKFLOW_OPTIONS = {"--maxima": "every member runs with it", "--netcdf": "every member runs with it",
                    "--gauges": "give the key 'gauges'", "--inflow": "give the members an inflow",
                    "--large-grid": "set for a grid beyond the usual limits",
                    "--initial-surface": "give the members an initial_surface",
                    "--initial-bed-change": "give the members an initial_bed_change"}
STAT_KEYS = ("percentiles", "thresholds")
RESOURCE_KEYS = ("threads", "runtime", "mem_mb")
# The model uses at most one thread for this many cells.
CELLS_PER_THREAD = 8192
# Resident memory of a run: the fields and the products per cell, plus the program.
BYTES_PER_CELL = 600
BASE_MEMORY_MB = 100
# A member's name: it names a folder and a job, so it never starts with '-'
# (it would become an option of a command on a cluster).
NAME = r"[A-Za-z0-9_][A-Za-z0-9_.-]*"
# A number the way YAML 1.2 writes one: `1e-3` too, which YAML 1.1 reads as a text.
NUMBER_TEXT = r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?"
# Held while an ensemble runs on an output folder: a second one is refused
# before it touches the first one's files.
LOCK_FILE = ".vornaquell-ensemble.lock"
# The descriptor of that lock, handed by vornaquell-ensemble to the Snakemake
# it becomes, which then holds the lock already.
LOCK_FD_ENV = "VQ_ENSEMBLE_LOCK_FD"
# Implied decimals of a value without a point in a source grid, as the
# program reads --initial-surface and --initial-bed-change.
SOURCE_DECIMALS = 3
LARGEST_SOURCE_M = 100.0
# The first bytes of a raster on the map that the program takes as a source
# grid (placing it through the base's georef.json), and the suffix its link
# in a member's folder gets.
RASTER_MAGIC = ((b"II*\0", ".tif"), (b"MM\0*", ".tif"), (b"II+\0", ".tif"), (b"MM\0+", ".tif"),
                (b"CDF\x01", ".nc"), (b"CDF\x02", ".nc"), (b"CDF\x05", ".nc"), (b"\x89HDF\r\n\x1a\n", ".nc"))


def raster_suffix(path):
    """".tif" or ".nc" for a GeoTIFF or NetCDF file by its first bytes, else ''."""
    try:
        with open(path, "rb") as f:
            head = f.read(8)
    except OSError:
        return ""
    return next((suffix for magic, suffix in RASTER_MAGIC if head.startswith(magic)), "")


class EnsembleError(Exception):
    """A fault of the ensemble file or its members; the message names the file and key."""


class _UniqueKeyLoader(yaml.SafeLoader):
    """YAML's safe loader, refusing a key given twice in one mapping (the
    plain loader keeps the last, silently)."""


def _mapping_without_repeats(loader, node, deep=False):
    seen = set()
    for key_node, _ in node.value:
        key = loader.construct_object(key_node, deep=deep)
        try:
            repeated = key in seen
        except TypeError:  # a key YAML allows and Python cannot hash: refused later
            continue
        if repeated:
            raise yaml.constructor.ConstructorError(
                None, None, f"the key '{key}' is given twice", key_node.start_mark)
        seen.add(key)
    return loader.construct_mapping(node, deep=deep)


_UniqueKeyLoader.add_constructor(yaml.resolver.BaseResolver.DEFAULT_MAPPING_TAG, _mapping_without_repeats)


def _courant_numbers(text):
    """Whether text is FLOW or FLOW,WAVE as the program's --courant takes it:
    numbers above 0, the wave's not below the flow's."""
    parts = text.split(",")
    if len(parts) > 2 or not all(re.fullmatch(NUMBER_TEXT, p) for p in parts):
        return False
    numbers = [float(p) for p in parts]
    return all(0.0 < n < math.inf for n in numbers) and numbers[-1] >= numbers[0]


def _number(v):
    """v as a float when it is a number (or a text written as one), else None."""
    if isinstance(v, str) and re.fullmatch(NUMBER_TEXT, v.strip()):
        v = float(v)
    if isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v):
        return None
    return float(v)


class Member:
    def __init__(self, name, values, where):
        self.name = name
        self.where = where  # file and key or line, for messages
        self.inflow_factor = values["inflow_factor"]
        self.offset = values["offset"]
        self.roughness_factor = values["roughness_factor"]
        self.inflow = values["inflow"]  # absolute path or ''
        self.duration = values["duration"]  # None: the base's
        # the grids of a tsunami source (absolute paths or ''): the sea's
        # surface above still water and the bed's motion at the start
        self.initial_surface = values["initial_surface"]
        self.initial_bed_change = values["initial_bed_change"]
        self.weight = values["weight"]
        self.options = []  # the program's options of the ensemble, the same for every member

    def parameters(self):
        return {k: getattr(self, k) for k in PARAMETERS + ("weight",)}

    def key(self):
        """The member's parameters and options as one text: a change reruns
        the member."""
        key = self.parameters()
        for k in SOURCE_GRIDS:  # a member without a source keeps the key it always had
            if not key[k]:
                del key[k]
        if self.options:
            key["options"] = self.options
        return json.dumps(key, sort_keys=True)


class Ensemble:
    def __init__(self, path, output=None):
        self.path = os.path.abspath(path)
        self.dir = os.path.dirname(self.path)
        self.file = os.path.basename(path)
        try:
            with open(self.path, encoding="utf-8") as f:
                doc = yaml.load(f, Loader=_UniqueKeyLoader)
        except OSError as e:
            raise EnsembleError(f"{path}: cannot read the ensemble file ({e.strerror})")
        except yaml.YAMLError as e:
            raise EnsembleError(f"{path}: not valid YAML: {e}".replace("\n", " "))
        if not isinstance(doc, dict):
            raise EnsembleError(f"{path}: the ensemble file must be a mapping of keys (base, members, ...)")
        self._known(doc, TOP_KEYS, "")
        for k in ("base", "members"):
            if k not in doc:
                raise EnsembleError(f"{self.file}: the key '{k}' is missing")
        self.base = self._path(doc["base"], "base")
        if not os.path.isdir(self.base):
            raise EnsembleError(f"{self.file}: base: no such folder: {self.base}")
        try:
            self.control = scenario.Control(os.path.join(self.base, scenario.CONTROL))
            for n, name in self.control.input_files().items():
                if not os.path.isfile(os.path.join(self.base, name)):
                    raise scenario.ScenarioError(
                        f"{os.path.join(self.base, scenario.CONTROL)}, record {n}: the file {name} is not in the base folder"
                    )
            bathy = os.path.join(self.base, self.control.name(4))
            self.nx, self.ny, self.dx = scenario.bathymetry_size(bathy)
        except scenario.ScenarioError as e:
            raise EnsembleError(f"{self.file}: base: {e}")
        # what the base's options file gives every member
        try:
            self.base_options = base_options.read(self.base)
        except base_options.OptionsError as e:
            raise EnsembleError(f"{self.file}: base: {e}")
        self.gauges = self._gauges(doc.get("gauges"))
        out = doc.get("output", os.path.splitext(self.file)[0] + "_results")
        if not isinstance(out, str) or not out:
            raise EnsembleError(f"{self.file}: output: must be a folder name")
        self.output = os.path.abspath(output) if output else self._path(out, "output")
        if os.path.realpath(self.output) == os.path.realpath(self.base) or os.path.realpath(
            self.output
        ).startswith(os.path.realpath(self.base) + os.sep):
            raise EnsembleError(f"{self.file}: output: {self.output} lies in the base folder, which is never written to")
        self.percentiles, self.thresholds = self._statistics(doc.get("statistics", {}))
        self.resources = self._resources(doc.get("resources", {}))
        own = self._options(doc.get("options", []))
        # the base file's options first, less those the ensemble names itself
        self.options = self.base_options.words({w for w in own if w.startswith("--")}) + own
        self._grids_checked = set()
        self.members = self._members(doc["members"])
        for m in self.members:
            m.options = self.options
            if "--rise-time" in self.options and not m.initial_surface:
                raise EnsembleError(f"{m.where}: --rise-time of the options: the member has no initial_surface to rise")
        if not any(m.weight > 0.0 for m in self.members):
            raise EnsembleError(f"{self.file}: members: the weights add up to 0")
        self.by_name = {m.name: m for m in self.members}
        self._base_digest = None

    # -- checks -----------------------------------------------------------

    def _known(self, mapping, keys, where):
        for k in mapping:
            if k not in keys:
                place = f" in {where}" if where else ""
                raise EnsembleError(f"{self.file}: unknown key '{k}'{place} (known: {', '.join(keys)})")

    def _path(self, value, key):
        if not isinstance(value, str) or not value:
            raise EnsembleError(f"{self.file}: {key}: must be a path")
        return os.path.normpath(os.path.join(self.dir, value))

    def _gauges(self, value):
        """Absolute path of the gauge file: given, or that of the base's
        options file, or the base's gauges.txt."""
        if value is None:
            if self.base_options.gauges:
                return self.base_options.gauges
            p = os.path.join(self.base, "gauges.txt")
            return p if os.path.isfile(p) else None
        p = self._path(value, "gauges")
        if not os.path.isfile(p):
            raise EnsembleError(f"{self.file}: gauges: no such file: {p}")
        return p

    def _number_list(self, value, key, low=None, high=None):
        if not isinstance(value, list) or not value:
            raise EnsembleError(f"{self.file}: {key}: must be a list of numbers")
        numbers = []
        for v in value:
            x = _number(v)
            if x is None:
                raise EnsembleError(f"{self.file}: {key}: {v!r} is not a number")
            if (low is not None and x <= low) or (high is not None and x > high):
                raise EnsembleError(f"{self.file}: {key}: {v} is outside ({low}, {high}]")
            numbers.append(x)
        return numbers

    def _statistics(self, doc):
        if not isinstance(doc, dict):
            raise EnsembleError(f"{self.file}: statistics: must be a mapping")
        self._known(doc, STAT_KEYS, "statistics")
        p = self._number_list(doc.get("percentiles", [50, 90]), "statistics.percentiles", 0, 100)
        t = self._number_list(doc.get("thresholds", [0.5, 1.0, 2.0]), "statistics.thresholds", 0)
        return sorted(set(p)), sorted(set(t))

    def _resources(self, doc):
        if not isinstance(doc, dict):
            raise EnsembleError(f"{self.file}: resources: must be a mapping")
        self._known(doc, RESOURCE_KEYS, "resources")
        out = {}
        for k, v in doc.items():
            if isinstance(v, bool) or not isinstance(v, int) or v <= 0:
                raise EnsembleError(f"{self.file}: resources.{k}: {v!r} is not a positive integer")
            out[k] = v
        return out

    def _options(self, value):
        """The program's options for every member, as arguments: a list of
        texts, each an option and its value (`--inflow-boundary absorbing`)."""
        if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
            raise EnsembleError(f"{self.file}: options: must be a list of the program's options")
        words = [w for v in value for w in shlex.split(v)]
        args, seen, k = [], set(), 0
        while k < len(words):
            name, _, given = words[k].partition("=")
            k += 1
            if name in WORKFLOW_OPTIONS:
                raise EnsembleError(f"{self.file}: options: {name} is not for this list ({WORKFLOW_OPTIONS[name]})")
            if name not in MEMBER_OPTIONS:
                raise EnsembleError(f"{self.file}: options: unknown option '{name}' (known: {', '.join(MEMBER_OPTIONS)})")
            if name in seen:
                raise EnsembleError(f"{self.file}: options: {name} is given twice")
            seen.add(name)
            takes = MEMBER_OPTIONS[name]
            if takes is None:
                if given:
                    raise EnsembleError(f"{self.file}: options: {name} takes no value")
                args.append(name)
                continue
            if not given:
                if k >= len(words):
                    raise EnsembleError(f"{self.file}: options: {name} needs a value")
                given = words[k]
                k += 1
            if takes == "courant":
                if not _courant_numbers(given):
                    raise EnsembleError(f"{self.file}: options: {name} {given}: takes FLOW[,WAVE], Courant numbers "
                                        "> 0 with WAVE >= FLOW")
            elif takes is float:
                if _number(given) is None or _number(given) < 0.0:
                    raise EnsembleError(f"{self.file}: options: {name} {given}: a time in seconds, 0 or more")
            elif takes is int:
                if not re.fullmatch(r"[0-9]+", given) or not 1 <= int(given) <= self.nx:
                    raise EnsembleError(f"{self.file}: options: {name} {given}: a column number from 1 to {self.nx}")
            elif given not in takes:
                raise EnsembleError(f"{self.file}: options: {name} {given}: takes {' or '.join(takes)}")
            args += [name, given]
        return args

    def _value(self, key, raw, where):
        if key in SOURCE_GRIDS:
            if raw in (None, ""):
                return getattr(self.base_options, key)
            p = os.path.normpath(os.path.join(self.dir, str(raw)))
            if not os.path.isfile(p):
                raise EnsembleError(f"{where}: {key}: no such file: {p}")
            return p
        if key == "inflow":
            if raw in (None, ""):
                return self.base_options.inflow
            p = os.path.normpath(os.path.join(self.dir, str(raw)))
            if not os.path.isfile(p):
                raise EnsembleError(f"{where}: inflow: no such file: {p}")
            return p
        v = _number(raw)
        if v is None:
            shown = f"'{raw}'" if isinstance(raw, str) else repr(raw)
            raise EnsembleError(f"{where}: {key}: {shown} is not a number")
        if key in ("roughness_factor", "weight") and v < 0.0:
            raise EnsembleError(f"{where}: {key}: {v} is negative")
        if key == "duration" and v <= 0.0:
            raise EnsembleError(f"{where}: duration: {v} is not positive")
        return v

    def _members(self, doc):
        if not isinstance(doc, dict):
            raise EnsembleError(f"{self.file}: members: must hold 'table' or 'product'")
        self._known(doc, ("table", "product", "weights"), "members")
        if ("table" in doc) == ("product" in doc):
            raise EnsembleError(f"{self.file}: members: give either 'table' or 'product'")
        rows = self._table(doc["table"]) if "table" in doc else self._product(doc["product"], doc.get("weights"))
        if "table" in doc and "weights" in doc:
            raise EnsembleError(f"{self.file}: members.weights: belongs to 'product'; a table has a weight column")
        if not rows:
            raise EnsembleError(f"{self.file}: members: no member")
        width = max(3, len(str(len(rows))))
        members, seen = [], set()
        for k, (name, raw, where) in enumerate(rows, start=1):
            name = name or f"m{k:0{width}d}"
            if not re.fullmatch(NAME, name):
                raise EnsembleError(f"{where}: name: '{name}' (letters, digits, '_', '-', '.' only, "
                                    "starting with a letter, a digit or '_')")
            if name in seen:
                raise EnsembleError(f"{where}: name: '{name}' is used twice")
            seen.add(name)
            values = dict(DEFAULTS, inflow=self.base_options.inflow, initial_surface=self.base_options.initial_surface,
                          initial_bed_change=self.base_options.initial_bed_change)
            for key, v in raw.items():
                values[key] = self._value(key, v, where)
            self._check_forcing(values, where)
            self._check_source(values, where)
            members.append(Member(name, values, where))
        return members

    def _table(self, value):
        path = self._path(value, "members.table")
        try:
            with open(path, newline="", encoding="utf-8") as f:
                lines = [l for l in f if l.strip() and not l.lstrip().startswith("#")]
        except OSError as e:
            raise EnsembleError(f"{self.file}: members.table: cannot read {path} ({e.strerror})")
        reader = csv.reader(lines)
        table = os.path.basename(path)
        header = [h.strip() for h in next(reader, [])]
        for h in header:
            if h not in ("name",) + PARAMETERS + ("weight",):
                raise EnsembleError(
                    f"{table}: unknown column '{h}' (known: name, {', '.join(PARAMETERS)}, weight)"
                )
        if len(set(header)) != len(header):
            raise EnsembleError(f"{table}: a column is named twice")
        rows = []
        for n, row in enumerate(reader, start=2):
            where = f"{table}, row {n - 1}"
            if len(row) != len(header):
                raise EnsembleError(f"{where}: {len(row)} values for {len(header)} columns")
            cells = {h: c.strip() for h, c in zip(header, row)}
            name = cells.pop("name", "")
            rows.append((name, {k: v for k, v in cells.items() if v != "" or k in FILES}, where))
        return rows

    def _product(self, doc, weights):
        if not isinstance(doc, dict) or not doc:
            raise EnsembleError(f"{self.file}: members.product: must map parameters to lists")
        self._known(doc, PARAMETERS, "members.product")
        keys = list(doc)
        for k in keys:
            if not isinstance(doc[k], list) or not doc[k]:
                raise EnsembleError(f"{self.file}: members.product.{k}: must be a non-empty list")
        weights = weights or {}
        if not isinstance(weights, dict):
            raise EnsembleError(f"{self.file}: members.weights: must map parameters to lists")
        self._known(weights, keys, "members.weights")
        for k, w in weights.items():
            self._number_list(w, f"members.weights.{k}", -1e-300)
            if len(w) != len(doc[k]):
                raise EnsembleError(
                    f"{self.file}: members.weights.{k}: {len(w)} weights for {len(doc[k])} values"
                )
        rows = []
        for combo in itertools.product(*(range(len(doc[k])) for k in keys)):
            raw = {k: doc[k][c] for k, c in zip(keys, combo)}
            w = 1.0
            for k, c in zip(keys, combo):
                if k in weights:
                    w *= _number(weights[k][c])
            raw["weight"] = w
            where = f"{self.file}: members.product (" + ", ".join(f"{k}={raw[k]}" for k in keys) + ")"
            if not math.isfinite(w):
                raise EnsembleError(f"{where}: weight: the product of its weights is beyond the largest number")
            rows.append(("", raw, where))
        return rows

    def _check_forcing(self, values, where):
        """An inflow file must be readable and cover the run."""
        if not values["inflow"]:
            return
        from vqensemble import forcing

        duration = values["duration"] or self.control.comp_time
        try:
            forcing.read_inflow(values["inflow"], duration)
        except forcing.ForcingError as e:
            raise EnsembleError(f"{where}: inflow: {e}")

    def _check_source(self, values, where):
        """A source grid must be what the program takes: a grid file of the
        base's nx by ny cells (3 implied decimals), within the +-100 m an
        earthquake moves the sea floor or the sea. Each file is read once."""
        for key in SOURCE_GRIDS:
            path = values[key]
            if not path or path in self._grids_checked:
                continue
            if raster_suffix(path):
                # the program warps it onto the grid and checks its values as each member starts
                if not os.path.isfile(os.path.join(self.base, "georef.json")):
                    raise EnsembleError(f"{where}: {key}: {path}: a raster on the map is placed on the grid through "
                                        f"the base's georef.json, and the base has none")
                self._grids_checked.add(path)
                continue
            try:
                with open(path, encoding="latin-1") as f:
                    size = re.match(r"(?:\ufeff|\xef\xbb\xbf)?[ \t]*(\d+)[ \t]+(\d+)", f.readline())
            except OSError as e:
                raise EnsembleError(f"{where}: {key}: {path}: cannot be read ({e.strerror})")
            if size is None or (int(size[1]), int(size[2])) != (self.nx, self.ny):
                shown = f"{size[1]} x {size[2]} cells" if size else "no nx ny"
                raise EnsembleError(f"{where}: {key}: {path}: line 1 gives {shown}; the base's bathymetry has "
                                    f"{self.nx} x {self.ny}")
            try:
                g = scenario.Grid(path, self.nx, self.ny, SOURCE_DECIMALS)
            except scenario.ScenarioError as e:
                raise EnsembleError(f"{where}: {key}: {e}")
            beyond = [(i + 1, j + 1) for i, j in zip(*(~(abs(g.values) <= LARGEST_SOURCE_M)).nonzero())]
            if beyond:
                i, j = beyond[0]
                raise EnsembleError(f"{where}: {key}: {path}: cell i = {i}, j = {j}: {g.values[i - 1, j - 1]} m is "
                                    f"beyond the +-{LARGEST_SOURCE_M:g} m an earthquake moves the sea floor or the sea")
            self._grids_checked.add(path)

    # -- resources ----------------------------------------------------------

    def cells(self):
        return self.nx * self.ny

    def thread_cap(self):
        return max(1, self.cells() // CELLS_PER_THREAD)

    def threads(self, cores, local):
        """Threads of one member. Members first: they run side by side, so
        that the cores (of this machine, or of a cluster's largest node) are
        filled with members before any member takes a second thread (an
        ensemble's members are independent; a member's threads share its
        steps). Never more than the grid can use; on a cluster at most 8,
        or the number given."""
        if not local and "threads" in self.resources:
            return min(self.resources["threads"], self.thread_cap())
        side_by_side = max(1, min(len(self.members), cores))
        most = self.thread_cap() if local else min(8, self.thread_cap())
        return max(1, min(most, cores // side_by_side))

    def mem_mb(self):
        if "mem_mb" in self.resources:
            return self.resources["mem_mb"]
        return BASE_MEMORY_MB + math.ceil(self.cells() * BYTES_PER_CELL / 1e6)

    def runtime(self):
        return self.resources.get("runtime", 60)

    # -- results --------------------------------------------------------------

    def member_dir(self, name):
        return os.path.join(self.output, "members", name)

    def status_path(self, name):
        return os.path.join(self.member_dir(name), "status.json")

    def status(self, name):
        try:
            with open(self.status_path(name), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def lock(self):
        """Takes the lock of the output folder for the rest of this process,
        before anything in it is touched; refuses when another ensemble holds it.
        Returns the lock's descriptor."""
        path = os.path.join(self.output, LOCK_FILE)
        if path in _locks:
            return _locks[path]
        os.makedirs(self.output, exist_ok=True)
        inherited = os.environ.get(LOCK_FD_ENV, "")
        if inherited.isdigit():
            try:
                mine, there = os.fstat(int(inherited)), os.stat(path)
                if (mine.st_dev, mine.st_ino) == (there.st_dev, there.st_ino):
                    _locks[path] = int(inherited)
                    return _locks[path]
            except OSError:
                pass
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            os.close(fd)
            raise EnsembleError(f"{self.output}: another ensemble is running on this output folder; "
                                "wait for it to end, or give another --output")
        _locks[path] = fd
        return fd

    def inputs_digest(self, name):
        """SHA-256 of what a member reads: the base's control file and grids,
        its georef.json and vornaquell.options, the gauge file and the member's
        inflow file and source grids. A change
        of any of them runs the member again."""
        if self._base_digest is None:
            files = [scenario.CONTROL] + sorted(set(self.control.input_files().values()))
            for extra in ("georef.json", "vornaquell.options"):
                if os.path.isfile(os.path.join(self.base, extra)):
                    files.append(extra)
            h = hashlib.sha256()
            for f in files:
                h.update(f.encode("utf-8", "surrogateescape") + b"\0" + _file_digest(os.path.join(self.base, f)))
            if self.gauges:
                h.update(b"gauges\0" + _file_digest(self.gauges))
            self._base_digest = h.hexdigest()
        m = self.by_name[name]
        own = [(k, getattr(m, k)) for k in FILES if getattr(m, k)]
        if not own:
            return self._base_digest
        h = hashlib.sha256((self._base_digest + "\0").encode())
        for k, path in own:
            # the member's inflow alone hashes as it always has
            h.update(_file_digest(path) if k == "inflow" else k.encode() + b"\0" + _file_digest(path))
        return h.hexdigest()

    def retry_failed(self):
        """Sets the failed members aside so that they run again: their status
        is kept as status.failed.json."""
        for m in self.members:
            s = self.status(m.name)
            if s is not None and s.get("exit_status") != 0:
                os.replace(self.status_path(m.name), os.path.join(self.member_dir(m.name), "status.failed.json"))


# Output folders whose lock this process holds: path -> descriptor.
_locks = {}


def _file_digest(path):
    h = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
    except OSError as e:
        raise EnsembleError(f"{path}: cannot read the file ({e.strerror})")
    return h.digest()


def load(path, output=None):
    return Ensemble(path, output)
