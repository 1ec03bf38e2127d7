"""Independent view of a TIFF file for the engine's tests.

Usage: tiff_oracle.py FILE OUTDIR

Prints lines "pages N", "tag CODE VALUE..." (the first directory's tags as
tifffile reads them) and "rows 1" when rows were written, and writes OUTDIR/rows.bin: every row of the
first directory (sample plane after sample plane for separate planes), as
tifffile decodes an uncompressed `tiffcp -c none` copy, samples in the
machine's byte order. Packed samples (1, 4 or 12 bits) are written as the
copy's strip bytes. Without a decodable copy, rows.bin is not written.
"""
import os
import subprocess
import sys
import warnings

import numpy
import tifffile

warnings.simplefilter("ignore")
path, outdir = sys.argv[1], sys.argv[2]

CODES = [254, 256, 257, 258, 259, 262, 266, 273, 277, 278, 279, 284, 317, 339]
result = {"pages": 0, "tags": {}}
try:
    with tifffile.TiffFile(path) as tif:
        page = tif.pages[0]
        for code in CODES:
            tag = page.tags.get(code)
            if tag is None:
                continue
            value = tag.value
            if isinstance(value, (tuple, list, numpy.ndarray)):
                value = [int(v) for v in value]
            else:
                value = int(value)
            result["tags"][str(code)] = value
        try:
            result["pages"] = len(tif.pages)
        except Exception:  # noqa: BLE001 - a looping chain: count it by hand
            seen, offset = set(), page.offset
            while offset and offset not in seen:
                seen.add(offset)
                fh = tif.filehandle
                fh.seek(offset)
                count = int.from_bytes(fh.read(2), "little" if tif.byteorder == "<" else "big")
                fh.seek(offset + 2 + 12 * count)
                offset = int.from_bytes(fh.read(4), "little" if tif.byteorder == "<" else "big")
            result["pages"] = len(seen)
except Exception as exc:  # noqa: BLE001 - the file may be one tifffile refuses
    result["error"] = str(exc)

copy = os.path.join(outdir, "plain.tif")
made = subprocess.run(["tiffcp", "-c", "none", path + ",0", copy],
                      capture_output=True).returncode == 0
if made:
    try:
        with tifffile.TiffFile(copy) as tif:
            page = tif.pages[0]
            bits = page.bitspersample
            if bits in (8, 16, 32, 64):
                data = page.asarray()
                data = data.astype(data.dtype.newbyteorder("="))
                blob = data.tobytes()
            else:
                fh = tif.filehandle
                parts = []
                for off, n in zip(page.dataoffsets, page.databytecounts):
                    fh.seek(off)
                    parts.append(fh.read(n))
                blob = b"".join(parts)
        with open(os.path.join(outdir, "rows.bin"), "wb") as f:
            f.write(blob)
        result["rows"] = True
    except Exception as exc:  # noqa: BLE001
        result["rowsError"] = str(exc)
print("pages", result["pages"])
for code, value in result["tags"].items():
    values = value if isinstance(value, list) else [value]
    print("tag", code, *values)
if result.get("rows"):
    print("rows 1")
