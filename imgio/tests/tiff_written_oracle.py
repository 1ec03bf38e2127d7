"""Independent reader of the files the library writes.

Usage: tiff_written_oracle.py FILE OUTDIR

tifffile reads every page; each page's pixels go to OUTDIR/page_<i>.bin as
tifffile returns them (samples in machine order, RGB as R,G,B). The private
tags are decoded from the layout of the file format, not from the library:
MMHeader (1454-byte form), MMStamp (8 doubles), MMExtra (uint32 n, n records
of 88 bytes). Prints one line per fact: "page I subfile N", "header ...",
"dim D NAME SIZE ORIGIN RES UNITS", "stamp I v0..v7", "extra I TYPE MIN MAX
HMIN HMAX NAME", "comment TEXT", "user HEX".
"""
import os
import struct
import sys
import warnings

import tifffile

warnings.simplefilter("ignore")
path, outdir = sys.argv[1], sys.argv[2]


def raw_bytes(tif, tag):
    """The tag's bytes as the format stores the private tags: always out of
    line, at the offset in the entry's value field (tifffile would take a
    short value from the field itself, and decodes some tags of this number
    range as another vendor's)."""
    fh = tif.filehandle
    fh.seek(tag.offset + 8)
    offset = struct.unpack("<I", fh.read(4))[0]
    fh.seek(offset)
    return fh.read(tag.count)


def text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1").replace(" ", "_") or "-"


with tifffile.TiffFile(path) as tif:
    for i, page in enumerate(tif.pages):
        data = page.asarray()
        data = data.astype(data.dtype.newbyteorder("="))
        with open(os.path.join(outdir, "page_%d.bin" % i), "wb") as f:
            f.write(data.tobytes())
        tags = page.tags
        print("page", i, "subfile", int(tags[254].value) if 254 in tags else 0)
        if 34362 in tags:
            raw = raw_bytes(tif, tags[34362])
            print("stamp", i, *("%r" % v for v in struct.unpack("<8d", raw[:64])))
        if i > 0:
            continue
        if 34361 in tags:
            raw = raw_bytes(tif, tags[34361])
            print("header length", len(raw), "flag", struct.unpack_from("<h", raw, 0)[0])
            print("header name", text(raw[3:259]), "type", raw[283])
            for d in range(10):
                rec = raw[284 + 100 * d: 384 + 100 * d]
                size, origin, res = struct.unpack_from("<Idd", rec, 16)
                print("dim", d, text(rec[:16]), size, "%r" % origin, "%r" % res, text(rec[36:100]))
            maptype = struct.unpack_from("<h", raw, 1288)[0]
            mn, mx, vmin, vmax = struct.unpack_from("<4d", raw, 1290)
            gamma, offset = struct.unpack_from("<2d", raw, 1326)
            print("header map", maptype, "%r" % mn, "%r" % mx, "%r" % vmin, "%r" % vmax,
                  "%r" % gamma, "%r" % offset)
            grey = raw[1342:1442]
            print("grey", text(grey[:16]), "%r" % struct.unpack_from("<d", grey, 20)[0])
        if 34363 in tags:
            raw = raw_bytes(tif, tags[34363])
            n = struct.unpack_from("<I", raw, 0)[0]
            for k in range(n):
                rec = raw[4 + 88 * k: 92 + 88 * k]
                mtype = struct.unpack_from("<h", rec, 0)[0]
                vals = struct.unpack_from("<4d", rec, 4)
                print("extra", k, mtype, *("%r" % v for v in vals), text(rec[56:88]))
        if 270 in tags:
            print("comment", text(tags[270].value.encode("latin-1")))
        if 34386 in tags:
            print("user", raw_bytes(tif, tags[34386]).hex())
