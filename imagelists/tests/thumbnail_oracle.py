"""The thumbnail sampling rule, written independently with numpy.

Usage: thumbnail_oracle.py ROWS_FILE WIDTH HEIGHT BYTES_PER_PIXEL STRIDE OUT_FILE
ROWS_FILE holds a bitmap's rows as stored (first stored row first), each
STRIDE bytes. OUT_FILE receives the 64 x 64 thumbnail in the same row order.
"""
import sys

import numpy as np

rows_file, width, height, bpp, stride, out_file = sys.argv[1:]
width, height, bpp, stride = int(width), int(height), int(bpp), int(stride)
rows = np.fromfile(rows_file, dtype=np.uint8).reshape(height, stride)
pixels = rows[:, : width * bpp].reshape(height, width, bpp)
k = np.arange(64)
source_rows = np.where(k == 0, 0, ((k - 1) * height) // 64)
source_cols = (np.arange(64) * width) // 64
thumb = pixels[source_rows][:, source_cols]
thumb.astype(np.uint8).tofile(out_file)
