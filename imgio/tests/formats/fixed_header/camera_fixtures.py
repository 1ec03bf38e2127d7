"""Fixture files of the small fixed-header formats, written with struct from
the byte tables of the formats (not from our C++), and beside each the
bytes a reader must leave in the image's planes.

usage: camera_fixtures.py SPEC_JSON OUT
  writes OUT (the file) and OUT.expect (the planes, one after another, in
  the store's layout: rows top to bottom, little-endian, colour as B, G, R).

SPEC keys: format (pmi, mif, vlg, raw, spe) and per format the sizes and
fields below; "cut" keeps only that many bytes of the file (the planes'
missing bytes are 0 in OUT.expect); "seed" varies the pixels.
"""
import json
import struct
import sys


LIMIT = None  # bytes the file keeps, when a recipe cuts it


def pixel_values(count, modulo, seed, capped=True):
    # A file cut short needs no more values than it keeps.
    if capped and LIMIT is not None:
        count = min(count, LIMIT)
    return [(i * 7919 + seed * 104729 + (i >> 3) * 13) % modulo for i in range(count)]


def pmi(recipe):
    w, h = recipe["width"], recipe["height"]
    header = bytearray(172)
    header[0:4] = recipe.get("magic", "PMIS").encode("latin-1")[:4].ljust(4, b"\0")
    struct.pack_into("<hhhhhh", header, 4, recipe.get("header_length", 172), 20,
                     recipe.get("x_origin", 0), recipe.get("y_origin", 0), w, h)
    name = recipe.get("name", "fixture.pmi").encode("latin-1")[:149]
    header[20:20 + len(name)] = name
    struct.pack_into("<h", header, 170, 1)
    if "fifth_byte" in recipe:
        header[4] = recipe["fifth_byte"]
    values = pixel_values(max(w, 0) * max(h, 0), 65536, recipe.get("seed", 1))
    pixels = struct.pack("<%dH" % len(values), *values)
    return bytes(header), pixels, pixels, 172, max(w, 0) * max(h, 0) * 2


def mif(recipe):
    w, h = recipe["width"], recipe["height"]
    header = bytearray(b"\xab\xcd" + struct.pack("<HH", w, h) + b"\x11\x22\x33\x44")
    values = pixel_values(w * h, 256, recipe.get("seed", 2))
    pixels = bytes(values)
    return bytes(header), pixels, pixels, 10, w * h


def vlg(recipe):
    w, h = recipe["width"], recipe["height"]
    header = bytearray(76)
    struct.pack_into("<iii", header, 0, recipe.get("magic", 26929), w, h)
    for i in range(12, 76):
        header[i] = (i * 5) & 0xFF
    values = pixel_values(max(w, 0) * max(h, 0), 256, recipe.get("seed", 3))
    pixels = bytes(values)
    return bytes(header), pixels, pixels, 76, max(w, 0) * max(h, 0)


def raw(recipe):
    w, h, bits = recipe["width"], recipe["height"], recipe["bits"]
    big = recipe.get("big_endian", False)
    stored = (bits + 7) // 8
    values = pixel_values(w * h, 1 << bits, recipe.get("seed", 4))
    header = bytes((i * 3 + 1) & 0xFF for i in range(recipe.get("header", 0)))
    tail = bytes((i * 11 + 5) & 0xFF for i in range(recipe.get("tail", 0)))
    order = "big" if big else "little"
    in_file = b"".join(v.to_bytes(stored, order) for v in values)
    # The planes hold little-endian words (colour as the file's three bytes
    # when they are not swapped).
    in_image = b"".join(v.to_bytes(stored, "little") for v in values)
    if recipe.get("expect_unswapped_big"):
        in_image = in_file
    return header, in_file + tail, in_image, len(header), w * h * stored


SPE_TYPES = {0: ("<f", 4), 1: ("<i", 4), 2: ("<H", 2), 3: ("<H", 2)}


def spe(recipe):
    w, h, frames, kind = recipe["width"], recipe["height"], recipe["frames"], recipe["type"]
    header = bytearray(4100)
    struct.pack_into("<H", header, 42, w)
    struct.pack_into("<h", header, 108, kind)
    struct.pack_into("<H", header, 656, h)
    struct.pack_into("<i", header, 1446, frames)
    for offset, key in ((602, "dim0"), (726, "grey"), (1458, "dim1")):
        text = recipe.get(key, "").encode("latin-1")
        header[offset:offset + len(text)] = text
    fmt, size = SPE_TYPES.get(kind, ("<H", 2))
    stored_frames = recipe.get("stored_frames", max(frames, 0))
    data = bytearray()
    planes = bytearray()
    seed = recipe.get("seed", 5)
    # The planes a reader gives: every declared frame of a small file (those
    # the file does not hold are zeros), only the stored ones of a huge one.
    planned = frames if 0 < frames <= 64 and w * h <= (1 << 22) else stored_frames
    for f in range(max(planned, stored_frames)):
        values = pixel_values(w * h, 60000, seed + f, capped=False)
        if fmt == "<f":
            values = [v / 8.0 - 1000.0 for v in values]
        rows = [struct.pack("<%d%s" % (w, fmt[1]), *values[r * w:(r + 1) * w]) for r in range(h)]
        if f < stored_frames:
            data += b"".join(rows)
        if f < planned:
            planes += b"".join(reversed(rows))
    return bytes(header), bytes(data), None, 4100, planes, w * h * size


def main():
    global LIMIT
    recipe = json.loads(sys.argv[1])
    out = sys.argv[2]
    LIMIT = recipe.get("cut")
    made = globals()[recipe["format"]](recipe)
    header, body, image = made[0], made[1], made[2]
    whole = header + body
    cut = recipe.get("cut")
    if cut is not None:
        whole = whole[:cut]
    if recipe["format"] == "spe":
        start, planes, frame_bytes = made[3], made[4], made[5]
        h = recipe["height"]
        row = frame_bytes // h if h else 0
        kept = max(len(whole) - start, 0)
        expect = bytearray()
        for f in range(len(planes) // frame_bytes if frame_bytes else 0):
            for r in range(h):
                # Plane row r comes from file row h - 1 - r of frame f.
                at = f * frame_bytes + (h - 1 - r) * row
                chunk = bytearray(planes[f * frame_bytes + r * row:f * frame_bytes + (r + 1) * row])
                for i in range(row):
                    if at + i >= kept:
                        chunk[i] = 0
                expect += chunk
        image = bytes(expect)
    else:
        start, plane = made[3], made[4]
        kept = max(len(whole) - start, 0)
        image = image[:kept] + bytes(max(plane - min(kept, len(image)), 0)) \
            if plane <= (1 << 26) else b""
    with open(out, "wb") as f:
        f.write(whole)
    with open(out + ".expect", "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
