# The float64 numpy model of the ratio operations, judging the planes the
# engine wrote. argv[1] is a folder with images.txt (name type width height
# size2 size3 per image, pixels in <name>.bin, dimension 2 fastest) and
# ratios.txt (one operation per line, its result's planes in <result>.bin).
# Prints one line per result that differs and exits 1 when any does.
import sys
import numpy as np

folder = sys.argv[1]
STORED = {3: np.uint8, 4: np.uint16, 5: np.uint16, 8: np.uint8, 9: np.float32}
W = [np.float64(np.float32(w)) for w in (0.299, 0.587, 0.114)]

images = {}
numbers = {}
for line in open(folder + '/images.txt'):
    name, kind, w, h, s2, s3 = line.split()
    kind, w, h, s2, s3 = int(kind), int(w), int(h), int(s2), int(s3)
    raw = np.fromfile(folder + '/' + name + '.bin', dtype=STORED[kind])
    if kind == 8:
        px = raw.reshape(s3, s2, h, w, 3).astype(np.float64)
        exact = W[0] * px[..., 2] + W[1] * px[..., 1] + W[2] * px[..., 0]
    else:
        exact = raw.reshape(s3, s2, h, w).astype(np.float64)
    # The pixels read as numbers ([size3][size2][h][w]; a colour pixel is its
    # luminance in double), and as the float work planes hold them.
    numbers[name] = exact
    images[name] = exact.astype(np.float32)


def divide(a, b):
    with np.errstate(divide='ignore', invalid='ignore'):
        q = a.astype(np.float64) / b.astype(np.float64)
        bad = (b == 0) | np.isnan(b) | np.isnan(q) | (q < 0)
        return np.where(bad, 0.0, q).astype(np.float32)


def diadic(num, den):
    a, b = images[num], images[den]
    h, w = min(a.shape[2], b.shape[2]), min(a.shape[3], b.shape[3])
    n = [max(x, y) if min(x, y) <= 1 else min(x, y) for x, y in zip(a.shape[:2], b.shape[:2])]
    out = np.empty((n[0], n[1], h, w), np.float32)
    for i3 in range(n[0]):
        for i2 in range(n[1]):
            pa = a[min(i3, a.shape[0] - 1), min(i2, a.shape[1] - 1), :h, :w]
            pb = b[min(i3, b.shape[0] - 1), min(i2, b.shape[1] - 1), :h, :w]
            out[i3, i2] = divide(pa, pb)
    return out


def nd(src, dim, ni, di):
    a = images[src]
    if dim == 3:
        return divide(a[ni], a[di])[np.newaxis]
    return divide(a[:, ni], a[:, di])[:, np.newaxis]


def self_ratio(src, dim, first, last):
    # The mean adds the source's pixels as numbers; the ratio pass divides
    # their float copies.
    a, exact = images[src], numbers[src]
    mean = np.zeros(a.shape[2:], np.float32)
    count = 0
    for i3 in range(a.shape[0]):
        for i2 in range(a.shape[1]):
            if first <= (i2 if dim == 2 else i3) <= last:
                mean = (mean.astype(np.float64) + exact[i3, i2]).astype(np.float32)
                count += 1
    with np.errstate(invalid='ignore'):
        m = mean.astype(np.float64) / count
        mean = np.where(np.isnan(m) | (m < 0), 0.0, m).astype(np.float32)
    return divide(a, mean[np.newaxis, np.newaxis])


failed = 0
for line in open(folder + '/ratios.txt'):
    words = line.split()
    result, op, args = words[0], words[1], words[2:]
    if op == 'diadic':
        want = diadic(*args)
    elif op == 'nd':
        want = nd(args[0], *map(int, args[1:]))
    else:
        want = self_ratio(args[0], *map(int, args[1:]))
    got = np.fromfile(folder + '/' + result + '.bin', dtype=np.float32)
    want = want.reshape(-1)
    if got.shape != want.shape or not np.array_equal(got.view(np.uint32), want.view(np.uint32)):
        bad = -1 if got.shape != want.shape else int(np.argmax(got.view(np.uint32) != want.view(np.uint32)))
        print(result, line.strip(), got.shape, want.shape, 'first difference at', bad,
              got[bad] if bad >= 0 else '', want[bad] if bad >= 0 else '')
        failed += 1
sys.exit(1 if failed else 0)
