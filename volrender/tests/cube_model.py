# A numpy model of the orientation cube as the fixed-function pipeline draws
# it: the box triangles and vertex colours from the table of twelve
# triangles, the model-view and frustum transforms, and the colour expected
# at the centre of each front-facing triangle.
#
# argv[1] "triangles": stdin has lines "x0 y0 z0 x1 y1 z1 r g b blend"; prints
#   36 lines "x y z r g b" per box.
# argv[1] "samples" W H RX RY: stdin has the boxes, "x0 y0 z0 x1 y1 z1 r g b
#   highlight", newest first; prints "px py R G B" for the centre of every
#   front-facing triangle of the outer cube (unless a box covers it) and of
#   each box face that no nearer triangle covers.
import sys
import numpy as np

TABLE = """
x0y0z0 x0y1z0 x0y0z1  x0y0z1 x0y1z0 x0y1z1
x1y0z0 x1y0z1 x1y1z0  x1y0z1 x1y1z1 x1y1z0
x0y0z0 x0y0z1 x1y0z0  x0y0z1 x1y0z1 x1y0z0
x0y1z0 x1y1z0 x0y1z1  x0y1z1 x1y1z0 x1y1z1
x0y0z0 x1y0z0 x0y1z0  x1y0z0 x1y1z0 x0y1z0
x0y0z1 x0y1z1 x1y0z1  x1y0z1 x0y1z1 x1y1z1
""".split()


def triangles(box, colour, blend):
    x0, y0, z0, x1, y1, z1 = box
    c = dict(x0=x0, x1=x1, y0=y0, y1=y1, z0=z0, z1=z1)
    out = []
    for v in TABLE:
        p = np.array([c[v[0:2]], c[v[2:4]], c[v[4:6]]], dtype=np.float32)
        col = (np.float32(1) - np.float32(blend)) * np.array(colour, np.float32) + np.float32(blend) * p
        out.append(np.concatenate([p, col]))
    return np.array(out, dtype=np.float64)


def rot(deg, axis):
    a = np.radians(deg)
    c, s = np.cos(a), np.sin(a)
    m = np.eye(4)
    if axis == 0:
        m[1, 1], m[1, 2], m[2, 1], m[2, 2] = c, -s, s, c
    else:
        m[0, 0], m[0, 2], m[2, 0], m[2, 2] = c, s, -s, c
    return m


def trans(x, y, z):
    m = np.eye(4)
    m[:3, 3] = [x, y, z]
    return m


def modelview(rx, ry):
    return trans(0, 0, -5.6) @ rot(rx, 0) @ rot(ry, 1) @ np.diag([2, 2, -2, 1]) @ trans(-.5, -.5, -.5)


def frustum(w, h):
    a = w / h
    l, r, b, t, n, f = -a, a, -1, 1, 3, 100
    return np.array([[2 * n / (r - l), 0, (r + l) / (r - l), 0],
                     [0, 2 * n / (t - b), (t + b) / (t - b), 0],
                     [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)],
                     [0, 0, -1, 0]])


def window(points, mv, pr, w, h):
    hom = np.c_[points, np.ones(len(points))]
    eye = hom @ mv.T
    clip = eye @ pr.T
    ndc = clip[:, :3] / clip[:, 3:4]
    return np.c_[(ndc[:, 0] + 1) / 2 * w, h - (ndc[:, 1] + 1) / 2 * h, (ndc[:, 2] + 1) / 2], -eye[:, 2]


def inside(p, tri):
    a, b, c = tri
    d = lambda u, v, q: (u[0] - q[0]) * (v[1] - q[1]) - (v[0] - q[0]) * (u[1] - q[1])
    ws = [d(b, c, p), d(c, a, p), d(a, b, p)]
    return all(x < 0 for x in ws) or all(x > 0 for x in ws)


def depth_at(p, tri):
    a, b, c = tri
    area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])
    w0 = ((b[0] - p[0]) * (c[1] - p[1]) - (c[0] - p[0]) * (b[1] - p[1])) / area
    w1 = ((c[0] - p[0]) * (a[1] - p[1]) - (a[0] - p[0]) * (c[1] - p[1])) / area
    return w0 * a[2] + w1 * b[2] + (1 - w0 - w1) * c[2]


def samples(w, h, rx, ry, boxes):
    mv, pr = modelview(rx, ry), frustum(w, h)
    drawn = []  # (window triangle, colours, 1/w, is outer)
    outer = triangles((0, 0, 0, 1, 1, 1), (.5, .5, .5), .3)
    sets = [(outer, True)] + [(triangles(b[:6], b[6:9], 1.0 if b[9] else 0.0), False) for b in boxes]
    for tris, is_outer in sets:
        for t in range(12):
            v = tris[3 * t:3 * t + 3]
            win, ew = window(v[:, :3], mv, pr, w, h)
            area = (win[1, 0] - win[0, 0]) * (win[2, 1] - win[0, 1]) - (win[2, 0] - win[0, 0]) * (win[1, 1] - win[0, 1])
            if area < 0:  # counter-clockwise with y up: a front face
                drawn.append((win, v[:, 3:], 1 / ew, is_outer))
    for i, (win, col, iw, is_outer) in enumerate(drawn):
        p = win[:, :2].mean(axis=0)
        z = depth_at(p, win)
        covered = False
        for j, (win2, _, _, outer2) in enumerate(drawn):
            if j == i or outer2 or not inside(p, win2):
                continue
            if is_outer:
                covered = True  # boxes are drawn over the outer cube
            elif depth_at(p, win2) < z - 1e-4 or (abs(depth_at(p, win2) - z) <= 1e-4 and j < i):
                covered = True  # nearer, or as near and drawn first
        if covered:
            continue
        q = iw / 3
        c = (q[:, None] * col).sum(axis=0) / q.sum()
        print("%d %d %d %d %d" % (int(p[0]), int(p[1]), *np.rint(np.clip(c, 0, 1) * 255).astype(int)))


rows = [list(map(float, line.split())) for line in sys.stdin.read().splitlines() if line.strip()]
if sys.argv[1] == "triangles":
    for r in rows:
        for v in triangles(r[:6], r[6:9], r[9]):
            print("%.7g %.7g %.7g %.7g %.7g %.7g" % tuple(v))
else:
    samples(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), rows)
