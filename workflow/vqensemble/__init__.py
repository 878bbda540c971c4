"""The ensemble workflow of vornaquell: members, their runs and the statistics."""

import os as _os
import sys as _sys

# The shared readers of the program's files (vqformats): tools/formats in
# the source tree; installed, lib/vornaquell of the prefix that holds
# share/vornaquell/workflow.
_here = _os.path.dirname(_os.path.realpath(__file__))
for _lib in ("../../tools/formats", "../../../../lib/vornaquell"):
    _lib = _os.path.normpath(_os.path.join(_here, _lib))
    if _os.path.isdir(_os.path.join(_lib, "vqformats")):
        if _lib not in _sys.path:
            _sys.path.insert(0, _lib)
        break
