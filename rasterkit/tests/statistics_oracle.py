# Independent models of the region statistics, histograms and scatter plots,
# judged against what the library wrote: argv[1] is the folder holding
# case.txt (type, width, height, map minimum and maximum), plane.raw, and
# the library's answers (roi.txt, histogram.txt, and for colour planes
# plot<pair>.bmp and plots2.raw).
import math
import sys

import numpy as np

d = sys.argv[1]
kind, width, height, low, high = open(d + '/case.txt').read().split()
width, height, low, high = int(width), int(height), float(low), float(high)
raw = d + '/plane.raw'
if kind == 'colour':
    px = np.fromfile(raw, np.uint8).reshape(height, width, 3)
    channels = [px[..., 2].astype(np.int64), px[..., 1].astype(np.int64), px[..., 0].astype(np.int64)]
elif kind == 'float':
    v = np.fromfile(raw, '<f4').reshape(height, width).astype(np.float64)
    rng = 1.0 if high == low else high - low
    with np.errstate(invalid='ignore'):
        t = np.trunc((v - low) * 65280.0 / rng)
        lv = np.where(v > high, 65535, t)
        lv = np.where(v >= low, lv, 0)
    channels = [lv.astype(np.int64)]
else:
    dtype = np.uint8 if kind == '8' else '<u2'
    v = np.fromfile(raw, dtype).reshape(height, width).astype(np.int64)
    channels = [v & 0x0FFF if kind == '12' else v]


def ellipse(x, y, w, h):
    mask = np.zeros((height, width), bool)
    w, h = max(w, 2), max(h, 2)
    a, b = w // 2, h // 2
    cx, cy = x + a, y + b
    for r in range(y, y + h):
        if r < 0 or r >= height:
            continue
        s = int(math.sqrt(max(0.0, (1.0 - float((r - cy) * (r - cy)) / float(b * b)) * float(a * a))))
        first, last = max(0, cx - s), min(cx + s, width - 1)
        if first <= last:
            mask[r, first:last + 1] = True
    return mask


failures = []
for line in open(d + '/roi.txt'):
    f = line.split()
    x, y, w, h = map(int, f[:4])
    count = int(f[4])
    means = list(map(int, f[5:8]))
    devs = list(map(float, f[8:11]))
    fmean = float(f[11])
    mins = list(map(float, f[12:15]))
    maxs = list(map(float, f[15:18]))
    m = ellipse(x, y, w, h)
    n = int(m.sum())
    if count != n:
        failures.append(('count', x, y, w, h, count, n))
        continue
    for c, ch in enumerate(channels):
        sel = ch[m]
        if n == 0:
            em, ed, emin, emax = 0, 0.0, 999999.0, 0.0
            ef = 0.0
        else:
            emin, emax = float(sel.min()), float(sel.max())
            if kind == 'float':
                ef = float(np.float32(sel.sum() / n))
                ed = math.sqrt(float((np.trunc(np.abs(sel - ef)) ** 2).sum()) / n)
                em = 0
            else:
                em = int(sel.sum() / n)
                ed = math.sqrt(float((np.abs(sel - em) ** 2).sum()) / n)
        if kind == 'float':
            if fmean != ef:
                failures.append(('floatMean', x, y, w, h, fmean, ef))
        elif means[c] != em:
            failures.append(('mean', c, x, y, w, h, means[c], em))
        if not math.isclose(devs[c], ed, rel_tol=1e-9, abs_tol=1e-9):
            failures.append(('deviation', c, x, y, w, h, devs[c], ed))
        if mins[c] != emin or maxs[c] != emax:
            failures.append(('extremes', c, x, y, w, h, mins[c], emin, maxs[c], emax))

counts = np.array(open(d + '/histogram.txt').read().split(), dtype=np.int64)
if kind == 'colour':
    expected = np.zeros(256, np.int64)
elif kind == '12':
    expected = np.bincount((channels[0] * 50 // 803).ravel(), minlength=256)
elif kind == '8':
    expected = np.bincount(channels[0].ravel(), minlength=256)
else:
    expected = np.bincount((channels[0] // 257).ravel(), minlength=256)
if len(expected) != 256 or not (counts == expected).all():
    failures.append(('histogram', np.argwhere(counts != expected)[:5].tolist()))

if kind == 'colour':
    from PIL import Image
    red, green, blue = channels
    for pair, (row, col) in enumerate([(red, green), (red, blue), (green, blue)]):
        cells = np.histogram2d(row.ravel(), col.ravel(), bins=256, range=[[0, 256], [0, 256]])[0]
        img = Image.open(d + '/plot%d.bmp' % pair)
        got = np.asarray(img)[::-1]  # row 0 is the bottom row
        if not (got == np.minimum(cells, 255)).all():
            failures.append(('BiVarPlot', pair, np.argwhere(got != np.minimum(cells, 255))[:3].tolist()))
        pal = np.array(img.getpalette()[:768]).reshape(256, 3)
        ramp = np.arange(256)
        zero = np.zeros(256, int)
        want = [np.stack([ramp, ramp, zero], 1), np.stack([ramp, zero, ramp], 1),
                np.stack([zero, ramp, ramp], 1)][pair]
        if not (pal == want).all():
            failures.append(('palette', pair))
        part = np.histogram2d(row[:256, :256].ravel(), col[:256, :256].ravel(),
                                                  bins=256, range=[[0, 256], [0, 256]])[0]
        plots2 = np.fromfile(d + '/plots2.raw', np.uint8).reshape(3, 256, 256)
        if not (plots2[pair] == part.astype(np.int64) % 256).all():
            failures.append(('BiVarPlot2', pair))

if failures:
    print(failures[:10])
    sys.exit(1)
print('ok')
