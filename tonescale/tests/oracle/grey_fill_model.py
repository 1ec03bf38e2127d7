"""Reference model of grey lookup tables: the curve of map_curve_model laid
over the map range (below the minimum: the first entry; above the maximum:
the last, or the first with Exclude; between: entry trunc((i - min) x n /
range)).

Reads records (uint32 n, int32 map type, float64 coefficient, float64
minimum, float64 maximum, then n bytes of our table) from the file named by
argv[1] and prints the number of entries that differ, allowing 1 where the
curve value lies within 1e-9 of an integer."""
import struct
import sys

import numpy as np

from map_curve_model import model


def main():
    data = open(sys.argv[1], "rb").read()
    pos, bad, cases = 0, 0, 0
    while pos < len(data):
        n, map_type, g, lo, hi = struct.unpack_from("<Iiddd", data, pos)
        pos += 32
        ours = np.frombuffer(data, dtype=np.uint8, count=n, offset=pos).astype(np.int64)
        pos += n
        v = model(n, map_type, g)
        curve = np.clip(np.trunc(v), 0, 255).astype(np.int64)
        near = np.abs(v - np.round(v)) < 1e-9
        i = np.arange(n, dtype=np.float64)
        span = 1.0 if hi == lo else hi - lo + 1.0
        inside = np.clip(np.trunc((i - lo) * n / span), 0, n - 1).astype(np.int64)
        above = 0 if map_type & 0x40 else n - 1
        idx = np.where(i < lo, 0, np.where(i > hi, above, inside))
        diff = np.abs(ours - curve[idx])
        wrong = (diff > 1) | ((diff == 1) & ~near[idx])
        if wrong.any():
            k = int(np.argmax(wrong))
            print("case n=%d type=%d range %g..%g entry %d: ours %d model %d"
                  % (n, map_type, lo, hi, k, ours[k], curve[idx][k]), file=sys.stderr)
        bad += int(wrong.sum())
        cases += 1
    print(bad, cases)


main()
