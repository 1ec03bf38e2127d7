"""numpy's model of a view's own frame conversion, compared byte for byte.

frame_oracle.py dib frame dtype width height kind map lut min max rule [turn]
kind: grey8, grey12, grey16, float, bgr, rgb, bgrx, rgbx; rule: mapped or
copied; turn: "cos,sin" for the turned square. Prints "ok" or the first
difference.
"""
import struct
import sys

import numpy as np

dib_path, frame_path, dtype, w, h, kind, map_path, lut_path, lo, hi, rule = sys.argv[1:12]
turn = sys.argv[12] if len(sys.argv) > 12 else None
w, h, lo, hi = int(w), int(h), float(lo), float(hi)
dib = open(dib_path, "rb").read()
frame = np.frombuffer(open(frame_path, "rb").read(), dtype=dtype)
table = np.frombuffer(open(map_path, "rb").read(), dtype=np.uint8)
lut = np.frombuffer(open(lut_path, "rb").read(), dtype=np.uint8).reshape(256, 4)

colour = kind in ("bgr", "rgb", "bgrx", "rgbx")
bpp = {"bgr": 3, "rgb": 3, "bgrx": 4, "rgbx": 4}.get(kind, 1)
if colour:
    frame = frame.reshape(h, w, bpp)
else:
    frame = frame.reshape(h, w)

if turn:
    c, s = (int(v) for v in turn.split(","))
    d = int(np.sqrt(float(w) * w + float(h) * h))
    ys, xs = np.mgrid[0:d, 0:d].astype(np.int64)
    cx, cy = xs - d // 2, ys - d // 2
    sx = w // 2 + ((cx * c + cy * s) >> 16)
    sy = h // 2 + ((-cx * s + cy * c) >> 16)
    inside = (sx >= 0) & (sx < w) & (sy >= 0) & (sy < h)
    src = frame[np.where(inside, sy, 0), np.where(inside, sx, 0)]
    out_w, out_h = d, d
else:
    src, inside, out_w, out_h = frame, None, w, h


def padded(n):
    out = np.full(n, table[min(len(table), n) - 1], dtype=np.uint8)
    k = min(len(table), n)
    out[:k] = table[:k]
    return out


def float_index(v):
    v = v.astype(np.float64)
    rng = 1.0 if hi == lo else hi - lo
    t = np.trunc((v - lo) * 65280.0 / rng)
    t = np.clip(np.nan_to_num(t, nan=0.0), 0, 65535).astype(np.int64)
    t = np.where(v > hi, 65535, t)
    t = np.where(v >= lo, t, 0)
    return t


if kind == "grey8":
    pixels = src.astype(np.uint8)
    ctable = lut[padded(256)]
elif kind == "grey12":
    pixels = padded(4096)[src & 0xFFF]
    ctable = lut
elif kind == "grey16":
    pixels = padded(65536)[src]
    ctable = lut
elif kind == "float":
    pixels = padded(65536)[float_index(src)]
    ctable = lut
else:
    ctable = None
    order = {"bgr": (2, 1, 0), "bgrx": (2, 1, 0), "rgb": (0, 1, 2), "rgbx": (0, 1, 2)}[kind]
    red, green, blue = (src[..., i] for i in order)
    if rule == "mapped" and not turn:
        m = padded(768)
        red, green, blue = m[red], m[256 + green], m[512 + blue]
    red_first = kind == "rgbx"
    pixels = np.zeros((out_h, out_w, bpp), np.uint8)
    pixels[..., 0] = red if red_first else blue
    pixels[..., 1] = green
    pixels[..., 2] = blue if red_first else red

if inside is not None:
    pixels = np.where(inside[..., None] if pixels.ndim == 3 else inside, pixels, 0)

head = struct.unpack("<IiiHHIIiiII", dib[:40])
size, width, height, planes, bits, comp, image_size, xr, yr, used, important = head
bits_want = 8 if ctable is not None else 8 * bpp
problems = []
if (size, width, height, planes, bits) != (40, out_w, out_h, 1, bits_want):
    problems.append("header %r" % (head,))
if comp != (3 if kind == "rgbx" else 0):
    problems.append("compression %d" % comp)
offset = 40
if ctable is not None:
    if (used, important) != (256, 256):
        problems.append("colours %d %d" % (used, important))
    got = np.frombuffer(dib[40:40 + 1024], np.uint8).reshape(256, 4)[:, :3]
    if not np.array_equal(got, ctable[:, :3]):
        problems.append("colour table")
    offset += 1024
if kind == "rgbx":
    if struct.unpack("<III", dib[40:52]) != (0xFF, 0xFF00, 0xFF0000):
        problems.append("masks")
    offset += 12
row_bytes = (out_w * bits_want // 8 + 3) // 4 * 4
if image_size != row_bytes * out_h:
    problems.append("image size %d" % image_size)
rows = np.frombuffer(dib[offset:offset + row_bytes * out_h], np.uint8).reshape(out_h, row_bytes)
rows = rows[::-1]
want = pixels.reshape(out_h, -1)
used_bytes = want.shape[1]
if kind in ("bgrx", "rgbx"):
    got = rows[:, :used_bytes].reshape(out_h, out_w, 4)[..., :3]
    if turn:
        got = rows[:, :used_bytes].reshape(out_h, out_w, 4)
        want = pixels.reshape(out_h, out_w, 4)
    else:
        want = pixels[..., :3]
else:
    got = rows[:, :used_bytes]
if not np.array_equal(got.reshape(want.shape), want):
    bad = np.argwhere(got.reshape(want.shape) != want)[0]
    problems.append("pixels differ first at %r" % (tuple(bad),))
if np.any(rows[:, used_bytes:]):
    problems.append("padding not zero")
print("ok" if not problems else "; ".join(problems))
