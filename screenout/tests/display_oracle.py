# numpy's model of a display object's 24-bit bitmap: each channel's 16-bit
# plane through its map table and LUT, summed over the shown channels and
# cut at 255 (one channel in single-channel mode), sampled at the zoom.
# Arguments: DIB file, planes file (channels x height x width uint16), maps
# file (channels x 65536 uint8), LUTs file (channels x 256 RGB quads),
# width, height, channels, shown channels ("0,2"), zoom, left, top, right,
# bottom, W, H.
import sys

import numpy as np

(dib_file, planes_file, maps_file, luts_file, width, height, channels, shown, zoom, left, top,
 right, bottom, W, H) = sys.argv[1:]
width, height, channels, zoom = int(width), int(height), int(channels), int(zoom)
left, top, right, bottom, W, H = map(int, (left, top, right, bottom, W, H))
shown = [int(c) for c in shown.split(",")]
planes = np.fromfile(planes_file, dtype=np.uint16).reshape(channels, height, width)
maps = np.fromfile(maps_file, dtype=np.uint8).reshape(channels, 65536)
luts = np.fromfile(luts_file, dtype=np.uint8).reshape(channels, 256, 4)[:, :, :3]  # B, G, R

sw, sh = right - left, bottom - top
g = zoom * sw if zoom >= 0 else int(sw / -zoom)
h = zoom * sh if zoom >= 0 else int(sh / -zoom)


def scale(v):
    return np.fix(v / zoom).astype(np.int64) if zoom > 0 else v * -zoom


i = np.arange(H)
j = np.arange(W)
ys = top + scale(H - 1 - i - ((H - h) >> 1))  # DIB row i, 0 = bottom
xs = left + scale(j - ((W - g) >> 1))
inside = ((ys >= 0) & (ys < height))[:, None] & ((xs >= 0) & (xs < width))[None, :]
yc, xc = np.clip(ys, 0, height - 1), np.clip(xs, 0, width - 1)
total = np.zeros((H, W, 3), dtype=np.int64)
for c in shown:
    total += luts[c][maps[c][planes[c][yc][:, xc]]]
want = np.where(inside[..., None], np.minimum(total, 255), 0).astype(np.uint8)

dib = np.fromfile(dib_file, dtype=np.uint8)
stride = (3 * W + 3) & ~3
rows = dib[40:40 + stride * H].reshape(H, stride)[:, :3 * W].reshape(H, W, 3)
bad = int((rows != want).any(-1).sum())
print("ok" if bad == 0 else "%d pixels differ" % bad)
