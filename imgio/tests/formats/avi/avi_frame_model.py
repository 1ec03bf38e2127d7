# The frame builder of the AVI writers as numpy computes it, against
# ffmpeg's decode of the written file (bgr24, top-down rows).
# Arguments: kind raw-planes decoded width height frames map-entries.
# Grey kinds go through the test's map table (index clamped to its last
# entry) and LUT; colour kinds keep blue, green, red.
import sys

import numpy as np

kind, raw, decoded = sys.argv[1:4]
w, h, frames, entries = (int(x) for x in sys.argv[4:8])

dtype = {"u8": np.uint8, "u12": np.uint16, "u16": np.uint16, "f32": np.float32}
channels = {"bgr": 3, "rgb": 3, "bgra": 4, "rgba": 4}
if kind in dtype:
    planes = np.fromfile(raw, dtype=dtype[kind]).reshape(frames, h, w)
    table = np.array([(i * 7 + i // 256) & 255 for i in range(entries)])
    lut = np.array([[i, 255 - i, (i * 3) & 255] for i in range(256)])
    if kind == "f32":
        v = planes.astype(np.float64)
        lo, hi = -1.0, 1.0
        with np.errstate(invalid="ignore"):
            index = np.floor((v - lo) * 65280 / (hi - lo))
            index[~(v >= lo)] = 0
            index[v > hi] = 65535
        index = index.astype(np.int64)
        assert index[0, 0, 0] == 65280
    else:
        index = planes.astype(np.int64) & (0xFFF if kind == "u12" else 0xFFFF)
    expected = lut[table[np.minimum(index, entries - 1)]]
else:
    planes = np.fromfile(raw, dtype=np.uint8).reshape(frames, h, w, channels[kind])
    expected = planes[..., :3]
    if kind in ("rgb", "rgba"):
        expected = expected[..., ::-1]
got = np.fromfile(decoded, dtype=np.uint8).reshape(frames, h, w, 3)
bad = np.argwhere(got != expected)
if len(bad):
    print(kind, "differs at", bad[:5].tolist(), "of", len(bad))
    sys.exit(1)
