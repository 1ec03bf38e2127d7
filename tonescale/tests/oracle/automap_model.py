"""Reference model of automatic mapping in numpy.

Reads one case as JSON on standard input (the plane is a raw file) and
prints the range the channel must hold afterwards, the number of saturated
samples and the sample count C on one line, and the counts of the
histogram tables on the next. The sampling
grid, the bins, the 99:1 walks and the smoothing follow the program's
rules; the pseudo-random origin comes from the two values the case gives."""
import json
import math
import sys

import numpy as np

BINS = 4096
COLOUR = {8: ((2, 1, 0), 3), 11: ((2, 1, 0), 4), 12: ((0, 1, 2), 3), 13: ((0, 1, 2), 4)}


def binning(case):
    t = case["type"]
    if t == 3:
        return 0xFF, 1, 255
    if t == 4:
        if case["ten"]:
            return 0x3FF, 4, 1023
        if case["eleven"]:
            return 0x7FF, 8, 2047
        return 0xFFF, 16, 4095
    if case["fourteen"]:
        return 0x3FFF, 64, 16383
    return 0xFFFF, 256, 65535


def grid(case, w, h):
    box = case.get("box")
    if box:
        left, right = (min(max(v, 0), w - 1) for v in (box[0], box[2]))
        top, bottom = (min(max(v, 0), h - 1) for v in (box[1], box[3]))
    else:
        mx = 0 if w < 6 else 3
        my = 0 if h < 6 else 3
        left, right, top, bottom = mx, w - mx, my, h - my
    ww, hh = max(right - left, 0), max(bottom - top, 0)
    n = ww * hh
    sx = sy = 1
    ox, oy = left, top
    d = case["density"]
    if d >= 0 and n > d:
        n = d
        aspect = ww / hh
        fy = math.sqrt(n / aspect)
        fx = aspect * fy
        sx = max(1, int(ww / fx))
        sy = max(1, int(hh / fy))
        r1, r2 = case["random"]
        ox = left + r1 % sx
        oy = top + r2 % sy
    return left, top, right, bottom, ox, oy, sx, sy, n


def samples(plane, g, is_float):
    left, top, right, bottom, ox, oy, sx, sy, n = g
    centre = plane[(top + bottom) // 2, (left + right) // 2]
    if not is_float and oy == 0:
        oy = 1
    block = plane[oy:bottom:sy, ox:right:sx]
    return centre, block.reshape((-1,) + plane.shape[2:])


def trim(h, a, b, c, lo_v, hi_v):
    w = (b - a) / BINS

    def wrapped(x):
        t = abs(math.trunc(x))
        return int(math.fmod(t, BINS))

    hi = wrapped((hi_v - a) / w)
    lo = wrapped((lo_v - a) / w)
    q = c // 100
    s, k = int(h[hi]), 0
    while hi > lo and s < q:
        hi -= 1
        s += int(h[hi])
        k += 1
    if k > 0:
        hi_v = math.trunc((hi + 1) * w + a)
    s, k = int(h[lo]), 0
    while lo < hi and s < q:
        lo += 1
        s += int(h[lo])
        k += 1
    if k > 0:
        lo_v = math.trunc(lo * w + a)
    return lo_v, hi_v


def saturated(case, h, smin, smax, level, mask_top):
    t = case["type"]
    lo, hi, div = 0.0, 255.0, 1
    if t == 3:
        div = 16
    elif t == 4:
        hi = float(mask_top)
        div = 4 if case["ten"] else (2 if case["eleven"] else 1)
    elif t == 5:
        hi = float(mask_top)
    elif t == 9:
        lo, hi = smin, smax
    elif t in COLOUR:
        div = 16
    x = level / ((hi - lo) / BINS)
    if math.isnan(x) or x >= BINS + 1:
        return 0
    if x >= BINS - 1:
        return int(h[BINS - 1])
    if x < 1:
        return int(h[0])
    return int(h[int(x):].sum()) // div


def main():
    case = json.load(sys.stdin)
    t, w, h = case["type"], case["width"], case["height"]
    dtype = {3: np.uint8, 4: np.uint16, 5: np.uint16, 9: np.float32}.get(t, np.uint8)
    raw = np.fromfile(case["plane"], dtype=dtype)
    if t in COLOUR:
        offsets, bpp = COLOUR[t]
        plane = raw.reshape(h, w, bpp)
    else:
        plane = raw.reshape(h, w)
    g = grid(case, w, h)
    count = g[8]
    colour = t in COLOUR
    top = None
    if colour:
        centre, vals = samples(plane, g, False)
        tables, mins, maxs = [], [], []
        for k in range(3):
            comp = np.concatenate(([centre[offsets[k]]], vals[:, offsets[k]])).astype(np.int64)
            tables.append(np.repeat(np.bincount(comp, minlength=256), 16))
            mins.append(int(comp.min()))
            maxs.append(int(comp.max()))
        hist = np.concatenate(tables)
        amin = 0x01000000 + mins[2] * 65536 + mins[1] * 256 + mins[0]
        amax = 0x01000000 + maxs[2] * 65536 + maxs[1] * 256 + maxs[0]
        a, b = 0.0, 255.0
    elif t == 9:
        lo, hi = np.float32(case["lo"]), np.float32(case["hi"])
        centre, vals = samples(plane, g, True)
        s = np.concatenate(([centre], vals))[: max(count, 1)].astype(np.float64)
        amin, amax = float(s.min()), float(s.max())
        idx = np.clip(np.trunc((s - float(lo)) * BINS / (float(hi) - float(lo))), 0, BINS - 1)
        idx = np.where(s < lo, 0, np.where(s > hi, BINS - 1, idx)).astype(np.int64)
        hist = np.bincount(idx, minlength=BINS)
        a, b = float(lo), float(hi)
    else:
        mask, d, top = binning(case)
        centre, vals = samples(plane, g, False)
        v = np.concatenate(([centre], vals)).astype(np.int64) & mask
        amin, amax = int(v.min()), int(v.max())
        hist = np.zeros(BINS, dtype=np.int64)
        per = max(1, 16 // d)
        for k in range(per):
            np.add.at(hist, (v * 16 // d + k) % BINS, 1)
        a, b = 0.0, float(top)
    level = case["level"]
    if level == -1:
        level = 255.0 if (t == 3 or colour) else (float(top) if top is not None else -1)
    sat = saturated(case, hist, amin, amax, level, top) if case["live"] else 0
    if amax == amin:
        if colour:
            lo_b = [(amin >> s) & 255 for s in (16, 8, 0)]
            hi_b = [(amax >> s) & 255 for s in (16, 8, 0)]
            lo_b = [254 if hb == 255 else lb for lb, hb in zip(lo_b, hi_b)]
            amin = 0x01000000 + lo_b[0] * 65536 + lo_b[1] * 256 + lo_b[2]
        elif top is not None and amax == top:
            amin = top - 1
    if not colour and case["contrast"]:
        amin, amax = trim(hist, a, b, count, amin, amax)
    new_min, new_max = case["presentMin"], case["presentMax"]
    replace_min = replace_max = True
    if not colour and case["smooth"]:
        pmin = max(case["presentMin"], 1.0)
        pmax = max(case["presentMax"], 2.0)
        r = max(pmax - pmin, 1.0)
        replace_min = abs(pmin - amin) / r > case["threshold"]
        replace_max = abs(pmax - amax) / r > case["threshold"]
    if replace_min:
        new_min = amin
    if replace_max:
        new_max = amax
    if (replace_min or replace_max) and not colour and new_max < new_min:
        new_min, new_max = new_max, new_min
    print(repr(float(new_min)), repr(float(new_max)), sat, count)
    print(" ".join(str(int(x)) for x in hist))


main()
