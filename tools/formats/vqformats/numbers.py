"""Decimals as the model reads them from its text files."""

import math
import re

_DECIMAL = re.compile(r"([+-]?)(\d*)(\.?)(\d*)(?:[eEdDqQ]([+-]?\d*)|([+-]\d+))?")


def parse_real(text, implied=0):
    """A decimal as the model reads it (optional exponent by E, D, Q or its sign
    alone; `implied` decimals when there is no point); None if it is not one."""
    m = _DECIMAL.fullmatch(text)
    if not m or not (m.group(2) or m.group(4)):
        return None
    exp = m.group(5) if m.group(5) is not None else m.group(6)
    e = int(exp) if exp not in (None, "", "+", "-") else 0
    if not m.group(3):
        e -= implied
    v = float(f"{m.group(1)}{m.group(2) or '0'}.{m.group(4) or '0'}e{e}")
    return v if math.isfinite(v) else None
