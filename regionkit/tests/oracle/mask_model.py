"""Reference masks of outlines, one per case, read from standard input.

Input: for each case a line "case W H", one line per segment of vertices
"x,y x,y ...", then "end". argv[1] is the model:
  winding  each segment filled by the non-zero winding number of the pixel
           centres (x + 0.5, y + 0.5), the segments combined by exclusive
           or; '?' marks a centre within 1e-9 of an edge of any segment;
  skimage  skimage.draw.polygon (even-odd) of each segment's vertices
           shifted by -0.5, combined by exclusive or.
Output: for each case H lines of W characters, '#' inside, '.' outside."""
import sys

import numpy as np


def winding(pts, px, py):
    wn = np.zeros(px.shape, dtype=np.int64)
    near = np.zeros(px.shape, dtype=bool)
    for i in range(len(pts)):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % len(pts)]
        cross = (bx - ax) * (py - ay) - (px - ax) * (by - ay)
        wn += ((ay <= py) & (by > py) & (cross > 0)).astype(np.int64)
        wn -= ((by <= py) & (ay > py) & (cross < 0)).astype(np.int64)
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        if length2 == 0:
            continue
        t = np.clip(((px - ax) * dx + (py - ay) * dy) / length2, 0, 1)
        near |= np.hypot(px - (ax + t * dx), py - (ay + t * dy)) < 1e-9
    return wn != 0, near


def main():
    model = sys.argv[1]
    lines = sys.stdin.read().splitlines()
    out = []
    i = 0
    while i < len(lines):
        _, w, h = lines[i].split()
        w, h = int(w), int(h)
        i += 1
        segments = []
        while lines[i] != "end":
            segments.append(np.array([[float(v) for v in p.split(",")]
                                      for p in lines[i].split()]))
            i += 1
        i += 1
        inside = np.zeros((h, w), dtype=bool)
        near = np.zeros((h, w), dtype=bool)
        if model == "winding":
            px, py = np.meshgrid(np.arange(w) + 0.5, np.arange(h) + 0.5)
            for seg in segments:
                if len(seg) < 3:
                    continue
                s_in, s_near = winding(seg, px, py)
                inside ^= s_in
                near |= s_near
        else:
            from skimage.draw import polygon
            for seg in segments:
                m = np.zeros((h, w), dtype=bool)
                rr, cc = polygon(seg[:, 1] - 0.5, seg[:, 0] - 0.5, shape=(h, w))
                m[rr, cc] = True
                inside ^= m
        for r in range(h):
            out.append("".join("?" if near[r, c] else ("#" if inside[r, c] else ".")
                               for c in range(w)))
    sys.stdout.write("\n".join(out) + "\n")


main()
