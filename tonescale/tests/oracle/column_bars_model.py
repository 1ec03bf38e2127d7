"""Bars of a min/max histogram chart, one per pixel column, as numpy sees them.

Reads cases from the file given: 4096 int32 counts, then histoLow, histoHigh,
window low and width (float64) and the log flag (int32). Prints, per case,
the 257 column tops (x = 8..264) on one line; 56 means no bar.
"""
import sys

import numpy as np

BINS = 4096


def positions(values, low, width):
    if width == 0.0:
        return np.full(values.shape, 264, dtype=np.int64)
    x = np.trunc((values - low) * 256.0 / width + 8.0)
    return np.clip(x, 8, 264).astype(np.int64)


def tops(counts, hlow, hhigh, low, width, log):
    c = counts.astype(np.int64)
    if log:
        with np.errstate(divide="ignore"):
            t = np.where(c > 0, np.trunc(10.0 * np.log10(np.maximum(c, 1))), 0).astype(np.int64)
    else:
        t = c
    out = np.full(257, 56, dtype=np.int64)
    span = t[np.argmax(c)] - t[np.argmin(c)]
    if span == 0:
        return out
    bw = (hhigh - hlow) / BINS
    xs = positions(np.arange(BINS, dtype=np.float64) * bw + hlow, low, width)
    heights = 56 - (t * 48) // span
    for b in range(BINS - 1):
        x0, x1 = xs[b], xs[b + 1]
        cols = np.arange(x0, max(x0 + 1, x1)) - 8
        out[cols] = np.minimum(out[cols], heights[b])
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    step = BINS * 4 + 4 * 8 + 4
    for at in range(0, len(data), step):
        counts = np.frombuffer(data, dtype="<i4", count=BINS, offset=at)
        hlow, hhigh, low, width = np.frombuffer(data, dtype="<f8", count=4, offset=at + BINS * 4)
        log = np.frombuffer(data, dtype="<i4", count=1, offset=at + BINS * 4 + 32)[0]
        print(" ".join(str(v) for v in tops(counts, hlow, hhigh, low, width, log)))


main()
