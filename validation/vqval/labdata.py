"""Readers of the laboratory records (see the README of the data folder)."""
import os
import subprocess

import numpy as np

# Composite beach: gauge positions along the flume (m from the wave-maker).
COMPOSITE_GAUGES = {"G5": 15.04, "G6": 17.22, "G7": 19.40, "G8": 20.86, "G9": 22.33, "G10": 22.80}
COMPOSITE_INCIDENT = {"A": 12.64, "B": 14.06, "C": 14.40}
COMPOSITE_HEIGHT = {"A": 0.039, "B": 0.264, "C": 0.696}     # H/d
COMPOSITE_WALL_RUNUP = {"A": 0.0274, "B": 0.4572, "C": 0.2743}  # m
QUIET_STRETCH = 2.0   # s at the start of a record taken as still water


def default_data_dir():
    """$VQ_VALIDATION_DATA, else ../shared/validation-data next to the repository
    (next to the main checkout when this is a linked worktree)."""
    env = os.environ.get("VQ_VALIDATION_DATA")
    if env:
        return env
    repo = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    candidates = [os.path.join(repo, "..", "shared", "validation-data")]
    try:
        common = subprocess.run(["git", "rev-parse", "--git-common-dir"], cwd=repo, capture_output=True,
                                text=True, check=True).stdout.strip()
        main = os.path.dirname(os.path.join(repo, common).rstrip("/"))
        candidates.append(os.path.join(main, "..", "shared", "validation-data"))
    except (OSError, subprocess.CalledProcessError):
        pass
    for c in candidates:
        if os.path.isdir(c):
            return os.path.normpath(c)
    return os.path.normpath(candidates[0])


def _less_quiet_mean(t, values):
    quiet = t < t[0] + QUIET_STRETCH
    return values - values[quiet].mean(axis=0)


def composite_beach_records(data_dir, case):
    """time [s] and a dict G4..G10 -> surface [m], each less its still level."""
    a = np.loadtxt(os.path.join(data_dir, "bp05", "g%s.txt" % case))
    t = a[:, 0]
    eta = _less_quiet_mean(t, a[:, 1:8])
    names = ["G4", "G5", "G6", "G7", "G8", "G9", "G10"]
    return t, {n: eta[:, k] for k, n in enumerate(names)}


def _numeric_rows(path, columns):
    """The lines of a text table that hold `columns` numbers (headers skipped)."""
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == columns:
                try:
                    rows.append([float(p) for p in parts])
                except ValueError:
                    pass
    return np.array(rows)


def island_records(data_dir):
    """time [s] and a dict g1..g22 -> surface [m], each less its still level."""
    a = _numeric_rows(os.path.join(data_dir, "bp06", "ts2a.txt"), 9)
    t = a[:, 0]
    eta = _less_quiet_mean(t, a[:, 1:])
    names = ["g1", "g2", "g3", "g4", "g6", "g9", "g16", "g22"]
    return t, {n: eta[:, k] for k, n in enumerate(names)}


def island_runup(data_dir):
    """angle [degrees] and measured run-up [m] around the island."""
    a = _numeric_rows(os.path.join(data_dir, "bp06", "run2a.txt"), 4)
    return a[:, 1], a[:, 2] / 100.0


def plane_beach_runup(data_dir):
    """Columns H/d, R/d, d [cm] of the measured run-up."""
    return np.loadtxt(os.path.join(data_dir, "bp04", "Lab_runup.txt"), comments="#")


def plane_beach_profiles(data_dir):
    """t sqrt(g/d) -> (x/d, eta/d) of the H/d = 0.0185 case."""
    out = {}
    folder = os.path.join(data_dir, "bp04", "profs")
    for name in sorted(os.listdir(folder)):
        if name.startswith("Case0_0185.t="):
            a = np.loadtxt(os.path.join(folder, name))
            out[int(name.split("=")[1])] = (a[:, 0], a[:, 1])
    return out
