"""Writes a Zeiss LSM file with struct and checks it with tifffile.

lsm_fixture.py MODE OUT
Pixels follow v(x, y, c, z, t) = (5x + 3y + 40c + 17z + 29t) mod 2^bits
(mod 4096 for 12-bit data). LZW strips come from libtiff (tiffcp). tifffile
must read the information block, colours, names, time stamps and scan
information as written, and the pixels of uncompressed files; otherwise
the script fails.
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy
import tifffile

BASE = dict(w=6, h=4, channels=2, z=1, t=1, bits=8, dtype=1, lzw=False, thumbs=True,
            voxel=(2.5e-7, 3e-7, 1e-6), colours=[(255, 0, 0), (0, 255, 0)],
            names=["Ch1-T1", "Ch2-T1"], stamps=None, scan=None)
MODES = {
    # 2 channels x 5 z x 3 t with colours, names, scan information and four
    # time stamps. Every plane is followed by a thumbnail, as LSM writers do.
    "stack": dict(z=5, t=3, stamps=[10.0, 10.5, 11.0, 11.5],
                  scan=[("BP 505-530", "Ch2"), ("LP 560", "Ch1")]),
    # 8-bit LZW strips whose stated byte counts fall short.
    "lzw8": dict(z=2, t=2, lzw=True, w=40, h=30, understate=True),
    # 12-bit data in 16-bit samples, LZW.
    "lzw12": dict(z=2, bits=16, dtype=2, lzw=True, w=33, h=9),
    # 16-bit samples of data type 3.
    "bits16": dict(z=2, bits=16, dtype=3),
    "bits32": dict(bits=32, dtype=5),
    # Twelve channels: eight are read.
    "channels12": dict(channels=12, colours=[(255, 255, 255)] * 12,
                       names=["C%02d" % i for i in range(12)]),
    # A line scan of four channels and 100 lines: three are read.
    "linescan": dict(channels=4, h=1, t=100, colours=[(255, 0, 0)] * 4,
                     names=["A", "B", "C", "D"]),
    # The last directory leads back to the first.
    "loop": dict(z=3, loop=True),
}


def value(m, x, y, c, z, t):
    mod = 4096 if m["dtype"] == 2 else 1 << m["bits"]
    return (5 * x + 3 * y + 40 * c + 17 * z + 29 * t) % mod


def plane(m, c, z, t):
    y, x = numpy.mgrid[0:m["h"], 0:m["w"]]
    dtype = {8: numpy.uint8, 16: numpy.uint16, 32: numpy.uint32}[m["bits"]]
    return value(m, x, y, c, z, t).astype(dtype)


def lzw_strip(a):
    """One LZW strip (predictor 2) of the plane, as libtiff writes it."""
    with tempfile.TemporaryDirectory() as d:
        plain, packed = os.path.join(d, "p.tif"), os.path.join(d, "l.tif")
        tifffile.imwrite(plain, a, photometric="minisblack")
        subprocess.run(["tiffcp", "-c", "lzw:2", "-r", str(a.shape[0]), plain, packed],
                       check=True)
        with tifffile.TiffFile(packed) as t:
            page = t.pages[0]
            assert page.compression == 5 and page.predictor == 2
            assert len(page.dataoffsets) == 1
            with open(packed, "rb") as f:
                f.seek(page.dataoffsets[0])
                return f.read(page.databytecounts[0])


class Builder:
    def __init__(self):
        self.buf = bytearray(b"II*\0\0\0\0\0")

    def add(self, data):
        if len(self.buf) % 2:
            self.buf += b"\0"
        at = len(self.buf)
        self.buf += data
        return at

    def ifd(self, entries):
        """entries: (tag, type, count, bytes); returns (offset, next slot).

        Two 16-bit BitsPerSample values go to an offset, as LSM writers
        keep them.
        """
        fixed = []
        for tag, typ, count, data in sorted(entries):
            if len(data) <= 4 and not (tag == 258 and count == 2):
                fixed.append((tag, typ, count, data.ljust(4, b"\0")))
            else:
                fixed.append((tag, typ, count, struct.pack("<I", self.add(data))))
        body = struct.pack("<H", len(fixed))
        body += b"".join(struct.pack("<HHI", t, ty, n) + d for t, ty, n, d in fixed)
        at = self.add(body + b"\0\0\0\0")
        return at, at + 2 + 12 * len(fixed)


def shorts(values):
    return struct.pack("<%dH" % len(values), *values)


def longs(values):
    return struct.pack("<%dI" % len(values), *values)


def build(m):
    b = Builder()
    nch = m["channels"]
    # Pixels first: one strip per channel and plane.
    planes = []
    for t in range(1 if m["h"] == 1 else m["t"]):
        for z in range(m["z"]):
            offsets, counts = [], []
            for c in range(nch):
                if m["h"] == 1:
                    data = numpy.concatenate([plane(m, c, 0, tt) for tt in range(m["t"])])
                    raw = data.astype(data.dtype.newbyteorder("<")).tobytes()
                elif m["lzw"]:
                    raw = lzw_strip(plane(m, c, z, t))
                else:
                    a = plane(m, c, z, t)
                    raw = a.astype(a.dtype.newbyteorder("<")).tobytes()
                offsets.append(b.add(raw))
                counts.append(len(raw) * 6 // 10 if m.get("understate") else len(raw))
            planes.append((offsets, counts))
    thumb = b.add(bytes(range(36)))

    colour_block = 0
    if m["colours"]:
        names = b"".join(struct.pack("<I", len(n) + 1) + n.encode() + b"\0" for n in m["names"])
        colours = b"".join(bytes([r, g, bl, 0]) for r, g, bl in m["colours"])
        head = 24
        size = head + len(colours) + len(names)
        colour_block = b.add(struct.pack("<6I", size, len(m["colours"]), len(m["names"]), head,
                                         head + len(colours), 0) + colours + names)
    stamp_block = 0
    if m["stamps"]:
        n = len(m["stamps"])
        stamp_block = b.add(struct.pack("<ii", 8 + 8 * n, n) + struct.pack("<%dd" % n,
                                                                              *m["stamps"]))
    scan_block = 0
    if m["scan"]:
        def entry(code, typ, data=b""):
            return struct.pack("<III", code, typ, len(data)) + data

        close = entry(0xFFFFFFFF, 0)
        body = entry(0x10000000, 0) + entry(0x30000000, 0) + entry(0x40000000, 0)
        body += entry(0x60000000, 0)
        for text, name in m["scan"]:
            body += entry(0x70000000, 0)
            body += entry(0x70000010, 2, text.encode() + b"\0")
            body += entry(0x70000014, 2, name.encode() + b"\0")
            body += close
        body += close * 4
        scan_block = b.add(body)

    info = bytearray(512)
    struct.pack_into("<Ii6i", info, 0, 0x0400494C, 512, m["w"], m["h"], m["z"], nch, m["t"],
                     m["dtype"])
    struct.pack_into("<3d", info, 40, *m["voxel"])
    struct.pack_into("<I", info, 108, colour_block)
    struct.pack_into("<I", info, 124, scan_block)
    struct.pack_into("<I", info, 132, stamp_block)
    info_at = b.add(bytes(info))

    dirs = []
    for i, (offsets, counts) in enumerate(planes):
        e = [(254, 4, 1, longs([0])), (256, 4, 1, longs([m["w"]])), (257, 4, 1, longs([m["h"]])),
             (258, 3, nch, shorts([m["bits"]] * nch)),
             (259, 3, 1, shorts([5 if m["lzw"] else 1])), (262, 3, 1, shorts([1])),
             (273, 4, nch, longs(offsets)), (277, 3, 1, shorts([nch])),
             (279, 4, nch, longs(counts)), (284, 3, 1, shorts([2]))]
        if m["lzw"]:
            e.append((317, 3, 1, shorts([2])))
        if i == 0:
            e.append((34412, 1, 512, longs([info_at])))
        dirs.append(e)
        if m["thumbs"]:
            dirs.append([(254, 4, 1, longs([1])), (256, 4, 1, longs([4])),
                         (257, 4, 1, longs([3])), (258, 3, 3, shorts([8, 8, 8])),
                         (259, 3, 1, shorts([1])), (262, 3, 1, shorts([2])),
                         (273, 4, 3, longs([thumb, thumb + 12, thumb + 24])),
                         (277, 3, 1, shorts([3])), (279, 4, 3, longs([12, 12, 12])),
                         (284, 3, 1, shorts([2]))])
    slots = []
    first = None
    for e in dirs:
        at, slot = b.ifd(e)
        first = at if first is None else first
        slots.append((at, slot))
    struct.pack_into("<I", b.buf, 4, first)
    for (_, slot), (nxt, _) in zip(slots, slots[1:]):
        struct.pack_into("<I", b.buf, slot, nxt)
    if m.get("loop"):
        struct.pack_into("<I", b.buf, slots[-1][1], first)
    return bytes(b.buf)


def check(m, path):
    with tifffile.TiffFile(path) as t:
        assert t.is_lsm, "tifffile does not see an LSM file"
        meta = t.lsm_metadata
        for key, want in (("DimensionX", m["w"]), ("DimensionY", m["h"]), ("DimensionZ", m["z"]),
                          ("DimensionChannels", m["channels"]), ("DimensionTime", m["t"]),
                          ("DataType", m["dtype"])):
            assert meta[key] == want, (key, meta[key], want)
        for key, want in zip(("VoxelSizeX", "VoxelSizeY", "VoxelSizeZ"), m["voxel"]):
            assert abs(meta[key] - want) < 1e-15, (key, meta[key])
        colours = meta["ChannelColors"]
        assert [tuple(c[:3]) for c in colours["Colors"]] == list(map(tuple, m["colours"]))
        assert colours["ColorNames"] == m["names"], colours["ColorNames"]
        if m["stamps"]:
            assert list(meta["TimeStamps"]) == m["stamps"], meta["TimeStamps"]
        if m["scan"]:
            text = repr(meta["ScanInformation"])
            for wave, name in m["scan"]:
                assert wave in text and name in text, text
        if m["lzw"] or m["h"] == 1 or m.get("loop") or m["bits"] == 32:
            return
        data = t.series[0].asarray()
        want = numpy.array([[[plane(m, c, z, tt) for c in range(m["channels"])]
                             for z in range(m["z"])] for tt in range(m["t"])])
        assert data.size == want.size, (data.shape, want.shape)
        assert numpy.array_equal(data.reshape(want.shape), want), "tifffile pixels differ"


def main():
    mode, path = sys.argv[1], sys.argv[2]
    m = dict(BASE)
    m.update(MODES[mode])
    with open(path, "wb") as f:
        f.write(build(m))
    check(m, path)
    print("ok")


main()
