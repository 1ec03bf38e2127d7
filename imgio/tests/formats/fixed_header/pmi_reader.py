"""An independent reader of Photometrics files, written from the format's
byte table: prints the header fields as JSON and whether the pixels equal
the expected plane.

usage: pmi_reader.py FILE EXPECTED_PLANE
  EXPECTED_PLANE holds width x height little-endian uint16 values, rows top
  to bottom.
"""
import json
import os
import struct
import sys

import numpy as np


def main():
    path, expected_path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    magic = data[0:4].decode("latin-1")
    header_length, twenty, x_origin, y_origin, width, height = struct.unpack_from("<6h", data, 4)
    name = data[20:170].split(b"\0", 1)[0].decode("latin-1")
    (field_170,) = struct.unpack_from("<h", data, 170)
    pixels = np.frombuffer(data, dtype="<u2", offset=172)
    expected = np.fromfile(expected_path, dtype="<u2")
    result = {
        "magic": magic,
        "header_length": header_length,
        "field_6": twenty,
        "x_origin": x_origin,
        "y_origin": y_origin,
        "width": width,
        "height": height,
        "name": name,
        "name_terminated": data[20 + len(name)] == 0,
        "field_170": field_170,
        "file_size": os.path.getsize(path),
        "pixels_equal": bool(pixels.size == width * height and np.array_equal(
            pixels.reshape(height, width), expected.reshape(height, width))),
    }
    print(json.dumps(result))


if __name__ == "__main__":
    main()
