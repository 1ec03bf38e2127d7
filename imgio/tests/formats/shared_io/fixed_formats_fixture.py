"""Fixture files of the fixed-header formats, written from the byte tables
of the formats (not from the library's code).

Usage: fixed_formats_fixture.py KIND OUT [key=value ...]

KIND is fen, ktn, mvx or pic. Pixel data is the pattern byte
(i * 37 + 11 + seed) & 0xFF for the i-th byte of the data; cut=N cuts the
finished file to N bytes. Keys and defaults per kind are in the functions
below.
"""
import struct
import sys


# Files cut short are never made longer than the cut: declared sizes may be
# far beyond what a test wants on disk.
CUT = None


def pattern(n, seed=0):
    if CUT is not None:
        n = min(n, CUT)
    return bytes((i * 37 + 11 + seed) & 0xFF for i in range(n))


def s16(v):
    """A 16-bit word as the signed value struct packs ("h")."""
    return ((v + 0x8000) & 0xFFFF) - 0x8000


def args(argv):
    out = {}
    for a in argv:
        k, v = a.split("=", 1)
        out[k] = v
    return out


def num(a, key, default):
    v = a.get(key)
    if v is None:
        return default
    return float(v) if "." in v or "e" in v else int(v, 0)


def fen(a):
    """Fenestra: 1024-byte header, then plain or run-length coded rows."""
    h = bytearray(1024)
    code = num(a, "code", 1)
    struct.pack_into("<hhhhh", h, 0, num(a, "magic", 1955), num(a, "x1", 0), num(a, "x2", 7),
                     num(a, "y1", 0), num(a, "y2", 4))
    struct.pack_into("<fff", h, 10, num(a, "xres", 0.5), num(a, "yres", 0.25), num(a, "gres", 2.0))
    h[22:27] = a.get("units", "mm").encode()[:4].ljust(5, b"\0")
    h[27:32] = a.get("gunits", "OD").encode()[:4].ljust(5, b"\0")
    for i in range(256):
        h[32 + i] = (255 - i) & 0xFF        # blue
        h[288 + i] = (i * 3) & 0xFF         # green
        h[544 + i] = i                      # red
    h[800:808] = a.get("name", "fixture.img").encode()[:8].ljust(8, b"\0")
    h[810] = code
    struct.pack_into("<ff", h, 856, num(a, "gamma", 1.5), num(a, "offset", -3.0))
    width = num(a, "x2", 7) - num(a, "x1", 0) + 1
    height = num(a, "y2", 4) - num(a, "y1", 0) + 1
    body = a.get("body", "plain")
    if body == "plain":
        bpp = {0: 1, 1: 1, 2: 2, 12: 2, 99: 3, 102: 4}.get(code, 1)
        data = pattern(width * height * bpp)
    elif body == "example":
        # Every row: first column 3, last 6, packets 0x81 a b and 0x01 c.
        data = b""
        for r in range(height):
            a_, b_, c_ = 10 + r, 20 + r, 30 + r
            data += struct.pack("<HHH", r, 3, 6) + bytes([0x81, a_, b_, 0x01, c_])
    else:
        data = bytes.fromhex(body)
    return bytes(h) + data


def ktn(a):
    """Kontron: header of whole 128-byte blocks, then 8-bit frames."""
    blocks = num(a, "blocks", 1)
    h = bytearray(max(blocks, 1) * 128)
    width, height = num(a, "width", 6), num(a, "height", 4)
    valid = num(a, "valid", 0)
    struct.pack_into("<HHHHHHH", h, 0, blocks, 0x1247, num(a, "magic2", 0xB06D), width, height,
                     0x1234 if valid else num(a, "word10", 0), num(a, "frames", 1))
    stored = num(a, "stored", num(a, "frames", 1) if valid else 1)
    return bytes(h) + pattern(width * height * stored)


def mvx(a):
    """Micro Voxel: 256-byte header, optional colour table, frames with
    their rows stored bottom-up (the data is the pattern as stored)."""
    h = bytearray(256)
    width, height, frames = num(a, "width", 5), num(a, "height", 3), num(a, "frames", 2)
    bits = num(a, "bits", 8)
    struct.pack_into("<fff", h, 80, 1.0, 1.0, 1.0)
    struct.pack_into("<hhhhhh", h, 92, num(a, "magic", 30000), s16(width), s16(height),
                     s16(frames), 1, bits)
    struct.pack_into("<ffff", h, 104, num(a, "xres", 0.5), num(a, "yres", 0.75),
                     num(a, "zres", 2.0), num(a, "interval", 0.5))
    struct.pack_into("<hh", h, 128, num(a, "dmax", 200), num(a, "dmin", 10))
    table = num(a, "table", 0)
    struct.pack_into("<h", h, 136, table)
    h[176] = num(a, "axis", 0)
    units = a.get("units", "um").encode()
    h[177:177 + len(units) + 1] = units + b"\0"
    colours = b""
    if table:
        colours = bytes(i for i in range(256)) + bytes((255 - i) for i in range(256)) + \
            bytes((i * 7) & 0xFF for i in range(256))
    stored = num(a, "stored", frames)
    return bytes(h) + colours + pattern(max(width, 0) * max(height, 0) * (bits // 8) *
                                        max(stored, 0))


def pic(a):
    """BioRad PIC: 76-byte header, planes, then 96-byte notes."""
    nx, ny, npic = num(a, "nx", 6), num(a, "ny", 4), num(a, "npic", 3)
    byte_format = num(a, "bytes", 1)
    h = bytearray(76)
    notes = [n.split("|") for n in a.get("notes", "").split(";") if n]
    struct.pack_into("<hhhhhih", h, 0, s16(nx), s16(ny), s16(npic), 0, 255,
                     num(a, "notesflag", 1 if notes else 0), byte_format)
    struct.pack_into("<H", h, 54, num(a, "fileid", 12345))
    struct.pack_into("<hf", h, 64, num(a, "lens", 40), num(a, "mag", 0.0825))
    size = (nx & 0xFFFF) * (ny & 0xFFFF) * (npic & 0xFFFF) * (1 if byte_format else 2)
    data = pattern(size)
    tail = b""
    for k, (ntype, text) in enumerate(notes):
        last = k == len(notes) - 1
        nxt = num(a, "lastnext", 0) if last else 1
        tail += struct.pack("<hihhhhh", 1, nxt, k, 0, int(ntype), 0, 0) + \
            text.encode()[:80].ljust(80, b"\0")
    return bytes(h) + data + tail


kind, out = sys.argv[1], sys.argv[2]
a = args(sys.argv[3:])
if "cut" in a:
    CUT = int(a["cut"])
data = {"fen": fen, "ktn": ktn, "mvx": mvx, "pic": pic}[kind](a)
if "cut" in a:
    data = data[:int(a["cut"])]
with open(out, "wb") as f:
    f.write(data)
