"""The files the model reads and writes, and the rules its products follow,
as the Python tools around it (the report, the ensemble, the validation)
read them: one reader of each, so that they agree with the model and with
one another.

  grid       the grid files (bathymetry, roughness, occupancy, the maxima)
  georef     georef.json, where a prepared grid lies on the map
  gauges     output/gauges.csv, the time series at the gauges
  arrival    the arrival rule of the maxima, in the model's single precision
"""


class FormatError(ValueError):
    """A file that is not what the model writes or reads: the message names
    the file and the line or value."""
