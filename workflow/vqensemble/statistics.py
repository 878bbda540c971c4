"""Weighted statistics across members, cell by cell.

Members carry weights w_k >= 0 with W = sum w_k > 0. For a cell with the
member values x_k:

- ensemble maximum: max_k x_k;
- weighted mean: sum w_k x_k / W;
- weighted percentile P_p (0 < p <= 100): sort the values, x_(1) <= ... <=
  x_(n), with their weights, and take the smallest x_(m) whose cumulative
  weight w_(1) + ... + w_(m) reaches p/100 * W (the inverse of the weighted
  empirical distribution; with equal weights, numpy's "inverted_cdf"). It is
  always a value one member gave; ties keep the member order;
- exceedance probability of a threshold t: sum of w_k over the members with
  x_k > t, divided by W.

Cells a member never reaches have an infinite arrival time: they sort last,
and a statistic that comes out infinite means "not reached".
"""

import numpy as np

# Cumulative weights are sums of doubles: a share that reaches p/100 up to
# this relative rounding counts as reaching it.
SHARE_TOLERANCE = 1e-12
# Weights this large could add up, or multiply a value, beyond the largest
# double: they are divided by the largest of them first. Every statistic here
# is a ratio to W, so it is the same; ordinary weights are used as given.
LARGE_WEIGHT = 1e150


def usable_weights(w):
    w = np.asarray(w, dtype=np.float64)
    top = w.max() if w.size else 0.0
    return w / top if top > LARGE_WEIGHT else w


def weighted_mean(x, w):
    """x: (members, ...) array without infinities."""
    w = usable_weights(w)
    return np.tensordot(w, x, axes=(0, 0)) / w.sum()


def weighted_percentiles(x, w, percentiles):
    """(len(percentiles), ...) array of weighted percentiles of x over axis 0."""
    w = usable_weights(w)
    order = np.argsort(x, axis=0, kind="stable")
    xs = np.take_along_axis(x, order, axis=0)
    cw = np.cumsum(w[order], axis=0)
    total = w.sum()
    out = np.empty((len(percentiles),) + x.shape[1:], dtype=x.dtype)
    for k, p in enumerate(percentiles):
        target = p / 100.0 * total * (1.0 - SHARE_TOLERANCE)
        m = np.minimum((cw < target).sum(axis=0), x.shape[0] - 1)
        out[k] = np.take_along_axis(xs, m[None], axis=0)[0]
    return out


def exceedance(x, w, thresholds):
    w = usable_weights(w)
    total = w.sum()
    return np.stack([np.tensordot(w, (x > t).astype(np.float64), axes=(0, 0)) / total for t in thresholds])
