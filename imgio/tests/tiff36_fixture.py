"""Adds the 36-bit reader's calibration tags to a little-endian TIFF.

Usage: tiff36_fixture.py IN OUT X0 Y0 XRES YRES ZRES Z1 Z2 ...

Every directory of IN is rewritten at the end of the file with three more
DOUBLE entries: 50289 (x, y origin), 50290 (the directory's z from the list;
left out where the list has no value) and 50291 (x, y, z resolution). Then
prints each directory's packed 12-bit samples unpacked by numpy as
"plane D R|G|B v v v ..." (the reader's red, green and blue planes).
"""
import struct
import sys

import numpy

src, dst = sys.argv[1], sys.argv[2]
x0, y0, xres, yres, zres = (float(v) for v in sys.argv[3:8])
zs = [float(v) for v in sys.argv[8:]]
data = bytearray(open(src, "rb").read())
assert data[:2] == b"II"
offset = struct.unpack_from("<I", data, 4)[0]
link = 4
index = 0
planes = []
while offset:
    count = struct.unpack_from("<H", data, offset)[0]
    entries = [bytes(data[offset + 2 + 12 * i: offset + 14 + 12 * i]) for i in range(count)]
    nxt = struct.unpack_from("<I", data, offset + 2 + 12 * count)[0]
    fields = {struct.unpack_from("<H", e, 0)[0]: e for e in entries}

    def value(tag):
        e = fields[tag]
        typ, n, v = struct.unpack_from("<HII", e, 2)
        if n == 1:
            return [v & 0xFFFF if typ == 3 else v]
        fmt = "<%d%s" % (n, "H" if typ == 3 else "I")
        return list(struct.unpack_from(fmt, data, v))

    width, height = value(256)[0], value(257)[0]
    strips = b"".join(bytes(data[o:o + c]) for o, c in zip(value(273), value(279)))
    rowbytes = (width * 36 + 7) // 8
    rows = numpy.frombuffer(strips, numpy.uint8)[: rowbytes * height].reshape(height, rowbytes)
    bits = numpy.unpackbits(rows, axis=1)[:, : width * 36].reshape(height, width * 3, 12)
    samples = (bits * (1 << numpy.arange(11, -1, -1))).sum(axis=2).reshape(height, width, 3)
    planes.append(samples)

    extra = []
    payload = bytearray()

    def put(tag, values):
        at = len(data) + len(payload)
        payload.extend(struct.pack("<%dd" % len(values), *values))
        extra.append(struct.pack("<HHII", tag, 12, len(values), at))

    # Values first, then the directory that points at them.
    if len(data) % 2:
        data.append(0)
    put(50289, [x0, y0])
    if index < len(zs):
        put(50290, [zs[index]])
    put(50291, [xres, yres, zres])
    data.extend(payload)
    if len(data) % 2:
        data.append(0)
    new = len(data)
    all_entries = sorted(entries + extra, key=lambda e: struct.unpack_from("<H", e, 0)[0])
    data.extend(struct.pack("<H", len(all_entries)))
    for e in all_entries:
        data.extend(e)
    data.extend(struct.pack("<I", nxt))
    struct.pack_into("<I", data, link, new)
    link = new + 2 + 12 * len(all_entries)
    offset = nxt
    index += 1
open(dst, "wb").write(data)
for d, p in enumerate(planes):
    for c, name in enumerate("RGB"):
        print("plane", d, name, *p[:, :, c].ravel().tolist())
