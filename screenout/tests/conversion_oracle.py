# Judges a converted plane: the bitmap file, read by Pillow (8 and 24 bits)
# and by ImageMagick, must show numpy's lut[map[plane]] (grey types) or the
# three mapped components (colour types).
# Arguments: bmp path, plane file, numpy dtype, width, height, kind (grey,
# float, bgr, rgb, bgrx, rgbx), map file, LUT file, map minimum, maximum.
import subprocess
import sys

import numpy as np
from PIL import Image

bmp, plane_file, dtype, width, height, kind, map_file, lut_file, low, high = sys.argv[1:]
width, height, low, high = int(width), int(height), float(low), float(high)
table = np.fromfile(map_file, dtype=np.uint8)
lut = np.fromfile(lut_file, dtype=np.uint8).reshape(256, 4)[:, [2, 1, 0]]  # quads to RGB

if kind in ("grey", "float"):
    plane = np.fromfile(plane_file, dtype=dtype).reshape(height, width)
    if kind == "float":
        v = plane.astype(np.float64)
        span = 1.0 if high == low else high - low
        with np.errstate(invalid="ignore"):
            k = np.where(v > high, 65535, np.trunc((v - low) * 65280.0 / span))
            k = np.where(np.isnan(v) | (v < low), 0, k).astype(np.int64)
    elif dtype == "uint16" and table.size == 4096:
        k = plane.astype(np.int64) & 0x0FFF
    else:
        k = plane.astype(np.int64)
    want = lut[table[k]]
else:
    step = 3 if kind in ("bgr", "rgb") else 4
    raw = np.fromfile(plane_file, dtype=np.uint8).reshape(height, width, step)
    r, g, b = (2, 1, 0) if kind.startswith("bgr") else (0, 1, 2)
    want = np.stack(
        [table[raw[..., r]], table[256 + raw[..., g].astype(np.int64)],
         table[512 + raw[..., b].astype(np.int64)]], axis=-1)

problems = []
bits = int.from_bytes(open(bmp, "rb").read()[28:30], "little")
if bits in (8, 24):
    seen = np.asarray(Image.open(bmp).convert("RGB"))
    if not np.array_equal(seen, want):
        problems.append("Pillow differs at %d pixels" % int((seen != want).any(-1).sum()))
magick = subprocess.run(["/usr/bin/convert", bmp, "-depth", "8", "rgb:-"], capture_output=True)
if magick.returncode != 0:
    problems.append("ImageMagick: " + magick.stderr.decode(errors="replace"))
else:
    seen = np.frombuffer(magick.stdout, dtype=np.uint8).reshape(height, width, 3)
    if not np.array_equal(seen, want):
        problems.append("ImageMagick differs at %d pixels" % int((seen != want).any(-1).sum()))
print("; ".join(problems) if problems else "ok")
