"""Independent judges of the bitmap, Targa and GB200 tests.

Commands (results as raw bytes or JSON on standard output or in files):
  rgb FILE OUT [grey|five]   PIL's decode of FILE as RGB rows, top row first;
                             grey: the grey channel of an LA image in all
                             three; five: each component's top five bits.
  tga-partial FILE OUT       a colour-mapped run-length Targa file decoded
                             as far as its data goes (PIL refuses it).
  bmp-check FILE MODEL       a written bitmap read by PIL and by bmptopnm
                             equal to MODEL, its size field the file's
                             length and its offset 54 or 1078. MODEL (JSON):
                             width, height, bits, and either rgb (hex, rows
                             top first) or the grey plane's values, mask,
                             display map (hex) and LUT (hex of R, G, B),
                             modelled as LUT[map[min(value & mask, last)]].
  gb200-make FILE SPEC       a GB200 file (and its companion) from SPEC.
  gb200-read FILE            the image the tables describe, as JSON.
"""
import json
import struct
import subprocess
import sys

import numpy as np


def cmd_rgb(path, out, how=""):
    from PIL import Image

    im = Image.open(path)
    im.load()
    if how == "grey":
        a = np.asarray(im.convert("LA"))[:, :, 0]
        a = np.stack([a, a, a], axis=2)
    else:
        a = np.asarray(im.convert("RGB"))
    if how == "five":
        a = a & 0xF8
    open(out, "wb").write(np.ascontiguousarray(a, dtype=np.uint8).tobytes())


def cmd_tga_partial(path, out):
    b = open(path, "rb").read()
    id_len, map_type, kind = b[0], b[1], b[2]
    first, length, entry_bits = struct.unpack_from("<HHB", b, 3)
    w, h, depth, desc = struct.unpack_from("<HHBB", b, 12)
    assert kind == 9 and map_type == 1 and depth == 8 and entry_bits == 24
    pos = 18 + id_len
    pal = {}
    for i in range(length):
        bl, g, r = b[pos : pos + 3]
        pal[first + i] = (r, g, bl)
        pos += 3
    pixels = []
    while len(pixels) < w * h and pos < len(b):
        head = b[pos]
        pos += 1
        n = (head & 0x7F) + 1
        if head & 0x80:
            if pos >= len(b):
                break
            pixels += [b[pos]] * n
            pos += 1
        else:
            chunk = b[pos : pos + n]
            pixels += list(chunk)
            pos += len(chunk)
    pixels = pixels[: w * h]
    img = np.zeros((h, w, 3), np.uint8)
    for i, v in enumerate(pixels):
        row = i // w
        y = row if desc & 0x20 else h - 1 - row
        img[y, i % w] = pal.get(v, (0, 0, 0))
    open(out, "wb").write(img.tobytes())


def cmd_bmp_check(path, model_path):
    from PIL import Image

    model = json.load(open(model_path))
    w, h = model["width"], model["height"]
    if "rgb" in model:
        want = np.frombuffer(bytes.fromhex(model["rgb"]), np.uint8).reshape(h, w, 3)
    else:
        table = np.frombuffer(bytes.fromhex(model["map"]), np.uint8)
        lut = np.frombuffer(bytes.fromhex(model["lut"]), np.uint8).reshape(256, 3)
        values = np.array(model["values"], np.int64) & model["mask"]
        want = lut[table[np.minimum(values, len(table) - 1)]].reshape(h, w, 3)
    raw = open(path, "rb").read()
    size_field, offset = struct.unpack_from("<I", raw, 2)[0], struct.unpack_from("<I", raw, 10)[0]
    bits = struct.unpack_from("<H", raw, 28)[0]
    problems = []
    if raw[:2] != b"BM":
        problems.append("no BM")
    if size_field != len(raw):
        problems.append("size field %d, file %d" % (size_field, len(raw)))
    if offset != (1078 if bits == 8 else 54) or bits != model["bits"]:
        problems.append("offset %d bits %d" % (offset, bits))
    pil = np.asarray(Image.open(path).convert("RGB"))
    if pil.shape != want.shape or (pil != want).any():
        problems.append("PIL differs")
    pnm = subprocess.run(["bmptopnm", path], capture_output=True, check=True).stdout
    from io import BytesIO

    net = np.asarray(Image.open(BytesIO(pnm)).convert("RGB"))
    if net.shape != want.shape or (net != want).any():
        problems.append("bmptopnm differs")
    print("\n".join(problems) if problems else "ok")


KIND_PLANES_WORD = {1: 54, 3: 54, 5: 26}


def cmd_gb200_make(path, recipe_json):
    s = json.loads(recipe_json)
    head = bytearray(256)
    struct.pack_into("<h", head, 0, s["kind"])
    struct.pack_into("<hhhh", head, 2, s["row0"], s["row0"] + s["h"] - 1, s["col0"], s["col0"] + s["w"] - 1)
    struct.pack_into("<h", head, 20, s.get("t4", 0))
    struct.pack_into("<hh", head, 24, s.get("t5", 0), s["planes"] if s["kind"] == 5 else 0)
    struct.pack_into("<hhh", head, 28, *s["flags"])
    struct.pack_into("<h", head, 54, s["planes"] if s["kind"] in (1, 3) else 0)
    struct.pack_into("<fff", head, 58, *s["res"])
    planes = s["planes"] if s["kind"] in KIND_PLANES_WORD else 1
    channels = sum(1 for f in s["flags"] if f)
    rng = np.random.default_rng(s.get("seed", 1))
    data = rng.integers(0, 256, planes * channels * s["w"] * s["h"], dtype=np.uint8).tobytes()
    cut = s.get("cut", 0)
    open(path, "wb").write(bytes(head) + data[: len(data) - cut])
    if "companion" in s:
        c = s["companion"]
        rec = bytearray(110)
        text = c["text"].encode()
        rec[60 : 60 + len(text)] = text
        struct.pack_into("<hhhhhh", rec, 92, *c["words"])
        open(s["companion_path"], "wb").write(bytes(rec))


KINDS = {
    0: (["x", "y", "Channel"], ["um", "um", ""], ("f58", "f62")),
    1: (["x", "y", "z", "Channel"], ["um", "um", "um", ""], ("f58", "f62", "f66")),
    2: (["x", "z", "Channel"], ["um", "um", ""], ("f58", "f66")),
    3: (["x", "z", "y", "Channel"], ["um", "um", "um", ""], ("f58", "f66", "f62")),
    4: (["x", "t", "Channel"], ["um", "sec", ""], ("f58", "w20")),
    5: (["x", "y", "t", "Channel"], ["um", "um", "sec", ""], ("f58", "f62", "w24")),
}


def cmd_gb200_read(path):
    b = open(path, "rb").read()
    kind = struct.unpack_from("<h", b, 0)[0]
    r0, r1, c0, c1 = struct.unpack_from("<hhhh", b, 2)
    w, h = c1 - c0 + 1, r1 - r0 + 1
    channels = sum(1 for f in struct.unpack_from("<hhh", b, 28) if f)
    planes = struct.unpack_from("<h", b, KIND_PLANES_WORD[kind])[0] if kind in KIND_PLANES_WORD else 1
    names, units, res = KINDS[kind]

    def value(key):
        at = int(key[1:])
        return struct.unpack_from("<f" if key[0] == "f" else "<h", b, at)[0]

    leaves = []
    pos = 256
    for p in range(planes):
        for c in range(channels):
            plane = np.frombuffer(b[pos : pos + w * h], np.uint8).reshape(h, w)[::-1]
            leaves.append({"plane": p, "channel": c, "hex": plane.tobytes().hex()})
            pos += w * h
    sizes = [w, h, planes, channels] if kind in KIND_PLANES_WORD else [w, h, channels]
    print(json.dumps({"sizes": sizes, "names": names, "units": units,
                      "res": [float(value(k)) for k in res], "leaves": leaves}))


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    {"rgb": cmd_rgb, "tga-partial": cmd_tga_partial, "bmp-check": cmd_bmp_check,
     "gb200-make": cmd_gb200_make, "gb200-read": cmd_gb200_read}[cmd](*args)
