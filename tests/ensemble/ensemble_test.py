#!/usr/bin/python3
"""Ensembles on this machine: the checks of the ensemble file, member folders
built from the base, the statistics against a direct computation, failed
members, and a rerun that redoes only what is missing or failed.

    ensemble_test.py WRAPPER PROGRAM EXAMPLES_DIR
"""

import csv
import fcntl
import glob
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
import xarray as xr

WRAPPER, PROGRAM, EXAMPLES = (os.path.abspath(a) for a in sys.argv[1:4])
WORKFLOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "workflow")
sys.path.insert(0, WORKFLOW)
from vqensemble import config, scenario, statistics  # noqa: E402

BEACH = os.path.join(EXAMPLES, "beach")
CRS_WKT = ('PROJCRS["ETRS89 / UTM zone 32N",BASEGEOGCRS["ETRS89",DATUM["European Terrestrial Reference System 1989",'
           'ELLIPSOID["GRS 1980",6378137,298.257222101]]],CONVERSION["UTM zone 32N",METHOD["Transverse Mercator"],'
           'PARAMETER["Latitude of natural origin",0],PARAMETER["Longitude of natural origin",9],'
           'PARAMETER["Scale factor at natural origin",0.9996],PARAMETER["False easting",500000],'
           'PARAMETER["False northing",0]],CS[Cartesian,2],AXIS["easting",east,ORDER[1],LENGTHUNIT["metre",1]],'
           'AXIS["northing",north,ORDER[2],LENGTHUNIT["metre",1]],ID["EPSG",25832]]')


def run(yaml_path, *args):
    return subprocess.run([WRAPPER, yaml_path, "--program", PROGRAM] + list(args), capture_output=True, text=True)


def study(test, prefix, text):
    """A temporary folder, removed after the test, holding study.yaml with
    the text; its path and the file's."""
    d = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, d)
    path = os.path.join(d, "study.yaml")
    with open(path, "w") as f:
        f.write(text)
    return d, path


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def write_netcdf_inflow(path, times, surface, units="s", fill=None):
    """A boundary record as NetCDF: surface(time) for one column of values,
    surface(time, j) for more."""
    import netCDF4

    surface = np.asarray(surface, dtype=np.float32)
    with netCDF4.Dataset(path, "w") as ds:
        ds.createDimension("time", len(times))
        t = ds.createVariable("time", "f8", ("time",))
        t.units = units
        t[:] = times
        if surface.shape[1] == 1:
            v = ds.createVariable("surface", "f4", ("time",), fill_value=fill)
            v[:] = surface[:, 0]
        else:
            ds.createDimension("j", surface.shape[1])
            v = ds.createVariable("surface", "f4", ("time", "j"), fill_value=fill)
            v[:] = surface
        v.set_auto_mask(False)


def write_grid(path, values):
    """A grid file of the model's layout: values[i - 1, j - 1] of cell (i, j),
    ten values of eight characters a line."""
    nx, ny = values.shape
    lines = [f"{nx:5d}{ny:5d}"]
    for i in range(nx):
        for b in range(0, ny, 10):
            lines.append("".join(f"{v:8.3f}" for v in values[i, b:b + 10]))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


class Refusals(unittest.TestCase):
    """A bad ensemble file is refused before anything runs, naming the file and key."""

    def test_cases(self):
        d = tempfile.mkdtemp(prefix="vq_ens_bad.")
        self.addCleanup(shutil.rmtree, d)
        with open(os.path.join(d, "bad_table.csv"), "w") as f:
            f.write("name,offset,speed\na,0.0,1\n")
        with open(os.path.join(d, "nan_table.csv"), "w") as f:
            f.write("name,offset\na,high\n")
        with open(os.path.join(d, "dash.csv"), "w") as f:
            f.write("name,offset\n-x,0.0\n")
        with open(os.path.join(d, "short.csv"), "w") as f:
            f.write("time,surface\n0,0\n50,1\n")
        write_netcdf_inflow(os.path.join(d, "short.nc"), [0.0, 50.0], [[0.0], [1.0]])
        write_netcdf_inflow(os.path.join(d, "gap.nc"), [0.0, 100.0, 200.0], [[0.0], [-999.0], [0.0]], fill=-999.0)
        write_netcdf_inflow(os.path.join(d, "hours.nc"), [0.0, 1.0], [[0.0], [0.0]], units="hours since 2026-01-01")
        write_grid(os.path.join(d, "small.dat"), np.zeros((12, 4)))
        cm = np.zeros((120, 40))
        cm[1, 2] = 150.0  # a surface in cm
        write_grid(os.path.join(d, "cm.dat"), cm)
        with open(os.path.join(d, "s.tif"), "wb") as f:
            f.write(b"II*\0 the rest of a GeoTIFF")
        base = f"base: {BEACH}\n"
        cases = [
            ("not yaml", base + "members: [a\n", "not valid YAML"),
            ("unknown top key", base + "member: {}\n", "unknown key 'member'"),
            ("unknown parameter", base + "members: {product: {tide: [1]}}\n", "unknown key 'tide' in members.product"),
            ("no base", "members: {product: {offset: [0]}}\n", "the key 'base' is missing"),
            ("missing base", "base: nowhere\nmembers: {product: {offset: [0]}}\n", "base: no such folder"),
            ("not a number", base + "members: {product: {offset: [0, x]}}\n", "'x' is not a number"),
            ("unknown column", base + "members: {table: bad_table.csv}\n", "bad_table.csv: unknown column 'speed'"),
            ("bad cell", base + "members: {table: nan_table.csv}\n", "nan_table.csv, row 1: offset: 'high' is not a number"),
            ("missing inflow", base + "members: {product: {inflow: [none.csv]}}\n", "inflow: no such file"),
            ("inflow too short", base + "members: {product: {inflow: [short.csv]}}\n", "ends 110 s before the end"),
            ("NetCDF inflow too short", base + "members: {product: {inflow: [short.nc]}}\n", "short.nc: the record ends 110 s"),
            ("NetCDF inflow missing a sample", base + "members: {product: {inflow: [gap.nc]}}\n",
             "gap.nc: surface at time index 2 holds the fill value"),
            ("NetCDF inflow in hours", base + "members: {product: {inflow: [hours.nc]}}\n", "the units of time are 'hours"),
            ("weights", base + "members: {product: {offset: [0, 1]}, weights: {offset: [1]}}\n", "1 weights for 2 values"),
            ("missing source", base + "members: {product: {initial_surface: [none.dat]}}\n",
             "initial_surface: no such file"),
            ("source of another grid", base + "members: {product: {initial_bed_change: [small.dat]}}\n",
             "initial_bed_change: " + os.path.join(d, "small.dat") + ": line 1 gives 12 x 4 cells; the base's "
             "bathymetry has 120 x 40"),
            ("source beyond 100 m", base + "members: {product: {initial_surface: [cm.dat]}}\n",
             "cm.dat: cell i = 2, j = 3: 150.0 m is beyond the +-100 m"),
            ("raster source without a georef", base + "members: {product: {initial_surface: [s.tif]}}\n",
             "s.tif: a raster on the map is placed on the grid through the base's georef.json, and the base has none"),
            ("rise without a source", base + "options: [--rise-time 30]\nmembers: {product: {offset: [0]}}\n",
             "--rise-time of the options: the member has no initial_surface to rise"),
            ("rise time", base + "options: [--rise-time=-3]\nmembers: {product: {offset: [0]}}\n",
             "--rise-time -3: a time in seconds, 0 or more"),
            ("source as an option", base + "options: [--initial-surface s.dat]\nmembers: {product: {offset: [0]}}\n",
             "--initial-surface is not for this list (give the members an initial_surface)"),
            ("statistics", base + "members: {product: {offset: [0]}}\nstatistics: {percentiles: [150]}\n",
             "statistics.percentiles: 150"),
            ("output in base", base + f"output: {BEACH}/out\nmembers: {{product: {{offset: [0]}}}}\n", "never written to"),
            ("unknown option", base + "options: [--fast]\nmembers: {product: {offset: [0]}}\n", "unknown option '--fast'"),
            ("workflow's option", base + "options: [--gauges g.txt]\nmembers: {product: {offset: [0]}}\n",
             "--gauges is not for this list (give the key 'gauges')"),
            ("option value", base + "options: [--inflow-boundary open]\nmembers: {product: {offset: [0]}}\n",
             "--inflow-boundary open: takes imposed or absorbing"),
            ("time-step rule", base + "options: ['--courant 0.6,0.45']\nmembers: {product: {offset: [0]}}\n",
             "--courant 0.6,0.45: takes FLOW[,WAVE], Courant numbers > 0 with WAVE >= FLOW"),
            ("option without its value", base + "options: [--boundary-out]\nmembers: {product: {offset: [0]}}\n",
             "--boundary-out needs a value"),
            ("boundary beyond the grid", base + "options: [--boundary-out=121]\nmembers: {product: {offset: [0]}}\n",
             "a column number from 1 to 120"),
            ("option twice", base + "options: [--side-walls, --side-walls]\nmembers: {product: {offset: [0]}}\n",
             "--side-walls is given twice"),
            ("key twice", base + "members: {product: {offset: [0, 1, 2]}}\nmembers: {product: {offset: [0]}}\n",
             "the key 'members' is given twice"),
            ("parameter twice", base + "members: {product: {offset: [0, 1], offset: [0]}}\n",
             "the key 'offset' is given twice"),
            ("name of an option", base + "members: {table: dash.csv}\n", "dash.csv, row 1: name: '-x'"),
            ("weights beyond the largest number",
             base + "members: {product: {offset: [0, 1], inflow_factor: [1, 2]}, "
                    "weights: {offset: [1e308, 1e308], inflow_factor: [1e308, 1]}}\n",
             "weight: the product of its weights is beyond the largest number"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                path = os.path.join(d, "study.yaml")
                with open(path, "w") as f:
                    f.write(text)
                r = run(path, "--cores", "1")
                self.assertEqual(r.returncode, 1, r.stderr)
                where = next((t for t in ("bad_table.csv", "nan_table.csv", "dash.csv") if t in text), "study.yaml")
                self.assertIn(where, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(os.path.join(d, "study_results")), "nothing may run")


class MemberFolders(unittest.TestCase):
    """A member's folder is the base with the changed records and grids."""

    def test_offset_roughness_inflow_duration(self):
        d = tempfile.mkdtemp(prefix="vq_ens_member.")
        self.addCleanup(shutil.rmtree, d)
        path = os.path.join(d, "one.yaml")
        with open(path, "w") as f:
            f.write(f"base: {BEACH}\nmembers:\n  product:\n    inflow_factor: [1.5]\n    offset: [0.35]\n"
                    "    roughness_factor: [1.3]\n    duration: [80]\n")
        from vqensemble import config, member

        ens = config.load(path)
        member.build(ens, ens.members[0], PROGRAM)
        m = ens.member_dir(ens.members[0].name)
        base, mine = scenario.Control(os.path.join(BEACH, "vornaquell.ctl")), scenario.Control(os.path.join(m, "vornaquell.ctl"))
        self.assertEqual(mine.comp_time, 80.0)
        # the wave keeps its times: 27 knots over 80 s sampling the base's 10 s series
        self.assertEqual(mine.nts, 27)
        t = np.linspace(0.0, 80.0, 27)
        np.testing.assert_allclose(mine.ts, 1.5 * np.interp(t, np.linspace(0, 160, 17), base.ts), atol=1e-12)
        nx, ny, _ = scenario.bathymetry_size(os.path.join(BEACH, "bathy.dat"))
        bed = scenario.Grid(os.path.join(BEACH, "bathy.dat"), nx, ny, 2).values
        bed_m = scenario.Grid(os.path.join(m, mine.name(4)), nx, ny, 2).values
        np.testing.assert_array_equal(np.float32(bed_m), np.float32(bed - 0.35))
        rough = scenario.Grid(os.path.join(BEACH, "rough.dat"), nx, ny, 5).values
        rough_m = scenario.Grid(os.path.join(m, mine.name(7)), nx, ny, 5).values
        np.testing.assert_array_equal(np.float32(rough_m), np.float32(rough * 1.3))
        # the scheme options of the ensemble reach every member's command, and
        # changing them reruns the members
        with open(path, "a") as f:
            f.write("options: ['--inflow-boundary absorbing', --sea-friction]\n")
        with_options = config.load(path)
        command = member.build(with_options, with_options.members[0], PROGRAM)
        self.assertEqual(command[1:6], ["--maxima", "--netcdf", "--inflow-boundary", "absorbing", "--sea-friction"])
        self.assertNotEqual(with_options.members[0].key(), ens.members[0].key())
        # unchanged inputs are the base's own files; the base is untouched
        self.assertEqual(os.path.realpath(os.path.join(m, "occ.dat")), os.path.realpath(os.path.join(BEACH, "occ.dat")))
        self.assertEqual(mine.records[5].items, base.records[5].items)

    def test_inflow_file(self):
        d = tempfile.mkdtemp(prefix="vq_ens_inflow.")
        self.addCleanup(shutil.rmtree, d)
        with open(os.path.join(d, "wave.csv"), "w") as f:
            f.write("# a measured record\ntime,surface\n0,0\n7,0.4\n30,1.2\n95,-0.2\n200,0\n")
        with open(os.path.join(d, "m.csv"), "w") as f:
            f.write("name,inflow,inflow_factor\nw,wave.csv,2\n")
        path = os.path.join(d, "one.yaml")
        with open(path, "w") as f:
            f.write(f"base: {BEACH}\nmembers: {{table: m.csv}}\n")
        from vqensemble import config, forcing, member

        ens = config.load(path)
        command = member.build(ens, ens.members[0], PROGRAM)
        mine = scenario.Control(os.path.join(ens.member_dir("w"), "vornaquell.ctl"))
        if forcing.program_has_inflow(PROGRAM):
            self.assertIn("--inflow", command)
        else:  # sampled into record 3 over the base's 160 s
            self.assertEqual(mine.nts, 27)
            t = np.linspace(0.0, 160.0, 27)
            np.testing.assert_allclose(mine.ts, 2 * np.interp(t, [0, 7, 30, 95, 200], [0, 0.4, 1.2, -0.2, 0]),
                                       atol=1e-12)
        # a program that does not answer --help, or cannot start, is an
        # error, never taken for one without --inflow
        slow = os.path.join(d, "slow")
        with open(slow, "w") as f:
            f.write("#!/bin/sh\nexec sleep 10\n")
        os.chmod(slow, 0o755)
        timeout = forcing.HELP_TIMEOUT_S
        forcing.HELP_TIMEOUT_S = 0.2
        self.addCleanup(setattr, forcing, "HELP_TIMEOUT_S", timeout)
        for program, message in [(slow, "slow --help did not answer in 0.2 s"),
                                 (os.path.join(d, "none"), "none: cannot be started")]:
            with self.subTest(program=program):
                with self.assertRaises(forcing.ForcingError) as e:
                    member.build(ens, ens.members[0], program)
                self.assertIn(message, str(e.exception))


    def test_base_options_file(self):
        """The members inherit the base's options file: its record (scaled by
        the member's factor) and its options, under the ensemble's own."""
        d = tempfile.mkdtemp(prefix="vq_ens_options.")
        self.addCleanup(shutil.rmtree, d)
        base = os.path.join(d, "base")
        shutil.copytree(BEACH, base, ignore=shutil.ignore_patterns("output"))
        os.mkdir(os.path.join(base, "output"))
        with open(os.path.join(base, "record.csv"), "w") as f:
            f.write("time,surface\n0,0\n5,1.5\n12,0.2\n160,0\n")
        with open(os.path.join(base, "vornaquell.options"), "w") as f:
            f.write("# as prepared\n--inflow record.csv\n--scheme validated\n--inflow-boundary imposed\n--maxima\n")
        path = os.path.join(d, "one.yaml")
        with open(path, "w") as f:
            f.write("base: base\noptions: ['--inflow-boundary absorbing']\nmembers: {product: {inflow_factor: [2]}}\n")
        from vqensemble import config, member

        ens = config.load(path)
        m = ens.members[0]
        self.assertEqual(m.inflow, os.path.join(base, "record.csv"))
        command = member.build(ens, m, PROGRAM)
        every = command.index("--checkpoint-every")
        del command[every:every + 2]
        self.assertEqual(command[1:], ["--maxima", "--netcdf", "--scheme", "validated", "--inflow-boundary", "absorbing",
                                       "--inflow", "inflow.csv", "--gauges", "gauges.txt"])
        folder = ens.member_dir(m.name)
        with open(os.path.join(folder, "inflow.csv")) as f:
            self.assertEqual([float(l.split(",")[1]) for l in f.read().splitlines()[1:]], [0.0, 3.0, 0.4, 0.0])
        r = subprocess.run(command, cwd=folder, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        with xr.open_dataset(os.path.join(folder, "output", "vornaquell.nc")) as nc:
            self.assertEqual(nc.attrs["inflow_file"], "inflow.csv")
            self.assertEqual(nc.attrs["options"], "--maxima --netcdf --scheme validated --inflow-boundary absorbing "
                                                  "--inflow inflow.csv --gauges gauges.txt --sea-friction")
        # a bad line of the base's file stops the ensemble before anything runs
        with open(os.path.join(base, "vornaquell.options"), "a") as f:
            f.write("--version\n")
        r = run(path, "--check")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("vornaquell.options, line 6: option --version belongs on the command line only", r.stderr)


class SourceMembers(unittest.TestCase):
    """Members of a tsunami source: the base's grids by default, a member's
    own in its row; each run with them as the program runs them."""

    def test_source_grids_per_member(self):
        d = base_copy(self, "vq_ens_source.")
        base = os.path.join(d, "base")
        x = np.arange(120)[:, None] * 5.0
        hump = np.repeat(0.4 * np.exp(-((x - 150.0) / 40.0) ** 2), 40, axis=1)
        os.mkdir(os.path.join(base, "source"))
        write_grid(os.path.join(base, "source", "initial_surface.dat"), hump)
        write_grid(os.path.join(d, "twice.dat"), 2.0 * hump)
        write_grid(os.path.join(d, "sunk.dat"), np.full((120, 40), -0.25))
        with open(os.path.join(base, "vornaquell.options"), "w") as f:
            f.write("--initial-surface source/initial_surface.dat\n--inflow-boundary absorbing\n--rise-time 5\n")
        with open(os.path.join(d, "members.csv"), "w") as f:
            f.write("name,initial_surface,initial_bed_change,duration\nas_base,,,20\n"
                    "twice,twice.dat,,20\nsunk,,sunk.dat,20\n")
        path = os.path.join(d, "study.yaml")
        with open(path, "w") as f:
            f.write("base: base\nmembers: {table: members.csv}\n")
        from vqensemble import config, member

        ens = config.load(path)
        own = os.path.join(base, "source", "initial_surface.dat")
        self.assertEqual([(m.initial_surface, m.initial_bed_change) for m in ens.members],
                         [(own, ""), (os.path.join(d, "twice.dat"), ""), (own, os.path.join(d, "sunk.dat"))])
        commands = {}
        for m in ens.members:
            command = member.build(ens, m, PROGRAM)
            every = command.index("--checkpoint-every")
            del command[every:every + 2]
            commands[m.name] = command[1:]
            folder = ens.member_dir(m.name)
            self.assertEqual(os.path.realpath(os.path.join(folder, "initial_surface.dat")),
                             os.path.realpath(m.initial_surface))
        self.assertEqual(commands["as_base"], ["--maxima", "--netcdf", "--inflow-boundary", "absorbing", "--rise-time",
                                               "5", "--gauges", "gauges.txt", "--initial-surface",
                                               "initial_surface.dat"])
        self.assertEqual(commands["sunk"][-4:], ["--initial-surface", "initial_surface.dat",
                                                 "--initial-bed-change", "initial_bed_change.dat"])
        # each member runs as the program runs its grids in a folder of its own
        for m in ens.members:
            member.run(ens, m.name, PROGRAM, 1)
            self.assertEqual(ens.status(m.name)["exit_status"], 0, ens.status(m.name))
        direct = os.path.join(d, "direct")
        shutil.copytree(ens.member_dir("twice"), direct, symlinks=True)
        shutil.rmtree(os.path.join(direct, "output"))
        os.mkdir(os.path.join(direct, "output"))
        subprocess.run([PROGRAM, "--no-options-file", "--inflow-boundary", "absorbing", "--rise-time", "5",
                        "--initial-surface", os.path.join(d, "twice.dat")], cwd=direct, check=True, capture_output=True)

        def snapshot(folder, name):
            with open(os.path.join(folder, "output", name), "rb") as f:
                return f.read()

        last = sorted(f for f in os.listdir(os.path.join(direct, "output")) if f.endswith(".mdt"))[-1]
        self.assertEqual(snapshot(direct, last), snapshot(ens.member_dir("twice"), last))
        self.assertNotEqual(snapshot(ens.member_dir("as_base"), last), snapshot(ens.member_dir("twice"), last))
        # members.csv names each member's grids, after the columns of every ensemble
        from vqensemble import aggregate

        aggregate.main(ens, os.path.join(d, "ensemble.nc"), os.path.join(d, "members_out.csv"))
        rows = read_csv(os.path.join(d, "members_out.csv"))
        self.assertEqual(list(rows[0])[14:16], ["initial_surface", "initial_bed_change"])
        self.assertEqual([(r["initial_surface"], r["initial_bed_change"]) for r in rows],
                         [("base/source/initial_surface.dat", ""), ("twice.dat", ""),
                          ("base/source/initial_surface.dat", "sunk.dat")])
        # a member's grids are among its inputs: a changed one runs it again
        before = ens.inputs_digest("twice"), ens.inputs_digest("as_base")
        write_grid(os.path.join(d, "twice.dat"), 3.0 * hump)
        after = config.load(path)
        self.assertNotEqual(after.inputs_digest("twice"), before[0])
        self.assertEqual(after.inputs_digest("as_base"), before[1])


class RasterSourceMembers(unittest.TestCase):
    """A GeoTIFF or NetCDF source is known by its first bytes, linked under
    its own suffix and left to the program, which places it through the
    base's georef.json and checks its values."""

    def test_rasters_are_linked_under_their_suffix(self):
        d = base_copy(self, "vq_ens_raster.")
        with open(os.path.join(d, "base", "georef.json"), "w") as f:
            f.write("{}\n")
        for name, head in (("s.grid", b"II*\0"), ("b.grid", b"CDF\x01")):
            with open(os.path.join(d, name), "wb") as f:
                f.write(head + b" the rest of the raster")
        with open(os.path.join(d, "members.csv"), "w") as f:
            f.write("name,initial_surface,initial_bed_change\nquake,s.grid,b.grid\n")
        path = os.path.join(d, "study.yaml")
        with open(path, "w") as f:
            f.write("base: base\nmembers: {table: members.csv}\n")
        from vqensemble import config, member

        ens = config.load(path)
        command = member.build(ens, ens.members[0], PROGRAM)
        self.assertEqual(command[-4:], ["--initial-surface", "initial_surface.tif",
                                        "--initial-bed-change", "initial_bed_change.nc"])
        folder = ens.member_dir("quake")
        self.assertEqual(os.path.realpath(os.path.join(folder, "initial_bed_change.nc")),
                         os.path.realpath(os.path.join(d, "b.grid")))
        self.assertTrue(os.path.islink(os.path.join(folder, "georef.json")))


def base_copy(test, prefix):
    """A folder holding a copy of the beach as base/; its path."""
    d = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, d)
    shutil.copytree(BEACH, os.path.join(d, "base"), ignore=shutil.ignore_patterns("output"))
    return d


def digests(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        p = os.path.join(folder, name)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


class BaseScenarios(unittest.TestCase):
    """Bases the model reads as they are are read so by the ensemble too, and
    never written to."""

    def test_inputs_named_as_the_members_files(self):
        # the bed and the roughness in files named like the member's own
        # console.txt and stderr.txt: linked under names of their own
        d = base_copy(self, "vq_ens_names.")
        base = os.path.join(d, "base")
        os.rename(os.path.join(base, "bathy.dat"), os.path.join(base, "console.txt"))
        os.rename(os.path.join(base, "rough.dat"), os.path.join(base, "stderr.txt"))
        with open(os.path.join(base, "vornaquell.ctl")) as f:
            text = f.read().replace("bathy.dat  ", "console.txt").replace("rough.dat", "stderr.txt")
        with open(os.path.join(base, "vornaquell.ctl"), "w") as f:
            f.write(text)
        before = digests(base)
        path = os.path.join(d, "study.yaml")
        with open(path, "w") as f:
            f.write("base: base\nmembers: {product: {offset: [0.2], duration: [10]}}\n")
        from vqensemble import config, member

        ens = config.load(path)
        member.run(ens, "m001", PROGRAM, 1)
        self.assertEqual(ens.status("m001")["exit_status"], 0, ens.status("m001"))
        self.assertEqual(digests(base), before, "the base was written")
        with open(os.path.join(ens.member_dir("m001"), "console.txt")) as f:
            self.assertIn("end of dinput", f.read())

    def test_byte_order_mark_and_weights_as_yaml_writes_them(self):
        d = base_copy(self, "vq_ens_bom.")
        ctl = os.path.join(d, "base", "vornaquell.ctl")
        with open(ctl, "rb") as f:
            text = f.read()
        with open(ctl, "wb") as f:
            f.write(b"\xef\xbb\xbf" + text)
        path = os.path.join(d, "study.yaml")
        with open(path, "w") as f:
            f.write("base: base\nmembers: {product: {offset: [0, 1e-3]}, weights: {offset: [1e-3, 2E+2]}}\n")
        from vqensemble import config, member

        ens = config.load(path)
        self.assertEqual(ens.control.comp_time, 160.0)
        self.assertEqual([m.weight for m in ens.members], [0.001, 200.0])
        self.assertEqual(ens.members[1].offset, 0.001)
        member.build(ens, ens.members[1], PROGRAM)
        self.assertEqual(scenario.Control(os.path.join(ens.member_dir("m002"), "vornaquell.ctl")).comp_time, 160.0)


class Paths(unittest.TestCase):
    """Paths reach Snakemake as they are, and a changed base runs the members again."""

    def test_output_with_yaml_characters_and_a_changed_base(self):
        d = base_copy(self, "vq_ens_paths.")
        path = os.path.join(d, "study.yaml")
        with open(path, "w") as f:
            f.write("base: base\nmembers: {product: {offset: [0.1], duration: [10]}}\n")
        os.makedirs(os.path.join(d, "run", "members", "m001"))
        with open(os.path.join(d, "run", "members", "m001", "keep.txt"), "w") as f:
            f.write("another study's")
        out = os.path.join(d, "a: b", "run #2")
        status = os.path.join(out, "members", "m001", "status.json")

        def stamp():
            return os.stat(status).st_mtime_ns

        r = run(path, "--output", out, "--cores", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(out, "ensemble.nc")))
        self.assertTrue(os.path.isfile(os.path.join(d, "run", "members", "m001", "keep.txt")))
        first = stamp()
        r = run(path, "--output", out, "--cores", "1")
        self.assertEqual((r.returncode, stamp()), (0, first), r.stderr)
        # the base scenario changes: the same command runs the member again
        with open(os.path.join(d, "base", "vornaquell.ctl")) as f:
            text = f.read()
        with open(os.path.join(d, "base", "vornaquell.ctl"), "w") as f:
            f.write(text.replace("1 0.0004", "1 0.0005"))
        r = run(path, "--output", out, "--cores", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotEqual(stamp(), first, "a changed base kept the old results")

    def test_second_ensemble_is_refused_before_it_touches_the_first(self):
        d, path = study(self, "vq_ens_lock.", f"base: {BEACH}\nmembers: {{product: {{offset: [0.1]}}}}\n")
        member_dir = os.path.join(d, "study_results", "members", "m001")
        os.makedirs(member_dir)
        with open(os.path.join(member_dir, "status.json"), "w") as f:
            json.dump({"name": "m001", "exit_status": 3}, f)
        # the first ensemble, running
        fd = os.open(os.path.join(d, "study_results", ".vornaquell-ensemble.lock"), os.O_RDWR | os.O_CREAT)
        self.addCleanup(os.close, fd)
        fcntl.flock(fd, fcntl.LOCK_EX)
        r = run(path, "--cores", "1")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("another ensemble is running on this output folder", r.stderr)
        self.assertEqual(os.listdir(member_dir), ["status.json"])


class EveryMemberFailed(unittest.TestCase):
    def test_members_csv_stays(self):
        # no statistics to make: the run fails, and members.csv tells why
        d, path = study(self, "vq_ens_failed.", f"base: {BEACH}\nmembers: {{product: {{inflow_factor: [1e6], duration: [40]}}}}\n")
        r = run(path, "--cores", "1")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("every member failed", r.stderr)
        rows = read_csv(os.path.join(d, "study_results", "members.csv"))
        self.assertEqual((rows[0]["status"], rows[0]["exit_status"]), ("failed", "3"))
        self.assertFalse(os.path.exists(os.path.join(d, "study_results", "ensemble.nc")))


class NetcdfInflow(unittest.TestCase):
    def test_members_of_a_netcdf_record(self):
        # a record per boundary row, as a regional model would give it
        d, path = study(self, "vq_ens_ncinflow.", f"base: {BEACH}\nmembers: {{product: {{inflow: [wave.nc], inflow_factor: [1, 1.5], duration: [60]}}}}\n")
        t = np.arange(0.0, 61.0, 2.5)
        rows = 1.0 + 0.01 * np.arange(40)
        surface = np.sin(np.pi * t / 60.0)[:, None] * rows[None, :] * np.float32(1.3)
        wave = os.path.join(d, "wave.nc")
        write_netcdf_inflow(wave, t, surface, units="seconds since 2026-12-19 00:00")
        r = run(path, "--cores", "2")
        self.assertEqual(r.returncode, 0, r.stderr)
        out = os.path.join(d, "study_results")
        self.assertEqual([m["status"] for m in read_csv(os.path.join(out, "members.csv"))], ["ok", "ok"])
        with open(os.path.join(out, "members", "m001", "status.json")) as f:
            self.assertIn("inflow.csv", json.load(f)["command"])
        # the member's CSV form of the record runs exactly as the NetCDF file itself
        direct = os.path.join(d, "direct")
        shutil.copytree(os.path.join(out, "members", "m001"), direct, symlinks=True)
        shutil.rmtree(os.path.join(direct, "output"))
        os.mkdir(os.path.join(direct, "output"))
        subprocess.run([PROGRAM, "--inflow", wave], cwd=direct, check=True, capture_output=True)
        snapshots = sorted(f for f in os.listdir(os.path.join(direct, "output")) if f.endswith(".mdt"))
        self.assertGreater(len(snapshots), 3)
        for name in snapshots:
            with open(os.path.join(direct, "output", name), "rb") as a, \
                 open(os.path.join(out, "members", "m001", "output", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        # a member's factor scales the values the program would read
        with open(os.path.join(out, "members", "m002", "inflow.csv")) as f:
            second = f.readlines()[2].split(",")
        self.assertEqual(float(second[0]), 2.5)
        self.assertEqual(float(second[40]), 1.5 * float(np.float32(surface[1, 39])))


class LocalRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="vq_ens_local.")
        with open(os.path.join(cls.dir, "members.csv"), "w") as f:
            f.write("name,inflow_factor,offset,roughness_factor,duration,weight\n")
            # five members of unequal weights: each parameter changed alone and together
            for k, (a, o, r) in enumerate([(0.5, 0, 1), (1.0, 0, 2), (1.2, 0.4, 1), (1.5, 0.3, 1.5), (2.0, 0.2, 1)]):
                f.write(f"r{k},{a},{o},{r},100,{k % 3 + 1}\n")
            f.write("broken,1e6,0,1,100,1\n")  # the solution blows up: exit 3
        with open(os.path.join(cls.dir, "gauges.txt"), "w") as f:
            f.write("sea 10 20\nbeach 60 20\n")
        cls.base = os.path.join(cls.dir, "base")
        shutil.copytree(BEACH, cls.base)
        shutil.copy(os.path.join(cls.dir, "gauges.txt"), cls.base)
        with open(os.path.join(cls.base, "georef.json"), "w") as f:
            json.dump({"format": "vornaquell-georef", "version": 1, "crs_wkt": CRS_WKT, "epsg": 25832, "dx": 5.0,
                       "nx": 120, "ny": 40, "offshore": "west", "turn_degrees": 0,
                       "cell_centre_transform": [500002.5, 5.0, 0.0, 6000002.5, 0.0, 5.0],
                       "description": "Beach <north> & dunes"}, f)
        cls.yaml = os.path.join(cls.dir, "study.yaml")
        with open(cls.yaml, "w") as f:
            f.write("base: base\nmembers: {table: members.csv}\nstatistics: {percentiles: [10, 50, 90], thresholds: [0.2, 0.5]}\n")
        cls.first = run(cls.yaml, "--cores", "4")
        cls.out = os.path.join(cls.dir, "study_results")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_1_statistics_and_members(self):
        self.assertEqual(self.first.returncode, 0, self.first.stderr)
        self.assertIn("member broken failed (3:", self.first.stderr)
        # a line for each member as it ends
        self.assertIn("member broken failed (exit status 3)", self.first.stdout)
        self.assertIn("6 of 6 members done", self.first.stdout)
        rows = {r["name"]: r for r in read_csv(os.path.join(self.out, "members.csv"))}
        self.assertEqual(rows["broken"]["status"], "failed")
        self.assertIn("no longer finite", rows["broken"]["message"])
        names = [f"r{k}" for k in range(5)]
        for n in names:
            self.assertEqual(rows[n]["status"], "ok")
            self.assertEqual(rows[n]["exit_status"], "0")
            self.assertGreaterEqual(float(rows[n]["inundated_area_m2"]), 0.0)
            self.assertNotEqual(rows[n]["arrival_s_sea"], "")
        self.assertGreater(float(rows["r4"]["inundated_area_m2"]), 0.0)
        self.assertGreater(float(rows["r4"]["max_depth_dry_land_m"]), float(rows["r0"]["max_depth_dry_land_m"]))
        w = np.array([k % 3 + 1 for k in range(5)], dtype=float)
        ds = {n: xr.open_dataset(os.path.join(self.out, "members", n, "output", "vornaquell.nc"), decode_times=False)
              for n in names}
        depth = np.stack([ds[n].max_depth.values for n in names]).astype(float)
        speed = np.nan_to_num(np.stack([ds[n].max_speed.values for n in names]).astype(float))
        with xr.open_dataset(os.path.join(self.out, "ensemble.nc"), decode_times=False) as e:
            self.assertEqual(e.attrs["member_names"], " ".join(names))
            self.assertEqual(e.attrs["left_out"], "broken")
            # the grid mapping of the base's georef.json
            self.assertEqual(e.crs.attrs["crs_wkt"], CRS_WKT)
            self.assertEqual(e.max_depth_max.attrs["grid_mapping"], "crs")
            np.testing.assert_array_equal(e.x.values, 500002.5 + 5.0 * np.arange(120))
            np.testing.assert_array_equal(e.y.values, 6000002.5 + 5.0 * np.arange(40))
            np.testing.assert_array_equal(e.max_depth_max.values, depth.max(axis=0).astype(np.float32))
            np.testing.assert_allclose(e.max_depth_mean.values, (w[:, None, None] * depth).sum(0) / w.sum(), rtol=1e-6)
            p = e.max_depth_percentile.values
            # weighted percentile by its definition, cell by cell
            for (j, i) in [(20, 30), (20, 60), (5, 45), (39, 70)]:
                order = np.argsort(depth[:, j, i], kind="stable")
                cum = np.cumsum(w[order]) / w.sum()
                for k, q in enumerate([0.1, 0.5, 0.9]):
                    self.assertEqual(p[k, j, i], np.float32(depth[order[np.argmax(cum >= q - 1e-12)], j, i]))
            for k, t in enumerate([0.2, 0.5]):
                np.testing.assert_allclose(e.exceedance_probability.values[k], (w[:, None, None] * (depth > t)).sum(0) / w.sum(),
                                           rtol=1e-6)
            wet = ~np.isnan(e.max_speed_max.values)
            np.testing.assert_array_equal(e.max_speed_max.values[wet], speed.max(0)[wet].astype(np.float32))
            # the hazard of the flow of one step, as the members' maps have it
            for v in ("max_depth_velocity", "max_hazard_rating"):
                one = np.nan_to_num(np.stack([ds[n][v].values for n in names]).astype(float))
                np.testing.assert_array_equal(e[v + "_max"].values[wet], one.max(0)[wet].astype(np.float32))
                np.testing.assert_allclose(e[v + "_mean"].values[wet],
                                           ((w[:, None, None] * one).sum(0) / w.sum())[wet], rtol=1e-6)
                self.assertEqual(e[v + "_percentile"].shape[0], 3)
                self.assertTrue(np.all(np.isnan(e[v + "_max"].values[~wet])))
            self.assertGreater(float(e.exceedance_probability.values[0].max()), 0.9)

    def test_1_report_of_the_ensemble(self):
        report = os.path.join(WORKFLOW, "..", "tools", "report", "vornaquell-report")
        r = subprocess.run(["/usr/bin/python3", report, self.out, "--output", os.path.join(self.out, "report")],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        folder = os.path.join(self.out, "report")
        with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
            page = f.read()
        for name in ["exceedance_0.2.png", "exceedance_0.5.png", "max_depth_p10.png", "max_depth_p50.png",
                     "max_depth_p90.png"]:
            self.assertIn('src="%s"' % name, page)
            self.assertGreater(os.path.getsize(os.path.join(folder, name)), 5000)
        # on the site's map, with the members table
        for text in ["EPSG:25832", "<th>inundated_area_m2</th>", "<td>broken</td>", "<td>failed</td>",
                     '<p class="description">Beach &lt;north&gt; &amp; dunes</p>']:
            self.assertIn(text, page)
        # the land alone, its own colour scale: the sea's 4 m and more would hide the flood on land
        with xr.open_dataset(os.path.join(self.out, "ensemble.nc"), decode_times=False) as e:
            land = e.bed.values > 0
            depth = e.max_depth_percentile.values
        top = float(re.search(r"50-th percentile of the members\. The colour scale ends at ([0-9.]+) m", page).group(1))
        self.assertGreaterEqual(top, np.percentile(depth[:, land][depth[:, land] > 0], 99))
        self.assertLess(top, np.nanmax(depth[:, ~land]))
        self.assertIn("Probability that the largest depth exceeds 0.5 m on land", page)

    def test_2_rerun_redoes_missing_and_failed(self):
        def stamp(n):
            return os.stat(os.path.join(self.out, "members", n, "status.json")).st_mtime_ns
        kept = {n: stamp(n) for n in ("r0", "r1", "r2", "r4")}
        failed = stamp("broken")
        os.remove(os.path.join(self.out, "members", "r3", "status.json"))  # interrupted
        again = run(self.yaml, "--cores", "4")
        self.assertEqual(again.returncode, 0, again.stderr)
        for n, t in kept.items():
            self.assertEqual(stamp(n), t, f"{n} ran again")
        self.assertTrue(os.path.isfile(os.path.join(self.out, "members", "r3", "status.json")))
        self.assertNotEqual(stamp("broken"), failed, "a failed member runs again")
        self.assertIn("member broken failed", again.stderr)


    def test_3_results_of_a_member_run_before_arrivals_were_kept(self):
        # a member's job keeps its gauge arrivals in status.json; results of an
        # earlier version lack them and the aggregation reads gauges.csv itself
        csv_path = os.path.join(self.out, "members.csv")
        with open(csv_path, "rb") as f:
            before = f.read()
        for n in [f"r{k}" for k in range(5)]:
            path = os.path.join(self.out, "members", n, "status.json")
            with open(path) as f:
                s = json.load(f)
            self.assertIn("gauge_arrivals", s)
            del s["gauge_arrivals"]
            with open(path, "w") as f:
                json.dump(s, f)
        r = subprocess.run(["/usr/bin/python3", os.path.join(WORKFLOW, "vqensemble", "cli.py"), "aggregate", self.yaml],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(csv_path, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_3_maps_in_the_site_crs(self):
        from osgeo import gdal

        tif = gdal.Open(os.path.join(self.out, "gis", "exceedance_probability_0_5m.tif"))
        self.assertEqual(tif.GetGeoTransform(), (500000.0, 5.0, 0.0, 6000200.0, 0.0, -5.0))
        # a site turned by a quarter (offshore north): the maps come out in the
        # site's orientation, each model cell where georef.json puts it
        turned = os.path.join(self.dir, "turned")
        shutil.copytree(BEACH, os.path.join(turned, "base"))
        with open(os.path.join(self.base, "georef.json")) as f:
            g = json.load(f)
        g.update(turn_degrees=90, cell_centre_transform=[500197.5, 0.0, -5.0, 6000002.5, 5.0, 0.0])
        with open(os.path.join(turned, "base", "georef.json"), "w") as f:
            json.dump(g, f)
        path = os.path.join(turned, "turned.yaml")
        with open(path, "w") as f:
            f.write("base: base\nmembers: {product: {inflow_factor: [0.8, 1.6], duration: [50]}}\n")
        r = run(path, "--cores", "2")
        self.assertEqual(r.returncode, 0, r.stderr)
        tif = gdal.Open(os.path.join(turned, "turned_results", "gis", "max_depth_max.tif"))
        gt = tif.GetGeoTransform()
        self.assertEqual(gt, (500000.0, 5.0, 0.0, 6000600.0, 0.0, -5.0))
        maps = tif.ReadAsArray()
        depth = np.max([scenario.Grid(os.path.join(turned, "turned_results", "members", m, "output", "max_depth.mdt"),
                                      120, 40, 3).values for m in ("m001", "m002")], axis=0)
        for i, j in [(10, 5), (95, 30), (90, 3), (120, 40), (1, 1)]:
            x, y = 500197.5 - 5.0 * (j - 1), 6000002.5 + 5.0 * (i - 1)
            # the grid files hold 3 decimals
            self.assertAlmostEqual(float(maps[int((y - gt[3]) / gt[5]), int((x - gt[0]) / gt[1])]), depth[i - 1, j - 1],
                                   delta=0.0005)
        # the example's plot follows the site: the sea where the ground says, axes in the CRS
        import importlib.util
        spec = importlib.util.spec_from_file_location("plot_exceedance",
                                                      os.path.join(EXAMPLES, "ensemble", "plot_exceedance.py"))
        plot = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(plot)
        for nc, side in [(os.path.join(self.out, "ensemble.nc"), "west"),
                         (os.path.join(turned, "turned_results", "ensemble.nc"), "south")]:
            with self.subTest(side=side), xr.open_dataset(nc, decode_times=False) as ds:
                self.assertEqual(plot.caption(ds), "the sea to the " + side)
                self.assertEqual(plot.frame(ds)[:2], ("easting [m], EPSG:25832", "northing [m]"))
        png = os.path.join(turned, "exceedance.png")
        r = subprocess.run(["/usr/bin/python3", spec.origin, os.path.join(turned, "turned_results", "ensemble.nc"), png,
                            "0.2"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(os.path.getsize(png), 5000)


def processes_in(folder):
    """Pids of the processes whose working folder is in `folder`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            cwd = os.readlink(f"/proc/{pid}/cwd")
        except OSError:
            continue
        if cwd == folder or cwd.startswith(folder + os.sep):
            found.append(pid)
    return found


class Interruption(unittest.TestCase):
    """Ctrl-C stops the whole ensemble (the members run in threads of
    Snakemake's process): no member goes on running, and the next run redoes
    the members that were cut short, going on from their checkpoints."""

    def test_interrupt_then_rerun(self):
        d, path = study(self, "vq_ens_interrupt.", f"base: {BEACH}\nmembers: {{product: "
                        "{inflow_factor: [0.8, 1.4], duration: [300]}}\n")
        out = os.path.join(d, "study_results")
        # as from a terminal: the default action of SIGINT, a process group of its own
        p = subprocess.Popen([WRAPPER, path, "--program", PROGRAM, "--cores", "2"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, start_new_session=True,
                             preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        deadline = time.monotonic() + 60
        checkpoints = os.path.join(out, "members", "*", "output", "checkpoint.vqstate")
        while not glob.glob(checkpoints) and time.monotonic() < deadline:
            time.sleep(0.05)
        os.killpg(p.pid, signal.SIGINT)
        _, err = p.communicate(timeout=30)
        self.assertNotEqual(p.returncode, 0, err)
        self.assertFalse(os.path.exists(os.path.join(out, "ensemble.nc")), "the ensemble went on after Ctrl-C")
        self.assertEqual(processes_in(os.path.realpath(out)), [], "members still running after Ctrl-C")
        again = run(path, "--cores", "2")
        self.assertEqual(again.returncode, 0, again.stderr)
        rows = read_csv(os.path.join(out, "members.csv"))
        self.assertEqual([r["status"] for r in rows], ["ok"] * 2)
        # the members stopped after a checkpoint went on from it; members.csv says from when
        self.assertTrue(any(r["continued_from_s"] for r in rows), rows)


class MembersFirst(unittest.TestCase):
    """A member's threads: the cores are filled with members before any
    member takes a second thread, on one machine and on a cluster's node."""

    def test_threads(self):
        def ensemble(members, extra=""):
            _, path = study(self, "vq_ens_threads.", f"base: {BEACH}\nmembers: {{product: {{offset: {members}}}}}\n"
                                                    + extra)
            ens = config.load(path)
            ens.nx, ens.ny = 200, 150             # a grid that could use three threads, as a site's
            return ens
        twelve = ensemble(list(range(12)))
        cap = twelve.thread_cap()
        self.assertEqual(cap, 3)
        for cores, local in [(4, True), (4, False), (12, False), (1, False)]:
            with self.subTest(cores=cores, local=local):
                self.assertEqual(twelve.threads(cores, local), 1)
        two = ensemble([0, 1])
        self.assertEqual(two.threads(4, False), min(cap, 2))
        self.assertEqual(two.threads(64, True), cap)
        self.assertEqual(two.threads(64, False), min(cap, 8))
        self.assertEqual(ensemble([0, 1], "resources: {threads: 2}\n").threads(64, False), min(cap, 2))


class NetcdfReader(unittest.TestCase):
    """A NetCDF record as the program reads it: packed values unpacked, in
    metres, and a missing sample refused."""

    def test_cases(self):
        import netCDF4

        d = tempfile.mkdtemp(prefix="vq_ens_ncread.")
        self.addCleanup(shutil.rmtree, d)
        reader = os.path.join(WORKFLOW, "vqensemble", "inflow_netcdf.py")
        wave = [0, 50, -25]
        for what, stored, attrs, units, expected in [
            ("scale_factor", wave, {"scale_factor": np.float32(0.01)}, "m", [0.0, 0.5, -0.25]),
            ("add_offset", wave, {"scale_factor": 0.5, "add_offset": 1.0}, "m", [1.0, 26.0, -11.5]),
            ("centimetres", wave, {}, "cm", [0.0, 0.5, -0.25]),
            ("feet", wave, {}, "ft", "the units of surface are 'ft'"),
            ("fill value", [0, -9, 0], {"_FillValue": np.int16(-9)}, "m",
             "surface at time index 2 holds the fill value (-9): a missing sample"),
            ("default fill", [0, -32767, 0], {}, "m", "surface at time index 2 holds the fill value"),
            ("missing_value of another type", [0, 0, -999], {"missing_value": np.int32(-999)}, "m",
             "surface at time index 3 holds the missing_value"),
            ("valid_range", [0, 5000, 0], {"valid_range": np.array([-1000, 1000], "i2")}, "m",
             "surface at time index 2 lies outside the valid range"),
        ]:
            with self.subTest(what):
                path = os.path.join(d, "r.nc")
                with netCDF4.Dataset(path, "w") as ds:
                    ds.createDimension("time", len(stored))
                    ds.createVariable("time", "f8", ("time",))[:] = [0.0, 10.0, 20.0]
                    v = ds.createVariable("surface", "i2", ("time",), fill_value=attrs.pop("_FillValue", None))
                    v.set_auto_maskandscale(False)
                    v.setncatts(dict(attrs, units=units))
                    v[:] = np.array(stored, dtype="i2")
                r = subprocess.run(["/usr/bin/python3", reader, path], capture_output=True, text=True)
                if isinstance(expected, str):
                    self.assertEqual(r.returncode, 1, r.stdout)
                    self.assertIn(f"r.nc: {expected}", r.stderr)
                else:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    got = [float(l.split(",")[1]) for l in r.stdout.splitlines()[1:]]
                    self.assertEqual(got, [float(np.float32(x)) for x in expected])


class WeightedPercentiles(unittest.TestCase):
    def test_weights_near_the_largest_number(self):
        # weights of 1e308 add up beyond the largest double: the statistics
        # are those of equal weights, not undefined
        x = np.array([3.0, 1.0, 2.0, 4.0])[:, None]
        huge, ones = np.full(4, 1e308), np.ones(4)
        self.assertEqual(statistics.weighted_mean(x, huge)[0], 2.5)
        np.testing.assert_array_equal(statistics.weighted_percentiles(x, huge, [10, 50, 90]),
                                      statistics.weighted_percentiles(x, ones, [10, 50, 90]))
        np.testing.assert_array_equal(statistics.exceedance(x, huge, [2.5]), [[0.5]])

    def test_table(self):
        x = np.array([3.0, 1.0, 2.0, 4.0])
        for w, p, expected in [
            ([1, 1, 1, 1], 50, 2.0),  # half of the weight reached at the second value
            ([1, 1, 1, 1], 50.0001, 3.0),
            ([1, 1, 1, 1], 100, 4.0),
            ([1, 1, 1, 1], 1, 1.0),
            ([0, 1, 0, 1], 50, 1.0),  # weightless members never decide
            ([0, 0, 0, 1], 10, 4.0),
            ([1, 0.1, 0.1, 0.1], 60, 3.0),
        ]:
            with self.subTest(w=w, p=p):
                got = statistics.weighted_percentiles(x[:, None], np.array(w, dtype=float), [p])[0, 0]
                self.assertEqual(got, expected)
        equal = np.random.default_rng(1).random((16, 5))
        np.testing.assert_array_equal(
            statistics.weighted_percentiles(equal, np.ones(16), [10, 50, 90]),
            np.percentile(equal, [10, 50, 90], axis=0, method="inverted_cdf"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
