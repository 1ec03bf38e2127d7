"""Reference model of polygon regions: the winding number of every pixel
centre (x + 0.5, y + 0.5) of a window, computed in numpy.

argv: fill mode (1 alternate, 2 winding), x0, y0, x1, y1 of the window, then
the polygon's points as x,y pairs. Prints one line per row of the window:
'#' inside, '.' outside, '?' where the centre lies within 1e-9 of an edge
(the pixel rule decides those, not the model)."""
import sys

import numpy as np

mode = int(sys.argv[1])
x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
pts = np.array([[float(v) for v in p.split(",")] for p in sys.argv[6:]])
xs = np.arange(x0, x1) + 0.5
ys = np.arange(y0, y1) + 0.5
px, py = np.meshgrid(xs, ys)
wn = np.zeros(px.shape, dtype=np.int64)
crossings = np.zeros(px.shape, dtype=np.int64)
near = np.zeros(px.shape, dtype=bool)
for i in range(len(pts)):
    ax, ay = pts[i]
    bx, by = pts[(i + 1) % len(pts)]
    cross = (bx - ax) * (py - ay) - (px - ax) * (by - ay)
    up = (ay <= py) & (by > py) & (cross > 0)
    down = (by <= py) & (ay > py) & (cross < 0)
    wn += up.astype(np.int64) - down.astype(np.int64)
    crossings += (up | down).astype(np.int64)
    # Distance of the centre from the edge segment.
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = np.clip(((px - ax) * dx + (py - ay) * dy) / length2, 0, 1)
    dist = np.hypot(px - (ax + t * dx), py - (ay + t * dy))
    near |= dist < 1e-9
inside = (wn != 0) if mode == 2 else (crossings % 2 == 1)
for r in range(inside.shape[0]):
    print("".join("?" if near[r, c] else ("#" if inside[r, c] else ".")
                  for c in range(inside.shape[1])))
