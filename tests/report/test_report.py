"""The report of a run: every picture there and not blank, the boundary zone
left out of the figures, the page's links resolving inside its folder."""

import html.parser
import json
import os
import shutil
import struct
import unittest

import numpy as np

import scenario

try:
    import matplotlib  # noqa: F401
    import netCDF4
    import xarray  # noqa: F401
    from PIL import Image
    MISSING = None
except ImportError as e:  # Debian's python3-matplotlib, -xarray, -netcdf4
    MISSING = str(e)

MAPS = ["max_depth.png", "max_speed.png", "arrival_time.png", "time_wet.png", "hazard.png"]
SNAPSHOTS = scenario.SNAPSHOTS
# markup and a script in the study's words: shown as text, never run
DESCRIPTION = "North quay <b>& town</b>, 1 in 500 years\n<script>alert(1)</script>\n\nSea wall as built in 2019."


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.targets = []

    def handle_starttag(self, tag, attrs):
        self.targets += [v for k, v in attrs if k in ("href", "src")]


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class ReportOfARun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = scenario.small_beach()
        with open(os.path.join(cls.work, "gauges.txt"), "w") as f:
            f.write(scenario.GAUGES)
        with open(os.path.join(cls.work, "georef.json"), "w") as f:
            f.write(scenario.GEOREF.replace('"version": 1,', '"version": 1, "description": %s,' % json.dumps(
                DESCRIPTION)))
        scenario.run_model(cls.work, "--netcdf", "--gauges", "gauges.txt")
        cls.result = scenario.run_report(cls.work, "--gauges", os.path.join(cls.work, "gauges.txt"))
        cls.report = os.path.join(cls.work, "output", "report")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_every_picture_is_there_of_its_size_and_not_blank(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        frames = ["frames/depth_%04d.png" % k for k in range(1, SNAPSHOTS + 1)]
        for name in MAPS + ["gauges.png"] + frames:
            path = os.path.join(self.report, name)
            with self.subTest(picture=name):
                self.assertTrue(os.path.isfile(path))
                w, h = png_size(path)
                self.assertEqual(w, 1000)
                self.assertTrue(400 <= h <= 1200, h)
                pixels = np.asarray(Image.open(path).convert("RGB")).reshape(-1, 3)
                self.assertGreater(len(np.unique(pixels, axis=0)), 20)
        self.assertFalse(os.path.exists(os.path.join(self.report, "frames", "depth_%04d.png" % (SNAPSHOTS + 1))))
        with Image.open(os.path.join(self.report, "depth.gif")) as gif:
            self.assertEqual(gif.n_frames, SNAPSHOTS)
            self.assertEqual(gif.size[0], 1000)

    def test_the_page_links_resolve_to_files_in_the_folder(self):
        parser = Links()
        with open(os.path.join(self.report, "index.html"), encoding="utf-8") as f:
            page = f.read()
        parser.feed(page)
        self.assertGreaterEqual(len(parser.targets), len(MAPS) + SNAPSHOTS)
        root = os.path.realpath(self.report)
        for t in parser.targets:
            with self.subTest(link=t):
                path = os.path.realpath(os.path.join(self.report, t))
                self.assertTrue(path.startswith(root + os.sep))
                self.assertTrue(os.path.isfile(path))
        for name in MAPS + ["gauges.png", "depth.gif"]:
            self.assertIn('src="%s"' % name, page)

    def test_the_page_holds_the_run_and_its_figures(self):
        with open(os.path.join(self.report, "index.html"), encoding="utf-8") as f:
            page = f.read()
        with netCDF4.Dataset(os.path.join(self.work, "output", "vornaquell.nc")) as nc:
            steps = int(nc.getncattr("time_steps"))
        self.assertGreater(steps, SNAPSHOTS)
        for text in ["<td>%d</td>" % steps, "EPSG:25832", "<td>dtmax</td>", "<td>bathy.dat</td>",
                     "<td>town, east</td><td>(33, 10)</td>", "<td>beach</td><td>(31, 9)</td>",
                     "inundated area", "highest run-up elevation", "earliest arrival", "first flooding of land",
                     "above the still-water level of the run", "along the west edge (i = 1)",
                     "the UK method, HR = d (v + 0.5) + DF from the largest d (v + 0.5) of one step"]:
            self.assertIn(text, page)
        # the scenario's description under the title, escaped, its paragraphs kept
        self.assertIn('<p class="description">North quay &lt;b&gt;&amp; town&lt;/b&gt;, 1 in 500 years<br>'
                      '&lt;script&gt;alert(1)&lt;/script&gt;</p><p class="description">Sea wall as built in 2019.</p>',
                      page.split("<h2>")[0])
        self.assertNotIn("<script>", page)
        # the program is named once in the line of the file, with the time the run began
        source = page.split("<p>From ")[1].split("</p>")[0]
        self.assertEqual(source.count("written by"), 1, source)
        self.assertRegex(source, r"written by vornaquell \S+ \(\d{4}-\d\d-\d\dT[^)]*\)")
        self.assertNotIn("not reached", page.split("<h2>Gauges</h2>")[1].split("</table>")[0].split("offshore")[1]
                         .split("</tr>")[0])


def edge_jet(nc_path, speed):
    """Puts a jet of the given speed into every cell of the boundary zone that
    was wet, as the edge treatment can make one."""
    scenario.import_report_modules()
    from vqreport.boundary_zone import boundary_zone
    with netCDF4.Dataset(nc_path, "a") as nc:
        ny, nx = nc["max_speed"].shape
        zone = boundary_zone(nx, ny)
        s = nc["max_speed"][:]
        s[zone] = speed
        nc["max_speed"][:] = s
        d = nc["max_depth"][:]
        d[zone] = np.maximum(d[zone], 2.0)
        nc["max_depth"][:] = d


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class BoundaryZone(unittest.TestCase):
    def test_an_edge_jet_changes_no_figure(self):
        scenario.import_report_modules()
        from vqreport import statistics
        from vqreport.run_data import load
        work = scenario.small_beach()
        try:
            scenario.run_model(work, "--netcdf")
            plain = statistics.compute(load(work))
            edge_jet(os.path.join(work, "output", "vornaquell.nc"), 50.0)
            jet = load(work)
            self.assertEqual(float(np.nanmax(jet.max_speed)), 50.0)
            self.assertEqual(statistics.compute(jet), plain)
            self.assertLess(plain.max_speed.value, 50.0)
            r = scenario.run_report(work, "--no-animation")
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(os.path.join(work, "output", "report", "index.html"), encoding="utf-8") as f:
                page = f.read()
            self.assertIn("%.2f m/s" % plain.max_speed.value, page)
            self.assertNotIn("50.00 m/s", page)
        finally:
            shutil.rmtree(work)

    def test_the_zone_frames_the_grid(self):
        scenario.import_report_modules()
        from vqreport.boundary_zone import boundary_zone
        z = boundary_zone(10, 12)
        inner = np.argwhere(~z)
        # cells (i, j) 1-based: i = 2..nx-2, j = 4..ny-2
        self.assertEqual((inner[:, 1].min() + 1, inner[:, 1].max() + 1), (2, 8))
        self.assertEqual((inner[:, 0].min() + 1, inner[:, 0].max() + 1), (4, 10))
        self.assertEqual(int(np.count_nonzero(~boundary_zone(10, 12, margin=1))), 5 * 5)
        self.assertTrue(boundary_zone(3, 4).all())


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class MapPlacement(unittest.TestCase):
    def test_each_cell_lands_on_its_crs_place_whatever_the_turn(self):
        scenario.import_report_modules()
        from types import SimpleNamespace
        from vqreport.maps import image_orientation
        from vqreport.run_data import Georef
        nx, ny, dx = 4, 3, 10.0
        values = np.arange(nx * ny, dtype=float).reshape(ny, nx)     # [j - 1, i - 1]
        transforms = {  # the counter-clockwise turns of a site onto the model grid
            0: [100.0, dx, 0.0, 200.0, 0.0, dx],
            90: [100.0, 0.0, dx, 200.0, -dx, 0.0],
            180: [100.0, -dx, 0.0, 200.0, 0.0, -dx],
            270: [100.0, 0.0, -dx, 200.0, dx, 0.0],
        }
        for turn, t in transforms.items():
            with self.subTest(turn=turn):
                run = SimpleNamespace(georef=Georef("PROJCRS[]", 25832, tuple(t), "west", turn))
                image = image_orientation(run)(values)
                x = {(i, j): t[0] + t[1] * (i - 1) + t[2] * (j - 1) for i in range(1, nx + 1) for j in range(1, ny + 1)}
                y = {(i, j): t[3] + t[4] * (i - 1) + t[5] * (j - 1) for i in range(1, nx + 1) for j in range(1, ny + 1)}
                xmin, ymin = min(x.values()), min(y.values())
                for (i, j), xv in x.items():
                    col, row = round((xv - xmin) / dx), round((y[(i, j)] - ymin) / dx)
                    self.assertEqual(image[row, col], values[j - 1, i - 1])
        skew = SimpleNamespace(georef=Georef("PROJCRS[]", None, (0.0, 8.0, 6.0, 0.0, -6.0, 8.0), "west", 0))
        self.assertIsNone(image_orientation(skew))     # drawn as quadrilaterals


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class StoppedRun(unittest.TestCase):
    def test_a_run_stopped_after_two_snapshots_gets_a_report_from_them(self):
        work = scenario.small_beach()
        try:
            # the third snapshot cannot be written: the run stops, its NetCDF file holds two
            os.mkdir(os.path.join(work, "output", "eta003.mdt"))
            with self.assertRaises(Exception):
                scenario.run_model(work, "--netcdf")
            r = scenario.run_report(work)
            self.assertEqual(r.returncode, 0, r.stderr)
            report = os.path.join(work, "output", "report")
            with open(os.path.join(report, "index.html"), encoding="utf-8") as f:
                page = f.read()
            self.assertIn("did not end normally", page)
            self.assertIn("not recorded", page)
            self.assertFalse(os.path.exists(os.path.join(report, "time_wet.png")))
            self.assertEqual(sorted(os.listdir(os.path.join(report, "frames"))), ["depth_0001.png", "depth_0002.png"])
            for name in ["max_depth.png", "max_speed.png", "arrival_time.png", "hazard.png"]:
                self.assertIn('src="%s"' % name, page)
                self.assertTrue(os.path.isfile(os.path.join(report, name)))
        finally:
            shutil.rmtree(work)


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class SiteOrientation(unittest.TestCase):
    def test_a_run_written_north_up_gives_the_figures_of_the_model_grid(self):
        scenario.import_report_modules()
        from vqreport import statistics
        from vqreport.run_data import load
        plain, turned = scenario.small_beach(), scenario.small_beach()
        try:
            # the site turned: the sea lies north, model i runs south, j east
            t = [500002.5, 0.0, 5.0, 6000197.5, -5.0, 0.0]
            with open(os.path.join(turned, "georef.json"), "w") as f:
                f.write(scenario.GEOREF.replace("[500002.5, 5.0, 0.0, 6000002.5, 0.0, 5.0]", str(t))
                        .replace('"turn_degrees": 0', '"turn_degrees": 90').replace('"west"', '"north"'))
            for work in (plain, turned):
                scenario.run_model(work, "--netcdf")
            with netCDF4.Dataset(os.path.join(turned, "output", "vornaquell.nc")) as nc:
                self.assertEqual(nc["max_depth"].shape, (scenario.NX, scenario.NY))    # rows north, columns east
            a, b = load(plain), load(turned)
            for name in ("bed0", "max_depth", "max_speed", "arrival", "time_wet"):
                np.testing.assert_array_equal(getattr(a, name), getattr(b, name), err_msg=name)
            fa, fb = statistics.compute(a), statistics.compute(b)
            self.assertEqual(fa.inundated_area, fb.inundated_area)
            self.assertEqual((fa.runup.i, fa.runup.j, fa.runup.value), (fb.runup.i, fb.runup.j, fb.runup.value))
            i, j = fb.runup.i, fb.runup.j
            self.assertEqual((fb.runup.x, fb.runup.y), (t[0] + t[1] * (i - 1) + t[2] * (j - 1),
                                                        t[3] + t[4] * (i - 1) + t[5] * (j - 1)))
            os.remove(os.path.join(turned, "georef.json"))
            r = scenario.run_report(turned, "--no-animation")
            self.assertEqual(r.returncode, 1)
            self.assertIn("georef.json is missing", r.stderr)
        finally:
            shutil.rmtree(plain)
            shutil.rmtree(turned)


class Ratings(unittest.TestCase):
    def test_hazard_classes(self):
        scenario.import_report_modules()
        from vqreport import hazard
        cases = [  # depth, speed, land use, class
            (0.2, 0.5, "urban", "low"),             # 0.2 * 1.0 + 0
            (0.25, 2.0, "urban", "low"),            # 0.625, no debris up to 0.25 m
            (0.5, 1.0, "pasture", "moderate"),      # 0.75 exactly: the class above
            (0.5, 0.0, "woodland", "moderate"),     # 0.25 + 0.5 = 0.75
            (0.5, 1.0, "urban", "significant"),     # 0.75 + 1
            (0.5, 2.5, "pasture", "extreme"),       # 1.5 + 0.5: faster than 2 m/s carries debris
            (0.5, 2.0, "pasture", "significant"),   # 1.25 + 0
            (1.0, 2.0, "urban", "extreme"),         # 2.5 + 1
        ]
        for d, v, use, cls in cases:
            with self.subTest(depth=d, speed=v, land_use=use):
                c = hazard.classify(hazard.rating(np.array([d]), np.array([v]), use))[0]
                self.assertEqual(hazard.CLASSES[c], cls)
        self.assertEqual(hazard.classify(hazard.rating(np.array([0.0, np.nan]), np.array([1.0, 1.0])))[0], -1)

    def test_gauge_arrival(self):
        scenario.import_report_modules()
        from vqreport.run_data import Gauge
        t = np.array([0.0, 1.0, 2.0, 3.0])
        cases = [  # surface, depth, arrival
            ([0.0, 0.02, 0.06, 0.1], [6.0, 6.02, 6.06, 6.1], 2.0),     # wet: a rise of 0.05 m
            ([1.0, 1.0, 1.12, 1.3], [0.0, 0.0, 0.12, 0.3], 2.0),       # dry: 0.1 m of water
            ([0.0, -0.1, 0.04, 0.0], [6.0, 5.9, 6.04, 6.0], None),     # never
        ]
        for surface, depth, arrival in cases:
            g = Gauge("g", ["%g" % x for x in t], t, np.array(surface), np.array(depth), t * 0, t * 0, t * 0)
            self.assertEqual(g.arrival(), arrival)


def made_run(nx=20, ny=12, dx=5.0, georef=None, **fields):
    """A run of the report made by hand: flat land (bed 1 m) dry at the
    start, nothing flooded, unless the fields say otherwise."""
    scenario.import_report_modules()
    from vqreport.run_data import RunData
    blank = np.zeros((ny, nx))
    f = dict(bed0=blank + 1.0, max_depth=blank.copy(), max_speed=blank.copy(), arrival=np.full((ny, nx), np.nan),
             dry_at_start=np.ones((ny, nx), dtype=bool))
    f.update(fields)
    return RunData(folder=".", nc_path="vornaquell.nc", attrs={}, nx=nx, ny=ny, dx=dx,
                   x=(np.arange(nx) + 0.5) * dx, y=(np.arange(ny) + 0.5) * dx, times=np.array([0.0]),
                   depth=lambda k: blank, time_wet=None, maxima_from_snapshots=False, occupancy=None,
                   georef=georef, **f)


def flood(run, cells, time, depth=0.5):
    for i, j in cells:                     # 1-based cells
        run.max_depth[j - 1, i - 1] = depth
        run.arrival[j - 1, i - 1] = time


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class WhatAClientReads(unittest.TestCase):
    """The figures a client looks at first do not mislead."""

    def setUp(self):
        scenario.import_report_modules()
        import vqreport  # noqa: F401  (it finds the shared readers)
        from vqformats.georef import Georef
        # a grid whose inflow edge faces east: i runs west, j south
        self.turned = Georef('PROJCRS["x"]', 32633, (1000.0, -5.0, 0.0, 2000.0, 0.0, -5.0), "east", 180)

    def test_the_headline_arrival_waits_for_a_flooded_area(self):
        from vqreport import statistics
        run = made_run()
        flood(run, [(10, 6)], 20.0)                                  # one cell by a wall, early
        flood(run, [(14, 6), (15, 6)], 80.0)
        flood(run, [(15, 7), (14, 7)], 90.0)
        flood(run, [(8, 9), (9, 9), (10, 9)], 85.0)                  # three cells apart: not yet the area
        flood(run, [(16, 7), (16, 8)], 100.0)
        figs = statistics.compute(run)
        self.assertEqual(figs.first_land_arrival.value, 20.0)
        self.assertEqual((figs.first_flood.value, figs.first_flood.i, figs.first_flood.j), (90.0, 14, 6))
        self.assertEqual(figs.first_flood_cells, 4)
        self.assertEqual(statistics.compute(made_run(dx=2.0)).first_flood_cells, 25)    # 100 m²
        self.assertIsNone(statistics.compute(made_run()).first_flood)

    def test_initially_dry_is_dry_by_the_wet_depth_at_the_start(self):
        from vqreport import statistics
        run = made_run()
        run.bed0[:, :5] = -1.0                           # a shallow pool below still water, dry at the start
        run.dry_at_start[:, 15:] = False                 # land above still water holding 0.1 m from the start
        flood(run, [(i, 6) for i in range(4, 18)], 50.0)
        figs = statistics.compute(run)
        self.assertEqual(figs.inundated_area[0.1], (15 - 4 + 1) * 25.0)   # i = 4..15: the pool counted, not the wet
        self.assertEqual(figs.first_land_arrival.i, 4)

    def test_dry_and_land_gauges(self):
        from vqreport.run_data import Gauge
        from vqreport import statistics
        t = np.arange(4.0)
        f = np.float32
        dry = Gauge("villa", ["0", "1", "2", "3"], t, f([25.8] * 4), f([0] * 4), f([0] * 4), f([0] * 4), f([25.8] * 4))
        land = Gauge("street", ["0", "1", "2", "3"], t, f([2.0, 2.0, 2.4, 2.2]), f([0, 0, 0.4, 0.2]),
                     f([0, 0, 1, 0.5]), f([0] * 4), f([2.0] * 4))
        sea = Gauge("sea", ["0", "1", "2", "3"], t, f([0.0, 0.3, 1.0, 0.5]), f([5, 5.3, 6, 5.5]), f([0] * 4),
                    f([0] * 4), f([-5] * 4))
        g = {x.name: x for x in statistics.compute(made_run(gauges=[dry, land, sea])).gauges}
        self.assertIsNone(g["villa"].highest_surface)
        self.assertEqual((g["villa"].arrival, g["villa"].dry_at_start, g["villa"].ground), (None, True, f(25.8)))
        self.assertEqual((g["street"].highest_surface, g["street"].largest_depth), (f(2.4), f(0.4)))
        self.assertEqual((g["sea"].dry_at_start, g["sea"].arrival, g["sea"].highest_surface), (False, 1.0, 1.0))

    def test_colour_scales_end_at_a_high_percentile(self):
        from vqreport import cli, maps
        speed = np.full(1000, 2.0)
        speed[:500] = np.linspace(0.5, 2.8, 500)
        speed[7] = 15.0                                  # one cell on a breakwater
        top, largest = maps.scale_top(speed)
        self.assertEqual((top, largest), (3.0, 15.0))
        caption = cli.scale_caption(top, largest, None, "m/s")
        self.assertIn("ends at 3 m/s", caption)
        self.assertIn("the largest value, 15.00 m/s", caption)
        self.assertNotIn("largest", cli.scale_caption(3.0, 2.9, None, "m/s"))

    def test_the_edges_in_the_sites_words(self):
        from vqreport import statistics
        from vqreport.boundary_zone import describe
        self.assertIn("the inflow column along the east edge (i = 1), the two columns along the west edge",
                      describe(self.turned))
        self.assertIn("along the north edge, and the explicit rows along the south edge", describe(self.turned))
        from vqreport import html_page
        self.assertEqual(html_page.forcing_and_options({"nts": 2, "comp_time": 10.0}, self.turned)[0][0],
                         "forcing at the inflow edge (i = 1, the east edge of the site)")
        self.turned.raw.update({"program": "vornaquell-prepare 1", "options": {"dem": "dem.tif", "dx": "5"},
                                "inputs": [{"role": "dem", "file": "dem.tif", "sha256": "0"}]})
        self.assertEqual(html_page.scenario_rows(made_run(georef=self.turned)), [
            ["prepared by", "vornaquell-prepare 1"],
            ["the sea", "on the east side of the site (the model's inflow edge, i = 1); the grid turned by 180°"],
            ["input: dem", "dem.tif"], ["options of the preparation", "--dem dem.tif --dx 5"]])
        self.assertIn("along the west edge (i = 1)", describe(None))
        self.assertIn("of the model's grid", describe(None))
        run = made_run(georef=self.turned)
        flood(run, [(i, 8) for i in range(10, 18)], 60.0)        # inland to two columns short of the zone
        self.assertEqual(statistics.compute(run).open_edges, [])
        run.zone_margin = 1                                      # next to the wider zone
        self.assertEqual(statistics.compute(run).open_edges, ["east"])
        run.zone_margin = 0
        flood(run, [(18, 8)], 70.0)                              # next to the zone
        self.assertEqual(statistics.compute(run).open_edges, ["east"])

    def test_hazard_from_the_flow_of_one_step(self):
        from vqreport import hazard, statistics
        # H1..H6 of Guideline 7-3 at each limit, as the model's single-precision maps hold it, and one
        # single-precision step beyond: d [m], v [m/s], d v of one step [m²/s]
        def up(x):
            return np.nextafter(np.float32(x), np.float32(np.inf))
        cases = [(0.3, 2.0, 0.3, "H1"), (up(0.3), 2.0, 0.3, "H2"), (0.3, up(2.0), 0.3, "H5"), (0.3, 1.0, up(0.3), "H2"),
                 (0.5, 2.0, 0.6, "H2"), (up(0.5), 1.2, 0.6, "H3"), (0.5, up(2.0), 0.6, "H5"), (0.5, 1.2, up(0.6), "H4"),
                 (1.2, 2.0, 0.6, "H3"), (up(1.2), 0.5, 0.6, "H4"), (1.2, up(2.0), 0.6, "H5"), (1.2, 0.5, up(0.6), "H4"),
                 (2.0, 2.0, 1.0, "H4"), (up(2.0), 0.5, 1.0, "H5"), (2.0, up(2.0), 1.0, "H5"), (2.0, 0.5, up(1.0), "H5"),
                 (4.0, 4.0, 4.0, "H5"), (up(4.0), 0.1, 0.4, "H6"), (1.0, up(4.0), 1.0, "H6"), (1.0, 4.0, up(4.0), "H6"),
                 (0.01, 3.9, 0.039, "H5"), (3.0, 0.0, 0.0, "H5")]
        for d, v, dv, name in cases:
            with self.subTest(d=float(d), v=float(v), dv=float(dv)):
                c = hazard.classify_australian(np.array([d], np.float32), np.array([v], np.float32),
                                               np.array([dv], np.float32))[0]
                self.assertEqual(hazard.AUSTRALIAN_CLASSES[c], name)
        # without the one-step map, d v is the product of the two maxima; never flooded is no class
        self.assertEqual(list(hazard.classify_australian(np.float32([0.3, 0.3, 0.0, np.nan]),
                                                         np.float32([1.0, 1.5, 3.0, 1.0]))), [0, 1, -1, -1])
        # The largest depth (1 m) and the largest speed (2 m/s) came at different steps: on pasture their
        # rating (2.5 + DF 0.5) is extreme, the flow of any one step (d (v + 0.5) = 0.6, + 0.5) moderate.
        run = made_run()
        flood(run, [(10, 6)], 30.0, depth=1.0)
        run.max_speed[5, 9] = 2.0
        self.assertEqual(statistics.compute(run, "pasture").hazard_area["extreme"], 25.0)
        run.max_hazard_rating = np.full((run.ny, run.nx), 0.6)
        run.max_depth_velocity = np.full((run.ny, run.nx), 0.5)
        figs = statistics.compute(run, "pasture")
        self.assertEqual((figs.hazard_area["moderate"], figs.hazard_area["extreme"]), (25.0, 0.0))
        self.assertEqual(statistics.compute(run, method="australian").hazard_area["H3"], 25.0)
        self.assertEqual(statistics.compute(run, method="australian").hazard_area["H4"], 0.0)

    def test_north_arrow(self):
        from vqreport.maps import MapPainter
        import matplotlib.pyplot as plt
        for georef, word in [(self.turned, "N"), (None, "y")]:
            painter = MapPainter(made_run(georef=georef))
            fig, ax = painter.figure("t")
            painter.overlays(ax)
            self.assertIn(word, [t.get_text() for t in ax.texts])
            plt.close(fig)


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class RunSettings(unittest.TestCase):
    """The page names the forcing and the options a run used, and shows the
    series of record 3 only where it drove the run."""

    def page(self, work):
        scenario.run_report(work, "--no-animation")
        with open(os.path.join(work, "output", "report", "index.html"), encoding="utf-8") as f:
            return f.read()

    def test_a_record_and_an_options_file(self):
        work = scenario.small_beach()
        self.addCleanup(shutil.rmtree, work)
        with open(os.path.join(work, "wave.csv"), "w") as f:
            f.write("time,surface\n0,0\n12,1.9\n30,0\n60,0\n")
        with open(os.path.join(work, "vornaquell.options"), "w") as f:
            f.write("--inflow wave.csv\n--scheme validated\n")
        scenario.run_model(work, "--netcdf")
        page = self.page(work)
        for text in ["the whole boundary record wave.csv (--inflow), in place of the series of record 3",
                     "--inflow wave.csv --scheme validated --netcdf --inflow-boundary absorbing --sea-friction "
                     "(from vornaquell.options and the command line); --scheme validated sets the choices it names",
                     "not used: the boundary came from wave.csv"]:
            self.assertIn(text, page)
        self.assertNotIn("0 0.8 1.5 1.2 0.6 0.2 0", page)  # the unused values of record 3

    def test_the_control_file_series(self):
        scenario.import_report_modules()
        from vqreport import html_page
        a = {"comp_time": 60.0, "nts": 7, "ts": np.array([0.0, 0.8, 1.5, 1.2, 0.6, 0.2, 0.0])}
        self.assertEqual(html_page.forcing_and_options(a), [
            ["forcing at the western edge", "the series of record 3 of the control file: 7 values every 10 s"],
            ["options of the run", "not recorded: the run read no options file and was given no --scheme (the "
             "default scheme, unless its command line chose --inflow-boundary, --side-walls or --sea-friction)"]])
        self.assertEqual(html_page.control_rows(a)[-1], ["ts", "inflow surface series", "0 0.8 1.5 1.2 0.6 0.2 0", "m"])


@unittest.skipIf(MISSING, "Python packages missing: %s" % MISSING)
class BadInput(unittest.TestCase):
    def test_errors_name_the_file(self):
        work = scenario.small_beach()
        try:
            r = scenario.run_report(work)
            self.assertEqual(r.returncode, 1)
            self.assertIn(os.path.join("output", "vornaquell.nc"), r.stderr)
            self.assertIn("--netcdf", r.stderr)
            scenario.run_model(work, "--netcdf")
            with open(os.path.join(work, "georef.json"), "w") as f:
                f.write('{"format": "vornaquell-georef", "crs_wkt": "x", "cell_centre_transform": [1, 2]}')
            r = scenario.run_report(work, "--no-animation")
            self.assertEqual(r.returncode, 1)
            self.assertIn("georef.json: cell_centre_transform", r.stderr)
            self.assertFalse(os.path.exists(os.path.join(work, "output", "report")))
            os.remove(os.path.join(work, "georef.json"))
            # a report that cannot be written where it goes (a folder stands
            # under the name of one of its pictures): a message, no traceback
            os.makedirs(os.path.join(work, "output", "report", "max_depth.png"))
            r = scenario.run_report(work, "--no-animation")
            self.assertEqual(r.returncode, 1)
            self.assertIn("max_depth.png: cannot be written: ", r.stderr)
            self.assertNotIn("Traceback", r.stderr)
        finally:
            shutil.rmtree(work)

    def test_another_programs_netcdf_file(self):
        import netCDF4

        work = scenario.small_beach()
        try:
            with netCDF4.Dataset(os.path.join(work, "output", "vornaquell.nc"), "w") as ds:
                for d, n in (("time", 2), ("lat", 3), ("lon", 4)):
                    ds.createDimension(d, n)
                for v, dims in (("x", ("lon",)), ("y", ("lat",)), ("time", ("time",))):
                    ds.createVariable(v, "f8", dims)[:] = np.arange(ds.dimensions[dims[0]].size)
                for v in ("depth", "u", "v", "bed", "bed_change"):
                    ds.createVariable(v, "f4", ("time", "lat", "lon"))[:] = 0.0
            r = scenario.run_report(work, "--no-animation")
            self.assertEqual(r.returncode, 1)
            self.assertIn("vornaquell.nc: variable x is x(lon), where vornaquell --netcdf writes x(x)", r.stderr)
            self.assertNotIn("Traceback", r.stderr)
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    unittest.main()
