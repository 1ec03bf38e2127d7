"""Independent reader of the Fenestra, Kontron, Micro Voxel and BioRad PIC
files the library writes, from the byte tables of the formats.

Usage: fixed_formats_reader.py KIND FILE

Prints one fact per line: "size N" (file bytes), header fields as
"NAME VALUE", the LUT as "lut HEX" (768 bytes: red, green, blue parts) where
the format has one, and every plane as "plane I HEX" with its rows from the
top of the image (Micro Voxel stores them bottom-up).
"""
import struct
import sys

kind, path = sys.argv[1], sys.argv[2]
with open(path, "rb") as f:
    raw = f.read()
print("size", len(raw))


def text(b):
    return b.split(b"\0", 1)[0].decode("latin-1") or "-"


def planes(data, count, plane_bytes):
    for i in range(count):
        print("plane", i, data[i * plane_bytes:(i + 1) * plane_bytes].hex())


if kind == "fen":
    magic, x1, x2, y1, y2 = struct.unpack_from("<hhhhh", raw, 0)
    xres, yres, gres = struct.unpack_from("<fff", raw, 10)
    code = raw[810]
    gamma, offset, dmax, dmin = struct.unpack_from("<ffff", raw, 856)
    (maptype,) = struct.unpack_from("<h", raw, 872)
    width, height = x2 - x1 + 1, y2 - y1 + 1
    for name, value in [("magic", magic), ("width", width), ("height", height), ("code", code),
                        ("xres", xres), ("yres", yres), ("gres", gres),
                        ("units", text(raw[22:27])), ("gunits", text(raw[27:32])),
                        ("name", text(raw[800:808])), ("byte811", raw[811]), ("gamma", gamma),
                        ("offset", offset), ("dmax", dmax), ("dmin", dmin),
                        ("maptype", maptype)]:
        print(name, value)
    blue, green, red = raw[32:288], raw[288:544], raw[544:800]
    print("lut", (red + green + blue).hex())
    bpp = {0: 1, 1: 1, 2: 2, 12: 2, 99: 3, 102: 4}[code]
    planes(raw[1024:], 1, width * height * bpp)
elif kind == "ktn":
    blocks, m1, m2, width, height, w10, frames = struct.unpack_from("<HHHHHHH", raw, 0)
    (w32,) = struct.unpack_from("<H", raw, 32)
    for name, value in [("blocks", blocks), ("magic1", hex(m1)), ("magic2", hex(m2)),
                        ("width", width), ("height", height), ("word10", hex(w10)),
                        ("frames", frames), ("word32", w32)]:
        print(name, value)
    count = frames if w10 == 0x1234 else 1
    planes(raw[blocks * 128:], count, width * height)
elif kind == "mvx":
    f80, f84, f88 = struct.unpack_from("<fff", raw, 80)
    magic, width, height, frames, w100, bits = struct.unpack_from("<hhhhhh", raw, 92)
    xres, yres, zres, interval = struct.unpack_from("<ffff", raw, 104)
    dmax, dmin = struct.unpack_from("<hh", raw, 128)
    (table,) = struct.unpack_from("<h", raw, 136)
    for name, value in [("f80", f80), ("f84", f84), ("f88", f88), ("magic", magic),
                        ("width", width), ("height", height), ("frames", frames),
                        ("word100", w100), ("bits", bits), ("xres", xres), ("yres", yres),
                        ("zres", zres), ("interval", interval), ("dmax", dmax), ("dmin", dmin),
                        ("table", table), ("axis", raw[176]), ("units", text(raw[177:256]))]:
        print(name, value)
    at = 256
    if table:
        print("lut", raw[256:1024].hex())
        at = 1024
    row = width * bits // 8
    for i in range(frames):
        frame = raw[at + i * row * height:at + (i + 1) * row * height]
        rows = [frame[r * row:(r + 1) * row] for r in range(height)]
        print("plane", i, b"".join(reversed(rows)).hex())
elif kind == "pic":
    nx, ny, npic, r1min, r1max, notes, byte_format = struct.unpack_from("<hhhhhih", raw, 0)
    merged, c1, file_id, r2min, r2max, c2 = struct.unpack_from("<hHHhhH", raw, 50)
    lens, mag = struct.unpack_from("<hf", raw, 64)
    (f70,) = struct.unpack_from("<f", raw, 70)
    for name, value in [("nx", nx), ("ny", ny), ("npic", npic), ("ramp1", f"{r1min},{r1max}"),
                        ("notes", notes), ("bytes", byte_format),
                        ("name", text(raw[18:50])), ("merged", merged), ("colour1", c1),
                        ("fileid", file_id), ("ramp2", f"{r2min},{r2max}"), ("colour2", c2),
                        ("lens", lens), ("mag", mag), ("f70", f70)]:
        print(name, value)
    planes(raw[76:], npic, nx * ny * (1 if byte_format else 2))
