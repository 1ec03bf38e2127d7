# scipy.ndimage reference of the eleven 3x3 filters (mode='nearest': border
# pixels repeated), with OpenCV's median, dilation and erosion
# (BORDER_REPLICATE) judging 8- and 16-bit grey results of their own class
# too. Argument: the folder with images.txt (name, type, width, height),
# the sources <name>.bin, cases.txt (id, source, filter, result type) and
# the results got_<id>.bin. The mean is the window sum times the double
# nearest 1/9 and the low-pass its weighted sum times 0.0625 (scipy's
# fractional weights would round some sums differently). Integer results
# must be equal, float results within one float ulp. Prints the first
# mismatches, "cases N", "cv2 N" and "mismatches N".
import sys

import cv2
import numpy as np
from scipy import ndimage

d = sys.argv[1]
meta = {}
for line in open(d + '/images.txt'):
    name, t, w, h = line.split()
    meta[name] = (int(t), int(w), int(h))

COLOUR, FLOAT = 8, 9
FLOAT_TOP = np.float64(1e-10) * np.float64(np.finfo(np.float32).max)
DT = {2: np.uint8, 3: np.uint8, 4: np.uint16, 5: np.uint16, COLOUR: np.uint8, FLOAT: np.float32}
RNG = {2: (0, 1), 3: (0, 255), 4: (0, 4095), 5: (0, 65535), COLOUR: (0, 255),
       FLOAT: (-FLOAT_TOP, FLOAT_TOP)}
WEIGHTS = [np.float64(np.float32(x)) for x in (0.299, 0.587, 0.114)]
NINTH = 0.1111111111111111


def raw(name):
    t, w, h = meta[name]
    b = open(d + '/' + name + '.bin', 'rb').read()
    if t == COLOUR:
        return np.frombuffer(b, np.uint8).reshape(h, w, 3)  # blue, green, red
    return np.frombuffer(b, DT[t]).reshape(h, w)


def correlate(a, k):
    return ndimage.correlate(a, np.array(k, np.float64), mode='nearest')


def filtered(a, f):
    if f == 0:
        return correlate(a, np.ones((3, 3))) * NINTH
    if f == 1:
        return correlate(a, [[1, 2, 1], [2, 4, 2], [1, 2, 1]]) * 0.0625
    if f == 2:
        return correlate(a, [[1, 1, 1], [0, 0, 0], [-1, -1, -1]])
    if f == 3:
        return correlate(a, [[1, 0, -1], [1, 0, -1], [1, 0, -1]])
    if f == 4:
        return correlate(a, [[-1, -1, -1], [-1, 8, -1], [-1, -1, -1]])
    if f == 5:
        return np.maximum(abs(ndimage.sobel(a, axis=0, mode='nearest')),
                          abs(ndimage.sobel(a, axis=1, mode='nearest')))
    if f == 6:
        return 2 * np.maximum(abs(ndimage.prewitt(a, axis=0, mode='nearest')),
                              abs(ndimage.prewitt(a, axis=1, mode='nearest')))
    if f == 7:
        return correlate(a, [[0, -1, 0], [-1, 5, -1], [0, -1, 0]])
    if f == 8:
        return ndimage.median_filter(a, size=3, mode='nearest')
    if f == 9:
        return ndimage.maximum_filter(a, size=3, mode='nearest')
    return ndimage.minimum_filter(a, size=3, mode='nearest')


def store(v, t):
    lo, hi = RNG[t]
    v = np.where(v < lo, lo, np.where(v > hi, hi, v))
    v = np.where(np.isnan(v), lo, v)
    if t == FLOAT:
        return v.astype(np.float32)
    return np.trunc(v).astype(DT[t])


def opencv(a, f):
    if f == 8:
        return cv2.medianBlur(a, 3)
    kernel = np.ones((3, 3), np.uint8)
    op = cv2.dilate if f == 9 else cv2.erode
    return op(a, kernel, borderType=cv2.BORDER_REPLICATE)


def ulps(a, b):
    ia = a.view(np.int32).astype(np.int64)
    ib = b.view(np.int32).astype(np.int64)
    ia = np.where(ia < 0, -(ia & 0x7FFFFFFF), ia)
    ib = np.where(ib < 0, -(ib & 0x7FFFFFFF), ib)
    return np.abs(ia - ib)


bad = 0
count = 0
judged_by_cv2 = 0
for line in open(d + '/cases.txt'):
    cid, src, f, t = line.split()
    f, t = int(f), int(t)
    st = meta[src][0]
    a = raw(src)
    if st == COLOUR and t == COLOUR:
        expected = np.stack([store(filtered(a[..., c].astype(np.float64), f), t)
                             for c in range(3)], axis=2)
    else:
        if st == COLOUR:
            v = a[..., 2] * WEIGHTS[0] + a[..., 1] * WEIGHTS[1] + a[..., 0] * WEIGHTS[2]
        else:
            v = a.astype(np.float64)
        expected = store(filtered(v, f), t)
        if t == COLOUR:
            expected = np.repeat(expected[..., None], 3, axis=2)
    got = np.frombuffer(open(d + '/got_' + cid + '.bin', 'rb').read(), DT[t])
    got = got.reshape(expected.shape)
    same = ulps(got, expected) <= 1 if t == FLOAT else got == expected
    if f >= 8 and st == t and t in (3, 5):
        judged_by_cv2 += 1
        if not np.array_equal(opencv(a, f), got):
            bad += 1
            print('cv2 differs in case', line.strip())
    count += 1
    if not same.all():
        bad += 1
        if bad <= 10:
            i = np.argwhere(~same)[0]
            print('case', line.strip(), 'at', i, 'got', got[tuple(i)], 'expected',
                  expected[tuple(i)])
print('cases', count)
print('cv2', judged_by_cv2)
print('mismatches', bad)
