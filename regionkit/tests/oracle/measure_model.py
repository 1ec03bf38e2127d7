"""numpy references of the mask measurements.

argv: command, raw pixel file, dtype (u1 or <u2), width, height, planes,
then the command's arguments. A mask file holds one run per line
"line start end" (inclusive ends, inside the plane).

  stats BINS MASK              pixel count, then numpy.bincount(img[mask])
                               with BINS bins (values >= BINS in the last)
  trace THRESHOLD MASK...      per mask, per plane: v = plane[mask];
                               s = v[v >= THRESHOLD]; prints "sum count"
  iso MASK                     the Small and Large grids of a float64
                               replica of the grid rule: size, then rows
"""
import sys

import numpy as np


def read_mask(path, w, h):
    m = np.zeros((h, w), dtype=bool)
    order = []
    with open(path) as f:
        for line in f:
            y, s, e = (int(v) for v in line.split())
            m[y, s:e + 1] = True
            order.append((y, s, e))
    return m, order


def grid_size(ex, ey, limit):
    gx, gy = min(ex, limit), min(ey, limit)
    if ex > ey and gx == limit:
        gy = int(ey * limit / ex)
    elif gy == limit:
        gx = int(ex * limit / ey)
    return max(gx, 1), max(gy, 1)


def main():
    cmd, raw, dtype = sys.argv[1], sys.argv[2], sys.argv[3]
    w, h, planes = (int(v) for v in sys.argv[4:7])
    img = np.fromfile(raw, dtype=np.dtype(dtype)).reshape(planes, h, w)
    args = sys.argv[7:]
    if cmd == "stats":
        bins = int(args[0])
        m, _ = read_mask(args[1], w, h)
        v = np.minimum(img[0][m].astype(np.int64), bins - 1)
        print(int(m.sum()))
        print(" ".join(str(c) for c in np.bincount(v, minlength=bins)))
    elif cmd == "trace":
        t = float(args[0])
        for path in args[1:]:
            m, _ = read_mask(path, w, h)
            for p in range(planes):
                v = img[p][m].astype(np.float64)
                s = v[v >= t]
                print(repr(float(s.sum())), len(s))
    elif cmd == "iso":
        m, order = read_mask(args[0], w, h)
        ys, xs = np.nonzero(m)
        x0, x1, y0, y1 = xs.min(), xs.max(), ys.min(), ys.max()
        ex, ey = x1 - x0 + 1, y1 - y0 + 1
        for limit in (24, 64):
            gx, gy = grid_size(ex, ey, limit)
            grid = np.zeros((gy, gx), dtype=np.int64)
            xs_scale, ys_scale = np.float64(gx) / np.float64(ex), np.float64(gy) / np.float64(ey)
            for y, s, e in order:
                dy = y - y0
                r0 = int(np.float64(dy) * ys_scale)
                r1 = max(int(np.float64(dy + 1) * ys_scale), r0 + 1)
                for x in range(s, e + 1):
                    dx = x - x0
                    c0 = int(np.float64(dx) * xs_scale)
                    c1 = max(int(np.float64(dx + 1) * xs_scale), c0 + 1)
                    grid[r0:r1, c0:c1] = img[0][y, x]
            print(gx, gy)
            for row in grid:
                print(" ".join(str(v) for v in row))


main()
