"""The model options the benchmarks are run with.

The laboratory options, and the treatments of the moving shoreline run on top
of them: scripts/validate runs every treatment here, the smoke test the ones
it names. A new treatment is one line of SHORELINE_VARIANTS."""

# The wave enters through an absorbing edge, the flume's sides are walls, the
# bed friction at sea follows Manning's n of the laboratory bed.
LABORATORY = ["--inflow-boundary", "absorbing", "--side-walls", "--sea-friction"]

# (label, the options that choose the treatment), each run with LABORATORY.
SHORELINE_VARIANTS = [
    ("centre bed", ["--shoreline", "centre-bed"]),
    ("open front", ["--shoreline", "open-front"]),
    ("film", ["--shoreline", "film"]),
    ("centre bed and open front", ["--shoreline", "centre-bed,open-front"]),
    ("shoreline", ["--shoreline", "all"]),
    ("head front", ["--shoreline", "head-front"]),
    ("subgrid", ["--shoreline", "subgrid"]),
]


def shoreline_variant(label):
    """The whole options of one treatment of SHORELINE_VARIANTS."""
    return LABORATORY + dict(SHORELINE_VARIANTS)[label]
