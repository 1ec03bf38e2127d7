"""Reference model of the display curves in float64 numpy.

Reads tables written by the test (for each case: uint32 n, int32 map type,
float64 coefficient, then n bytes) from the file named by argv[1] and prints
the number of entries that differ from the model. An entry may differ by 1
where the model's value lies within 1e-9 of an integer (the product may land
on either side of it in another precision)."""
import struct
import sys

import numpy as np


def model(n, map_type, g):
    c = map_type & 0x3F
    if c > 9:
        c = 0
    nd = float(n)
    i = np.arange(n, dtype=np.float64)
    if c == 0:
        g = min(max(g, 0.0001), 50.0)
        d = (n - 1) ** g if n > 1 else 1.0
        v = i ** g / d * 255
    elif c == 1:
        v = (i / nd) ** 2 * 256
    elif c == 2:
        v = np.sqrt(i) * 256 / np.sqrt(nd)
    elif c == 3:
        v = np.sin(i * 1.570796325 / nd) * 256
    elif c == 4:
        v = np.minimum(np.cos(i * 1.570796325 / nd) * 256, 255)
    elif c == 5:
        v = np.log(i + 1) * 255 / float(np.float32(np.log(nd)))
    elif c == 6:
        v = np.log10(i + 1) * 255 / float(np.float32(np.log10(nd)))
    elif c == 7:
        v = (np.exp(i / nd) - 1) * 256 / (np.e - 1)
    elif c == 8:
        v = (10 ** (i / nd) - 1) * 256 / 9
    else:
        v = i * 256 / nd
    if map_type & 0x80:
        v = v[::-1]
    return v


def main():
    data = open(sys.argv[1], "rb").read()
    pos, bad, cases = 0, 0, 0
    while pos < len(data):
        n, map_type, g = struct.unpack_from("<Iid", data, pos)
        pos += 16
        ours = np.frombuffer(data, dtype=np.uint8, count=n, offset=pos).astype(np.int64)
        pos += n
        v = model(n, map_type, g)
        want = np.clip(np.trunc(v), 0, 255).astype(np.int64)
        near = np.abs(v - np.round(v)) < 1e-9
        diff = np.abs(ours - want)
        wrong = (diff > 1) | ((diff == 1) & ~near)
        if wrong.any():
            k = int(np.argmax(wrong))
            print("case n=%d type=%d g=%g entry %d: ours %d model %.12f"
                  % (n, map_type, g, k, ours[k], v[k]), file=sys.stderr)
        bad += int(wrong.sum())
        cases += 1
    print(bad, cases)


if __name__ == "__main__":
    main()
