"""Reader and writer of the vqffileio container, written from README.md.

read FILE   prints the file's sources, properties and frames, one item a
            line; exits 1 with a reason when the file breaks the layout.
write FILE  writes a fixed file of two present sources, one absent source
            and two properties.
"""
import struct
import sys

MAGIC = b"TVQF\r\n\x1a\n"
SOURCE_CODES = range(0x40000000, 0x40000005)


def fail(reason):
    print(reason, file=sys.stderr)
    sys.exit(1)


def read(path):
    data = open(path, "rb").read()
    if len(data) < 24 or data[:8] != MAGIC:
        fail("no container")
    version, nsources, nprops, _ = struct.unpack_from("<4I", data, 8)
    if version != 1 or nsources > 5 or nprops > 256:
        fail("bad header")
    at = 24
    sources = []
    for _ in range(nsources):
        if at + 56 > len(data):
            fail("source table cut short")
        fields = struct.unpack_from("<12IQ", data, at)
        at += 56
        code, present, frames = fields[0], fields[1], fields[2]
        if code not in SOURCE_CODES or present not in (0, 1):
            fail("bad source record")
        if code in [s[0] for s in sources]:
            fail("source named twice")
        framesize, offset = fields[10], fields[12]
        if present and offset + frames * framesize * 4 > len(data):
            fail("frames past the end")
        sources.append(fields)
    props = []
    for _ in range(nprops):
        if at + 16 > len(data):
            fail("property cut short")
        source, ptype, nlen, vlen = struct.unpack_from("<4I", data, at)
        at += 16
        if source not in SOURCE_CODES or not 1 <= nlen <= 255 or vlen > 1024:
            fail("bad property")
        if at + nlen + vlen > len(data):
            fail("property cut short")
        name = data[at:at + nlen].decode("latin-1")
        value = data[at + nlen:at + nlen + vlen].decode("latin-1")
        at += nlen + vlen
        props.append((source, ptype, name, value))
    for f in sources:
        print("source", *f[:11])
    for source, ptype, name, value in props:
        print("property", source, ptype, name, value, sep="\t")
    for f in sources:
        code, present, frames, framesize, offset = f[0], f[1], f[2], f[10], f[12]
        if not present:
            continue
        for j in range(frames):
            start = offset + j * framesize * 4
            values = struct.unpack_from("<%df" % framesize, data, start)
            print("frame", code, j, *[repr(v) for v in values])


def write(path):
    # (code, present, frames, subimages, rect, binning, framesize, pixels)
    signal = [f * 100.0 + i * 0.5 for f in range(3) for i in range(12)]
    background = [-1.5 * (f + 1) * (i + 1) for f in range(2) for i in range(4)]
    sources = [
        (0x40000000, 1, 3, 1, (0, 0, 3, 2), (1, 1), 12, signal),
        (0x40000001, 0, 0, 0, (0, 0, 0, 0), (0, 0), 0, []),
        (0x40000002, 1, 2, 2, (0, 0, 3, 3), (2, 2), 4, background),
    ]
    props = [
        (0x40000000, 0x40000007, b"TarvineCycleTime", b"0.25"),
        (0x40000002, 0x40000005, b"Exposure", b"long"),
    ]
    head = MAGIC + struct.pack("<4I", 1, len(sources), len(props), 0)
    prop_bytes = b"".join(struct.pack("<4I", s, t, len(n), len(v)) + n + v
                          for s, t, n, v in props)
    offset = len(head) + 56 * len(sources) + len(prop_bytes)
    table = b""
    frames = b""
    for code, present, nframes, subs, rect, binning, size, pixels in sources:
        table += struct.pack("<12IQ", code, present, nframes, subs, *rect, *binning, size, 0,
                             offset if pixels else 0)
        frames += struct.pack("<%df" % len(pixels), *pixels)
        offset += 4 * len(pixels)
    open(path, "wb").write(head + table + prop_bytes + frames)


if __name__ == "__main__":
    {"read": read, "write": write}[sys.argv[1]](sys.argv[2])
