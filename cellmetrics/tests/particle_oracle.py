"""Independent judge of the particle measurement: labels the pre-mask of a
raw plane with OpenCV (connectivity 8) and scikit-image (connectivity 2),
checks that both agree, and prints per object, ordered by its top row and
the leftmost pixel of that row:

  area x0 y0 x1 y1 greymin greymax greysum greymean crack chord

crack is the number of pixel sides between the object and the rest
(4N - 2 x the 4-adjacent pairs); chord is the longest of the rounded-down
distances between the four extreme points (leftmost, rightmost, topmost,
bottommost) with one pixel added to each offset, as the library defines it.

Each line of the jobs file named by the one argument is one plane: raw
width height dtype background left top right bottom gamma gres offset
yratio. The objects of each job follow a line "job N".
"""
import sys

import cv2
import numpy as np
import skimage.measure


def judge(path, width, height, dtype, background, left, top, right, bottom, gamma, gres,
          offset, yratio):
    width, height = int(width), int(height)
    left, top, right, bottom = int(left), int(top), int(right), int(bottom)
    gamma, gres, offset, yratio = float(gamma), float(gres), float(offset), float(yratio)
    background = float(background)

    # dtype: u1, u2, f4, or u2m12 for 12-bit pixels kept in 16-bit words (the
    # upper four bits are not part of the value).
    pixels = np.fromfile(path, dtype=np.dtype("<" + dtype[:2])).reshape(height, width)
    if dtype == "u2m12":
        pixels = pixels & 0x0FFF
    if pixels.dtype == np.float32:
        mask = pixels != np.float32(background)
    else:
        mask = pixels.astype(np.float64) != background

    # Columns 1 .. 16 * (width // 16) - 1, or strictly between left and right;
    # rows top..bottom unless they are equal.
    examined = 16 * (width // 16)
    allowed = np.zeros_like(mask)
    if left == right:
        allowed[:, 1:examined] = True
    elif left < right:
        first, last = max(left + 1, 0), min(right - 1, examined - 1)
        if first <= last:
            allowed[:, first:last + 1] = True
    if top != bottom:
        rows = np.zeros(height, dtype=bool)
        if top <= bottom:
            rows[max(top, 0):max(min(bottom, height - 1) + 1, 0)] = True
        allowed &= rows[:, None]
    mask &= allowed

    count, cv_labels, stats, _ = cv2.connectedComponentsWithStats(mask.astype(np.uint8), connectivity=8)
    sk_labels = skimage.measure.label(mask, connectivity=2, background=0)
    regions = skimage.measure.regionprops(sk_labels)
    assert len(regions) == count - 1, (len(regions), count - 1)

    if pixels.dtype == np.float32:
        calibrated = pixels.astype(np.float64) ** gamma * gres + offset
    else:
        calibrated = (pixels.astype(np.float64) ** gamma * gres + offset).astype(np.float32)
        calibrated = calibrated.astype(np.float64)

    rows_out = []
    for region in regions:
        coords = region.coords  # (row, col), row-major order
        ys, xs = coords[:, 0], coords[:, 1]
        # OpenCV's statistics of the same object.
        cv_label = cv_labels[ys[0], xs[0]]
        cx, cy, cw, ch, carea = stats[cv_label]
        y0, x0, y1, x1 = region.bbox
        assert (cx, cy, cw, ch, carea) == (x0, y0, x1 - x0, y1 - y0, region.area)
        assert np.all(cv_labels[ys, xs] == cv_label)
        values = calibrated[ys, xs]
        obj = np.zeros((y1 - y0 + 2, x1 - x0 + 2), dtype=bool)
        obj[ys - y0, xs - x0] = True
        pairs = np.sum(obj[:, 1:] & obj[:, :-1]) + np.sum(obj[1:, :] & obj[:-1, :])
        crack = 4 * region.area - 2 * pairs
        top_row = y0
        first_x = xs[ys == top_row].min()
        bottom_row = y1 - 1
        bottom_x = xs[ys == bottom_row].min()
        left_x = x0
        left_y = ys[xs == left_x].min()
        right_x = x1 - 1
        right_y = ys[xs == right_x].min()
        points = [(left_x, left_y), (right_x, right_y), (first_x, top_row), (bottom_x, bottom_row)]
        chord = 0.0
        for a in range(4):
            for b in range(a + 1, 4):
                dx = abs(points[a][0] - points[b][0]) + 1.0
                dy = abs(points[a][1] - points[b][1]) + 1.0
                chord = max(chord, np.trunc(np.sqrt(dx * dx + yratio * yratio * dy * dy)))
        rows_out.append((top_row, first_x, region.area, x0, y0, x1 - 1, y1 - 1, values.min(),
                         values.max(), values.sum(), values.sum() / region.area, crack, chord))

    rows_out.sort()
    for r in rows_out:
        print(" ".join(repr(float(v)) if isinstance(v, (float, np.floating)) else str(int(v))
                       for v in r[2:]))


with open(sys.argv[1]) as jobs:
    for number, line in enumerate(jobs):
        print("job", number)
        judge(*line.split())
