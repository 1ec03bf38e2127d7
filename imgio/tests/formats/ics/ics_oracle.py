"""Reads an ICS (version 1.0) pair with numpy, independently of the library.

usage: ics_oracle.py HEADER OUT
Writes the samples as the reader keeps them (8-bit, 16-bit or float32,
little-endian, x fastest, then y, z and channel) to OUT and prints
"bits sizeX sizeY sizeZ sizeCh min max"."""
import sys

import numpy as np


def main(header_path, out_path):
    fields = {}
    with open(header_path, "rb") as f:
        lines = f.read().decode("latin-1").split("\n")
    sep = lines[0][0] if lines and lines[0] else "\t"
    for line in lines[1:]:
        words = line.rstrip("\r").split(sep)
        if len(words) >= 3:
            fields[(words[0], words[1])] = words[2:]
    sizes = [int(v) for v in fields[("layout", "sizes")]]
    bits = sizes[0]
    dims = (sizes[1:] + [1, 1, 1])[:4]
    order = [int(v) for v in fields.get(("representation", "byte_order"), ["1"])]
    big = order[0] != 1
    real = fields.get(("representation", "format"), ["integer"])[0].startswith("real")
    endian = ">" if big else "<"
    dtype = {8: "u1", 16: endian + "u2", 32: endian + ("f4" if real else "u4")}[bits]
    data_path = header_path[: header_path.rfind(".")] + ".ids"
    count = dims[0] * dims[1] * dims[2] * dims[3]
    samples = np.fromfile(data_path, dtype=dtype, count=count)
    if bits == 32 and not real:
        samples = (samples & 0xFFFF).astype("<u2")
    keep = {8: "u1", 16: "<u2", 32: "<f4" if real else "<u2"}[bits]
    samples = samples.astype(keep)
    samples.tofile(out_path)
    print(bits, *dims, float(samples.min()), float(samples.max()))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
