# The numpy model of stackxform's ND operations, written from their
# definition: an explicit per-plane float32 loop, running windows moved by
# subtracting the leaving plane and then adding the entering one, stores
# by np.trunc and low bits, fields by slicing. It reads the sources and the
# results the test wrote into a folder and compares every result bit for
# bit (a NaN matches a NaN), its sizes, type and plane stamps.
#
# Brightest and darkest keep the extreme from the class's start value with
# strict comparisons (floats: np.where(~(res >= p), p, res) and
# np.where(res > p, p, res)); their encodings record float32(stamp position
# x resolution + origin) of the plane that last replaced, 0 where none did.
#
# sources.txt: name type width height s2 .. s9 [res2 org2 .. res9 org9]
#              (src_<name>.bin, src_<name>_stamps.bin)
# cases.txt:   id op mode suffix dim range source type width height s2 .. s9
#              (res_<id>.bin, res_<id>_stamps.bin; a colour source's
#              encodings also res_<id>g and res_<id>r, its green and red)
import sys
import numpy as np

folder = sys.argv[1]
F32, F64 = np.float32, np.float64
BINARY, GREY8, GREY12, GREY16, COLOUR, FLOAT = 2, 3, 4, 5, 8, 9  # ImageType numbers
DTYPES = {BINARY: np.uint8, GREY8: np.uint8, GREY12: np.uint16, GREY16: np.uint16,
          COLOUR: np.uint8, FLOAT: np.float32}
RANGES = {BINARY: (0.0, 1.0), GREY8: (0.0, 255.0), GREY12: (0.0, 4095.0),
          GREY16: (0.0, 4294967295.0), COLOUR: (0.0, 255.0),
          FLOAT: (-1e-10 * float(np.finfo(F32).max), 1e-10 * float(np.finfo(F32).max))}
WEIGHTS = [F64(F32(w)) for w in (0.299, 0.587, 0.114)]  # red, green, blue


def load(prefix, itype, w, h, sizes):
    # Axes: dimension 9 .. dimension 2, rows, columns (, blue green red).
    shape = tuple(reversed(sizes)) + (h, w) + ((3,) if itype == COLOUR else ())
    a = np.fromfile(f'{folder}/{prefix}.bin', dtype=DTYPES[itype]).reshape(shape)
    stamps = np.fromfile(f'{folder}/{prefix}_stamps.bin', dtype=F64).reshape(
        tuple(reversed(sizes)) + (8,))
    return a, stamps


def low_bits(v, dtype):
    # Truncated toward zero to a 64-bit integer, the pixel's low bits kept.
    v = np.where(np.isnan(v), 0.0, np.clip(v, -2.0 ** 63, 2.0 ** 63 - 1024))
    return np.trunc(v).astype(np.int64).astype(dtype)


def clamp_byte(v):
    v = v.astype(F64)
    return np.where(~(v >= 0), 0, np.where(v > 255, 255, np.trunc(np.nan_to_num(v)))).astype(np.uint8)


def store_sum(buf, itype, average, R):
    if not average:
        return clamp_byte(buf) if itype == COLOUR else buf.astype(F32)
    v = buf.astype(F64) / R
    if itype == COLOUR:
        return clamp_byte(v)
    if itype == FLOAT:
        return v.astype(F32)
    return low_bits(v, DTYPES[itype])


def store_difference(buf, itype, mode):
    lo, hi = RANGES[itype]
    v = buf.astype(F64)
    if mode == 'signed':
        if itype == COLOUR:
            return (v[..., 2] * WEIGHTS[0] + v[..., 1] * WEIGHTS[1] + v[..., 0] * WEIGHTS[2]).astype(F32)
        return buf.astype(F32)
    if mode == 'modulus':
        v = np.abs(v)
    elif itype == FLOAT:
        v = np.where(~(v >= lo), lo, np.where(v > hi, hi, v))
    elif itype != COLOUR:
        v = np.where(v < lo, lo, np.where(v > hi, hi, v))
    if itype == COLOUR:
        return clamp_byte(v)
    if itype == FLOAT:
        return v.astype(F32)
    return low_bits(v, DTYPES[itype])


def model(op, running, suffix, R, a, itype):
    # a: the dimension of interest first. Returns the result planes along
    # it, their source planes (for the stamps) and the Range left.
    S = a.shape[0]
    cells = lambda i: a[i].astype(F32)
    if op in ('sum', 'average'):
        if (R % 2 ** 32) >= S:
            R = S
        out, first = [], []
        if not running:
            for k in range(S // R):
                buf = np.zeros(a.shape[1:], F32)
                for i in range(k * R, (k + 1) * R):
                    buf = buf + cells(i)
                out.append(store_sum(buf, itype, op == 'average', R))
                first.append(k * R)
        else:
            buf = np.zeros(a.shape[1:], F32)
            for i in range(R):
                buf = buf + cells(i)
            out.append(store_sum(buf, itype, op == 'average', R))
            first.append(0)
            for u in range(R, S):
                buf = buf - cells(u - R)
                buf = buf + cells(u)
                out.append(store_sum(buf, itype, op == 'average', R))
                first.append(u - R + 1)
        return out, first, R
    if op == 'differentiate':
        mode = (suffix or 'modulus').lower()
        sign = F32(1.0) if mode.endswith('.inv') else F32(-1.0)
        mode = mode.split('.')[0]
        clamped = (R % 2 ** 32) >= S
        if clamped:
            R = S - 1
        pairs = [(0, R)] if clamped else (
            [(a2 - R, a2) for a2 in range(R, S)] if running else
            [(j * R, (j + 1) * R) for j in range((S - 1) // R)])
        out, first = [], []
        for p, q in pairs:
            buf = -cells(p)
            buf = (cells(q) + buf) * sign
            out.append(store_difference(buf, itype, mode))
            first.append(p)
        return out, first, R
    raise ValueError(op)


def extremes(op, running, R, a, itype, positions, res, org):
    # positions: the stamp positions along the dimension, plane first,
    # then the other leaf dimensions.
    S = a.shape[0]
    if (R % 2 ** 32) >= S:
        R = S
    bright = op.startswith('brightest')
    lo, hi = RANGES[itype]
    limit = lo if bright else hi
    start = F32(limit) if itype == FLOAT else low_bits(np.array(limit), DTYPES[itype])
    firsts = list(range(S - R + 1)) if running else [k * R for k in range(S // R)]
    extra = a.ndim - positions.ndim
    out = []
    for first in firsts:
        kept = np.full(a.shape[1:], start, dtype=a.dtype)
        where = np.zeros(a.shape[1:], F32)
        for i in range(first, first + R):
            p = a[i]
            replace = ~(kept >= p) if bright else kept > p
            v = (positions[i].astype(F64) * res + org).astype(F32)
            where = np.where(replace, v.reshape(v.shape + (1,) * extra), where)
            kept = np.where(replace, p, kept)
        out.append(where if op.endswith('encoding') else kept)
    return out, firsts, R


def main():
    sources = {}
    for line in open(f'{folder}/sources.txt'):
        f = line.split()
        itype, w, h, sizes = int(f[1]), int(f[2]), int(f[3]), [int(x) for x in f[4:12]]
        calibration = [float(x) for x in f[12:28]] or [1.0, 0.0] * 8
        sources[f[0]] = (itype, w, h, sizes) + load('src_' + f[0], itype, w, h, sizes) + (calibration,)
    cases = mismatches = 0
    for line in open(f'{folder}/cases.txt'):
        f = line.split()
        cid, op, mode, suffix, dim, R, src = f[0], f[1].lower(), f[2].lower(), f[3], int(f[4]), int(f[5]), f[6]
        suffix = None if suffix == '-' else suffix
        rtype, rw, rh, rsizes = int(f[7]), int(f[8]), int(f[9]), [int(x) for x in f[10:18]]
        itype, w, h, sizes, a, stamps, calibration = sources[src]
        cases += 1
        axis = 9 - dim
        moved = np.moveaxis(a, axis, 0)
        moved_stamps = np.moveaxis(stamps, axis, 0)
        if op == 'deinterlace':
            # Rows are the axis after the leaf dimensions.
            rows = moved.shape[0 + 8]
            even = moved[(slice(None),) * 8 + (slice(0, 2 * (rows // 2), 2),)]
            odd = moved[(slice(None),) * 8 + (slice(1, 2 * (rows // 2), 2),)]
            exp = np.stack([even, odd], axis=1).reshape((-1,) + even.shape[1:])
            exp_stamps = np.repeat(moved_stamps, 2, axis=0).copy()
            exp_stamps[1::2, ..., dim - 2] += 20.0
            exp_type = itype
        elif op in ('brightest', 'darkest', 'brightestencoding', 'darkestencoding'):
            res, org = calibration[2 * (dim - 2)], calibration[2 * (dim - 2) + 1]
            out, first, _ = extremes(op, mode == 'running', R, moved, itype,
                                     moved_stamps[..., dim - 2], res, org)
            exp = np.stack(out)
            exp_stamps = moved_stamps[first]
            exp_type = FLOAT if op.endswith('encoding') else itype
        else:
            out, first, _ = model(op, mode == 'running', suffix, R, moved, itype)
            exp = np.stack(out)
            exp_stamps = moved_stamps[first]
            signed = op == 'differentiate' and (suffix or '').lower().startswith('signed')
            exp_type = FLOAT if (op == 'sum' and itype != COLOUR) or signed else itype
        exp = np.moveaxis(exp, 0, axis)
        exp_stamps = np.moveaxis(exp_stamps, 0, axis)
        exp_sizes = list(reversed(exp.shape[:8]))
        problems = []
        if rtype != exp_type:
            problems.append(f'type {rtype} != {exp_type}')
        if (rw, rh, rsizes) != (exp.shape[9], exp.shape[8], exp_sizes):
            problems.append(f'sizes {rw}x{rh} {rsizes} != {exp.shape[9]}x{exp.shape[8]} {exp_sizes}')
        if not problems:
            if exp.ndim == 11 and rtype == FLOAT:
                # A colour encoding: blue, green and red results.
                parts = [load(f'res_{cid}{c}', rtype, rw, rh, rsizes) for c in ('', 'g', 'r')]
                got = np.stack([g for g, _ in parts], axis=-1)
                got_stamps = parts[0][1]
                if not all(np.array_equal(other, got_stamps) for _, other in parts[1:]):
                    problems.append('channel stamps differ')
            else:
                got, got_stamps = load(f'res_{cid}', rtype, rw, rh, rsizes)
            if exp.dtype == F32:
                same = np.array_equal(got.view(np.uint32), exp.view(np.uint32)) or np.array_equal(got, exp, equal_nan=True)
            else:
                same = np.array_equal(got, exp)
            if not same:
                bad = np.argwhere(got != exp) if exp.dtype != F32 else np.argwhere(~((got == exp) | (np.isnan(got) & np.isnan(exp))))
                i = tuple(bad[0])
                problems.append(f'{len(bad)} pixels differ, first at {i}: {got[i]} != {exp[i]}')
            if not np.array_equal(got_stamps, exp_stamps):
                bad = np.argwhere(got_stamps != exp_stamps)
                i = tuple(bad[0])
                problems.append(f'{len(bad)} stamp entries differ, first at {i}: {got_stamps[i]} != {exp_stamps[i]}')
        if problems:
            mismatches += 1
            print(f'case {line.strip()}: ' + '; '.join(problems))
    print(f'cases {cases}')
    print(f'mismatches {mismatches}')


main()
