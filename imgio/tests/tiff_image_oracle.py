"""Independent view of what a TIFF file becomes as an image of the store.

Usage: tiff_image_oracle.py FILE OUTDIR

libtiff (tiffcp -c none) makes an uncompressed copy of the first directory;
tifffile and numpy read it. Writes OUTDIR/leaf.bin, the plane in the
store's leaf layout (1 and 4-bit samples one byte each, 8/16/32-bit samples
as they are in machine order, RGB as B,G,R and RGBA as B,G,R,0), and
OUTDIR/lut.bin, the first n LUT entries as B,G,R,0 by the rules of the
reader: ColorMap >> 8, BlackIsZero i*256//n, WhiteIsZero (n-i)*256//n with
entry 0 white. Prints "n N".
"""
import os
import subprocess
import sys
import warnings

import numpy
import tifffile

warnings.simplefilter("ignore")
path, outdir = sys.argv[1], sys.argv[2]
copy = os.path.join(outdir, "oracle_plain.tif")
subprocess.run(["tiffcp", "-c", "none", path + ",0", copy], check=True, capture_output=True)
with tifffile.TiffFile(copy) as tif:
    page = tif.pages[0]
    bits = page.bitspersample
    spp = page.samplesperpixel
    width, height = page.imagewidth, page.imagelength
    tags = page.tags
    photometric = int(tags[262].value) if 262 in tags else 1
    colormap = tags[320].value if 320 in tags else None
    if bits in (1, 4):
        fh = tif.filehandle
        raw = b""
        for off, n in zip(page.dataoffsets, page.databytecounts):
            fh.seek(off)
            raw += fh.read(n)
        rowbytes = (width * bits + 7) // 8
        rows = numpy.frombuffer(raw, numpy.uint8)[: rowbytes * height].reshape(height, rowbytes)
        if bits == 1:
            plane = numpy.unpackbits(rows, axis=1)[:, :width]
        else:
            plane = numpy.stack([rows >> 4, rows & 15], axis=2).reshape(height, -1)[:, :width]
        leaf = plane.astype(numpy.uint8).tobytes()
    else:
        data = page.asarray()
        data = data.astype(data.dtype.newbyteorder("="))
        if spp >= 3 and photometric == 2:
            bgr = data[..., 2::-1]
            if spp == 4:
                bgr = numpy.concatenate([bgr, numpy.zeros_like(data[..., :1])], axis=2)
            leaf = numpy.ascontiguousarray(bgr).tobytes()
        else:
            leaf = data.tobytes()
with open(os.path.join(outdir, "leaf.bin"), "wb") as f:
    f.write(leaf)

n = 2 ** bits if bits < 9 else 256
lut = []
if colormap is not None:
    cmap = numpy.asarray(colormap).reshape(3, -1)
    for i in range(min(n, cmap.shape[1])):
        lut.append((cmap[2][i] >> 8, cmap[1][i] >> 8, cmap[0][i] >> 8))
elif photometric == 1:
    lut = [(i * 256 // n,) * 3 for i in range(n)]
elif photometric == 0:
    lut = [(255, 255, 255)] + [((n - i) * 256 // n,) * 3 for i in range(1, n)]
with open(os.path.join(outdir, "lut.bin"), "wb") as f:
    for b, g, r in lut:
        f.write(bytes([int(b), int(g), int(r), 0]))
print("n", len(lut))
