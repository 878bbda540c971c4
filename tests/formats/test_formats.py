"""The shared readers of the program's files and the arrival rule: the
report, the ensemble and the model's own maxima give the same arrival at the
gauges; the rule holds in single precision; the readers refuse bad files
naming them."""

import os
import shutil
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(HERE, os.pardir, "report"))
for lib in ("tools/formats", "tools/report", "workflow"):
    sys.path.insert(0, os.path.join(ROOT, lib))

import scenario  # noqa: E402  (the small beach of the report's tests)
from vqformats import FormatError, arrival, gauges, georef, grid  # noqa: E402


class ArrivalRule(unittest.TestCase):
    def test_a_rise_of_exactly_the_arrival_rise_in_single_precision(self):
        # The model compares the surface with its first surface plus 0.05 m,
        # both in single precision: a series that rises by exactly that sum
        # has arrived, whatever the same sum in double would say.
        levels = np.arange(-3000, 3001, dtype=np.float32) * np.float32(0.001)
        reached = [np.float32(s0 + arrival.ARRIVAL_RISE) for s0 in levels]
        in_double = sum(float(s1) < float(s0) + 0.05 for s0, s1 in zip(levels, reached))
        self.assertGreater(in_double, 100)        # the levels where double would say "not yet"
        for s0, s1 in zip(levels, reached):
            self.assertEqual(arrival.first_reached([s0, s1], [5.0, 5.0]), 1, s0)
            below = np.nextafter(s1, np.float32(-np.inf))
            self.assertIsNone(arrival.first_reached([s0, below], [5.0, 5.0]), s0)

    def test_cases(self):
        cases = [  # surface, depth, index
            ([0.0, 0.02, 0.06, 0.1], [6.0, 6.02, 6.06, 6.1], 2),     # wet: a rise of 0.05 m
            ([1.0, 1.0, 1.12, 1.3], [0.0, 0.0, 0.12, 0.3], 2),       # dry: 0.1 m of water
            ([1.0, 1.0, 1.1, 1.3], [0.0, 0.0, 0.1, 0.3], 2),         # dry: exactly the wet depth
            ([1.0, 1.0, 1.09, 1.3], [0.09, 0.0, 0.0999, 0.3], 3),    # less than the wet depth is dry
            ([0.0, -0.1, 0.04, 0.0], [6.0, 5.9, 6.04, 6.0], None),   # never
            ([0.0, 0.06], [6.0, 6.06], 1),
            ([0.3], [0.3], None),                                     # the start never counts
        ]
        for surface, depth, index in cases:
            with self.subTest(surface=surface, depth=depth):
                self.assertEqual(arrival.first_reached(surface, depth), index)


class SameArrivalEverywhere(unittest.TestCase):
    """A run of the small beach with a gauge in every cell of a row, from the
    sea over the beach to the land the wave never reaches."""

    def test_report_ensemble_and_maxima_agree(self):
        if not scenario.BINARY:
            self.skipTest("VQ_BINARY not given")
        from vqensemble import arrivals
        from vqreport import run_data, statistics

        work = scenario.small_beach()
        try:
            row = 9
            with open(os.path.join(work, "gauges.txt"), "w") as f:
                for i in range(2, scenario.NX):
                    f.write("g%d %d %d\n" % (i, i, row))
            scenario.run_model(work, "--gauges", "gauges.txt", "--maxima", "--netcdf")
            _, maxima = grid.read(os.path.join(work, "output", "arrival_time.mdt"), decimals=1)
            run = run_data.load(work)
            report = {g.name: g.arrival for g in statistics.compute(run).gauges}
            ensemble = dict(arrivals.at_gauges(os.path.join(work, "output", "gauges.csv")))
            read = gauges.read(os.path.join(work, "output", "gauges.csv"))
            self.assertEqual(len(read), scenario.NX - 2)
            kinds = set()
            for g in read:
                i = int(g.name[1:])
                model = maxima[i - 1, row - 1]
                kinds.add((g.wet_at_start, model >= 0))
                with self.subTest(gauge=g.name):
                    if model < 0:           # never reached
                        self.assertIsNone(report[g.name])
                        self.assertIsNone(ensemble[g.name])
                    else:
                        self.assertEqual("%.1f" % report[g.name], "%.1f" % model)
                        self.assertEqual(float(ensemble[g.name]), report[g.name])
            # the row holds gauges wet at the start, dry ones flooded, and dry ones never reached
            self.assertEqual(kinds, {(True, True), (False, True), (False, False)})
        finally:
            shutil.rmtree(work)


class Readers(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vq_formats_")

    def tearDown(self):
        shutil.rmtree(self.work)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def assert_refused(self, read, name, cases):
        """Each (text, message): the reader refuses the file naming it."""
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(FormatError) as e:
                    read(self.write(name, text))
                self.assertIn(name, str(e.exception))
                self.assertIn(message, str(e.exception))

    def test_grid(self):
        # implied decimals without a point, exponents, a blank field, a value that did not fit
        path = self.write("g.dat", "    2    3      0.00      0.00      5.00\n     150   1.5E1        \n"
                                   "   -2.25********  1.0D-1\n")
        header, v = grid.read(path)
        self.assertTrue(header.startswith("    2    3"))
        self.assertEqual(v.shape, (2, 3))
        np.testing.assert_array_equal(v[0], [1.5, 15.0, 0.0])
        self.assertEqual(v[1, 0], -2.25)
        self.assertTrue(np.isnan(v[1, 1]))
        self.assertEqual(v[1, 2], 0.1)
        self.assert_refused(grid.read, "bad.dat", [
            ("    2    3\n     1.0     2.0     3.0\n", "1 lines of values, 2 needed"),
            ("    2    3\n     1.0     2.0     3.0\n     1.0     x.0     3.0\n", 'line 3: "x.0" (cell 2, 2)'),
            ("two three\n", "line 1 does not begin with the grid size")])

    def test_georef_compass_of_a_turned_grid(self):
        # the inflow edge faces east: i runs west, j runs south on the map
        path = self.write("georef.json", '{"format": "vornaquell-georef", "crs_wkt": "PROJCRS[\\"x\\"]", '
                                         '"epsg": 32633, "offshore": "east", "turn_degrees": 180, '
                                         '"cell_centre_transform": [1000, -5, 0, 2000, 0, -5]}')
        g = georef.read(path)
        self.assertEqual(g.crs_name, "EPSG:32633")
        self.assertEqual([g.compass(s) for s in ("west", "east", "south", "north")],
                         ["east", "west", "north", "south"])
        g = georef.Georef("", None, (0, 0, -5, 0, 5, 0), "south", 90)    # i north, j west
        self.assertEqual([g.compass(s) for s in ("west", "east", "south", "north")],
                         ["south", "north", "east", "west"])
        self.assert_refused(georef.read, "bad.json", [
            ("{", "cannot be read as JSON"),
            ('{"format": "other"}', '"format" is not'),
            ('{"format": "vornaquell-georef", "crs_wkt": "", "cell_centre_transform": [1, 2]}',
             "cell_centre_transform must be six numbers")])

    def test_gauges(self):
        path = self.write("gauges.csv", "gauge,time,surface,depth,u,v,bed\n\"a, b\",0,0.1,5.1,0,0,-5\n"
                                        "\"a, b\",0.5,0.15000001,5.15,0,0,-5\nc,0,1,0,0,0,1\n")
        a, c = gauges.read(path)
        self.assertEqual((a.name, c.name), ("a, b", "c"))
        self.assertEqual(a.time_text, ["0", "0.5"])
        self.assertEqual(a.surface.dtype, np.float32)
        self.assertEqual((a.arrival(), a.arrival_text(), c.arrival()), (0.5, "0.5", None))
        self.assert_refused(gauges.read, "bad.csv", [
            ("gauge,time\n", "the header is not"),
            ("gauge,time,surface,depth,u,v,bed\na,0,1\n", "line 2 has 3 values"),
            ("gauge,time,surface,depth,u,v,bed\na,0,x,0,0,0,0\n", "line 2 holds a value")])


if __name__ == "__main__":
    unittest.main()
