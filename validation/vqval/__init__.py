"""Laboratory validation of vornaquell: benchmark scenarios, runs and report."""

import os as _os
import sys as _sys

# The shared readers of the program's files (vqformats): tools/formats in the source tree.
_here = _os.path.dirname(_os.path.realpath(__file__))
for _lib in ("../../tools/formats",):
    _lib = _os.path.normpath(_os.path.join(_here, _lib))
    if _os.path.isdir(_os.path.join(_lib, "vqformats")):
        if _lib not in _sys.path:
            _sys.path.insert(0, _lib)
        break
