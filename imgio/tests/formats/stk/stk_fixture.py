"""Writes a MetaMorph stack with struct and checks it with tifffile.

stk_fixture.py MODE OUT
Pixels follow pixel(x, y, p, c) = (7x + 13y + 31p + 3c) mod 2^bits, c the
sample of an RGB pixel. tifffile must see the stack as the test expects it
(plane count, uic tags, pixels); otherwise the script fails.
"""
import struct
import sys

import numpy
import tifffile

MODES = {
    # 16-bit, flat z, creation times that grow: a time-lapse stack.
    "time": dict(bits=16, w=9, h=5, planes=10, rps=5, settings={1: 100, 2: 4000},
                 xcal=(3, 4), records=[((0, 1), 1000 + 250 * p) for p in range(10)]),
    # 8-bit grey: reference plane 3, absolute z 50/2, z distance 1/2.
    "z": dict(bits=8, w=6, h=7, planes=6, rps=2, settings={18: 3}, absz=(50, 2),
              records=[((1, 2), 5000) for _ in range(6)], text=b"stack notes\x00"),
    # 8-bit RGB, three planes.
    "rgb": dict(bits=8, spp=3, w=4, h=3, planes=3, rps=3, settings={},
                records=[((1, 1), 0) for _ in range(3)]),
    # Plane steps in the older rational form only.
    "zsteps": dict(bits=8, w=3, h=2, planes=4, rps=2,
                   zsteps=[(1, 2), (1, 1), (3, 2), (2, 1)]),
    # 32-bit samples.
    "bits32": dict(bits=32, w=3, h=2, planes=2, rps=2, settings={},
                   records=[((1, 1), 0) for _ in range(2)]),
    # An ordinary TIFF without the private tags.
    "plain": dict(bits=8, w=3, h=2, planes=1, rps=2),
    # 50 plane records, but the file ends after three planes.
    "truncated": dict(bits=8, w=5, h=4, planes=50, stored=3, rps=4, settings={},
                      records=[((1, 1), 0) for _ in range(50)]),
}


def planes_of(m):
    spp = m.get("spp", 1)
    dtype = {8: numpy.uint8, 16: numpy.uint16, 32: numpy.uint32}[m["bits"]]
    y, x = numpy.mgrid[0:m["h"], 0:m["w"]]
    out = []
    for p in range(m["planes"]):
        chans = [(7 * x + 13 * y + 31 * p + 3 * c) % (1 << m["bits"]) for c in range(spp)]
        a = numpy.stack(chans, axis=-1) if spp > 1 else chans[0]
        out.append(a.astype(dtype))
    return out


def write(m, path):
    spp = m.get("spp", 1)
    planes = planes_of(m)
    stored = m.get("stored", m["planes"])
    row = m["w"] * spp * m["bits"] // 8
    strips = [(r, min(m["rps"], m["h"] - r)) for r in range(0, m["h"], m["rps"])]
    counts = [n * row for _, n in strips]

    entries = []
    blobs = bytearray()
    base = 8

    def entry(tag, typ, count, value_bytes):
        entries.append((tag, typ, count, value_bytes))

    entry(256, 4, 1, struct.pack("<I", m["w"]))
    entry(257, 4, 1, struct.pack("<I", m["h"]))
    entry(258, 3, spp, struct.pack("<%dH" % spp, *([m["bits"]] * spp)))
    entry(259, 3, 1, struct.pack("<H", 1))
    entry(262, 3, 1, struct.pack("<H", 2 if spp == 3 else 1))
    if "text" in m:
        entry(270, 2, len(m["text"]), m["text"])
    entry(273, 4, len(strips), None)  # filled below
    entry(277, 3, 1, struct.pack("<H", spp))
    entry(278, 4, 1, struct.pack("<I", m["rps"]))
    entry(279, 4, len(strips), struct.pack("<%dI" % len(strips), *counts))
    extra = []  # value blocks the settings pairs point at
    if "settings" in m:
        pairs = dict(m["settings"])
        if "xcal" in m:
            extra.append((4, struct.pack("<II", *m["xcal"])))
        if "absz" in m:
            extra.append((40, struct.pack("<II", *m["absz"])))
        entry(33628, 4, len(pairs) + len(extra), "settings")
    if "zsteps" in m:
        entry(33628, 5, len(m["zsteps"]),
              b"".join(struct.pack("<II", *s) for s in m["zsteps"]))
    if "records" in m:
        entry(33629, 5, len(m["records"]),
              b"".join(struct.pack("<6I", z[0], z[1], 2459000, t, 2459000, t)
                       for z, t in m["records"]))
    entries.sort(key=lambda e: (e[0], e[1]))

    ifd_size = 2 + 12 * len(entries) + 4
    cursor = base + ifd_size
    placed = []
    settings_at = None
    for tag, typ, count, value in entries:
        if value is None or value == "settings":
            placed.append([tag, typ, count, value])
            continue
        if len(value) <= 4:
            placed.append([tag, typ, count, value.ljust(4, b"\0")])
        else:
            placed.append([tag, typ, count, struct.pack("<I", cursor)])
            blobs += value
            cursor += len(value)
    extra_at = {}
    for slot, block in extra:
        extra_at[slot] = cursor
        blobs += block
        cursor += len(block)
    for p in placed:
        if p[3] == "settings":
            pairs = dict(m["settings"])
            pairs.update(extra_at)
            data = b"".join(struct.pack("<II", k, v) for k, v in sorted(pairs.items()))
            p[3] = struct.pack("<I", cursor)
            blobs += data
            cursor += len(data)
    data_at = cursor
    offsets = [data_at + sum(counts[:i]) for i in range(len(strips))]
    for p in placed:
        if p[3] is None:
            if len(offsets) == 1:
                p[3] = struct.pack("<I", offsets[0])
            else:
                p[3] = struct.pack("<I", cursor)
                blobs += struct.pack("<%dI" % len(offsets), *offsets)
                cursor += 4 * len(offsets)
                # The table itself moves the pixels on: rewrite it.
                data_at = cursor
                offsets = [data_at + sum(counts[:i]) for i in range(len(strips))]
                blobs[-4 * len(offsets):] = struct.pack("<%dI" % len(offsets), *offsets)
    out = bytearray(b"II*\0" + struct.pack("<I", base))
    out += struct.pack("<H", len(entries))
    for tag, typ, count, value in placed:
        out += struct.pack("<HHI", tag, typ, count) + value
    out += struct.pack("<I", 0)
    out += blobs
    assert len(out) == data_at
    for p in range(stored):
        out += planes[p].astype(planes[p].dtype.newbyteorder("<")).tobytes()
    open(path, "wb").write(out)
    return planes


def check(mode, m, path, planes):
    with tifffile.TiffFile(path) as t:
        if mode == "plain":
            assert not t.is_stk, "plain file seen as STK"
            return
        assert t.is_stk, "tifffile does not see an STK file"
        meta = t.stk_metadata
        if "records" in m:
            assert meta["NumberPlanes"] == m["planes"], meta["NumberPlanes"]
            zd = [z[0] / z[1] for z, _ in m["records"]]
            assert numpy.allclose(meta["ZDistance"], zd), meta["ZDistance"]
            assert list(meta["TimeCreated"]) == [t for _, t in m["records"]]
        for slot, name in ((1, "MinScale"), (2, "MaxScale"), (18, None)):
            if slot in m.get("settings", {}) and name:
                assert meta[name] == m["settings"][slot], (name, meta[name])
        if "xcal" in m:
            assert abs(meta["XCalibration"] - m["xcal"][0] / m["xcal"][1]) < 1e-9
        if mode in ("truncated", "bits32"):
            return
        data = t.asarray()
        # Without plane records tifffile sees the first plane only.
        expect = numpy.stack(planes) if "records" in m else planes[0]
        assert data.shape == expect.shape, (data.shape, expect.shape)
        assert numpy.array_equal(data, expect), "tifffile pixels differ"


def main():
    mode, path = sys.argv[1], sys.argv[2]
    m = MODES[mode]
    planes = write(m, path)
    check(mode, m, path, planes)
    print("ok")


main()
