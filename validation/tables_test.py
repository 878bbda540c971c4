#!/usr/bin/python3
"""The report's tables name what each run was given: every column of the
summary its options and its shoreline choices (those of a --scheme set
included), every row of the grid-convergence table its shoreline choices and
the cells it ran on; and a variant whose options or shoreline choices the
program does not list is found out before it runs; the run-up is read from
the bed the model measures its depths from."""
import os
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402
import validate  # noqa: E402
from vqval import scenario  # noqa: E402
from vqval.variants import SHORELINE_VARIANTS, shoreline_variant  # noqa: E402


def plane(runup):
    return {"runup": runup, "vs_lab": runup / 0.0757}


def island(mean_error):
    return {"runup": {"mean_error": mean_error, "mean_abs_error": abs(mean_error)}}


def result(label, options, forcing, **figures):
    return dict(label=label, options=options, forcing=forcing, **figures)


class Tables(unittest.TestCase):
    def setUp(self):
        self.results = [
            result("default, 27 values", [], "series", plane=plane(0.0701)),
            result("validated set", ["--scheme", "validated"], "record", plane=plane(0.0763)),
            result("head front", shoreline_variant("head front"), "record", plane=plane(0.0718),
                   plane_x2=plane(0.0729), plane_x4=plane(0.0739), island=island(-0.013), island_x2=island(0.248)),
        ]

    def rows(self, table):
        return {line.split(" | ")[0].lstrip("| "): line.strip("| ").split(" | ")[1:]
                for line in table.splitlines()}

    def test_every_column_of_the_summary_names_its_options_and_shoreline(self):
        cases = [((), ["none", "none", "head-front"]),
                 (("--sea-friction", "--shoreline", "centre-bed"), ["none", "centre-bed", "head-front"])]
        for members, shorelines in cases:
            rows = self.rows(validate.summary_table(self.results, members))
            self.assertEqual(rows["options"], ["none (27 values)", "`--scheme validated --inflow`",
                                               "`" + " ".join(shoreline_variant("head front")) + " --inflow`"])
            self.assertEqual(rows["shoreline choices (`--shoreline`)"], shorelines)
            self.assertEqual(rows["plane beach R/d (laboratory 0.0757)"][0], "0.0701 (0.93)")
            self.assertEqual(rows["island: run-up mean error"], ["–", "–", "-1 %"])

    def test_convergence_rows_name_shoreline_and_cells(self):
        # the head front's plane beach on three cell sizes, its island on two:
        # a run on finer cells not made is a gap in its row
        for factors, row_of, cells, values, change in [
                ([2, 4], 0, "2, 1, 0.5 cm", ["0.0718", "0.0729", "0.0739"], "+1.5 %, +1.4 %"),
                ([2, 4], 1, "5, 2.5, 1.25 cm", ["0.9870", "1.2480", "–"], "+26.4 %, –"),
                ([2], 1, "5, 2.5 cm", ["0.9870", "1.2480"], "+26.4 %")]:
            table = validate.convergence_table(self.results, factors)
            rows = [line.strip("| ").split(" | ") for line in table.splitlines()[2:]]
            self.assertEqual(len(rows), 2, table)
            row = rows[row_of]
            self.assertEqual(row[0:2], ["head front", "head-front"])
            self.assertEqual(row[3:], [cells] + values + [change])

    def test_variants_are_chosen_by_their_whole_labels(self):
        labels = [v[0] for v in validate.VARIANTS]
        self.assertEqual(validate.variant_labels("default, 27 values,default,head front", labels),
                         ["default, 27 values", "default", "head front"])
        self.assertEqual(validate.variant_labels("all three, validated set", labels), ["all three", "validated set"])
        with self.assertRaises(SystemExit):
            validate.variant_labels("all three,wet cap", labels)

    def test_a_choice_the_program_lacks_is_skipped(self):
        with tempfile.TemporaryDirectory() as tmp:
            binary = os.path.join(tmp, "vornaquell")
            with open(binary, "w") as f:
                f.write("#!/bin/sh\necho '  --side-walls --inflow-boundary absorbing --sea-friction'\n"
                        "echo '  --shoreline all|CHOICES centre-bed film open-front head-front subgrid'\n")
            os.chmod(binary, stat.S_IRWXU)
            for label, _ in SHORELINE_VARIANTS:
                self.assertTrue(validate.supported(binary, shoreline_variant(label)), label)
            self.assertFalse(validate.supported(binary, shoreline_variant("head front")[:-1] + ["subgrid,wet-cap"]))
            self.assertFalse(validate.supported(binary, ["--courant", "0.45,1"]))


class DepthDatum(unittest.TestCase):
    """The run-up is read from the bed the model measures its depths from: a
    head front's depths from the centre of the cell, the default's from its
    lowest corner, the subgrid bed's from the lowest point of the cell;
    reading one for the other fails."""

    def test_the_reading_takes_the_bed_of_the_options(self):
        bed = np.add.outer(-np.arange(4.0), np.zeros(4)) - 1.0     # a slope along x, 1 m a cell
        corner = scenario.flow_bed(bed)
        for options, datum, centre in [([], corner, False), (["--shoreline", "head-front"], bed, True),
                                       (["--shoreline", "film,centre-bed"], bed, True),
                                       (["--shoreline=film"], corner, False),
                                       (["--shoreline", "subgrid"], np.minimum(corner, bed), False),
                                       (["--shoreline=head-front,subgrid"], np.minimum(corner, bed), False)]:
            with tempfile.TemporaryDirectory() as tmp:
                scen = scenario.Scenario(tmp, bed, 1.0, 10.0, [0.0, 0.0], 0.02, {"slope": (3, 3)})
                os.makedirs(os.path.join(tmp, "output"))
                with open(os.path.join(tmp, "output", "gauges.csv"), "w") as f:
                    f.write("gauge,time,surface,depth,u,v,bed\nslope,0,0,%g,0,0,%g\n" % (-datum[2, 2], bed[2, 2]))
                scen.take_options(options)
                self.assertEqual(scen.centre_bed, centre, options)
                scenario.check_depth_datum(scen, datum)
                with self.assertRaisesRegex(RuntimeError, "gauge slope are measured from the bed"):
                    scenario.check_depth_datum(scen, corner if centre else bed)


if __name__ == "__main__":
    unittest.main()
