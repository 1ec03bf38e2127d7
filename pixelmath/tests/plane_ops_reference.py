# numpy reference of the plane operations of every result class, form,
# operator and mode. Argument: the folder with images.txt (name, type,
# width, height), the raw planes <name>.bin, cases.txt and the results
# got_<id>.bin. Integer plus and minus of images of the result's class in
# Clipped and Modulus mode are also judged by cv2.add, cv2.subtract and
# cv2.absdiff. Prints the first mismatches, "mismatches N" and "cv2 N" (the
# number of cases cv2 judged).
import sys

import cv2
import numpy as np

d = sys.argv[1]
meta = {}
for line in open(d + '/images.txt'):
    name, t, w, h = line.split()
    meta[name] = (int(t), int(w), int(h))

COLOUR, FLOAT = 8, 9
FLOAT_TOP = np.float64(1e-10) * np.float64(np.finfo(np.float32).max)
DT = {2: np.uint8, 3: np.uint8, 4: np.uint16, 5: np.uint16, COLOUR: np.uint8, FLOAT: np.float32}
# Range, logic mask, all-ones value and stored bits of one lane.
RNG = {2: (0, 1), 3: (0, 255), 4: (0, 4095), 5: (0, 65535), COLOUR: (0, 255),
       FLOAT: (-FLOAT_TOP, FLOAT_TOP)}
MASK = {2: 1, 3: 255, 4: 4095, 5: 65535, COLOUR: 255, FLOAT: 0xFFFFFFFF}
ONES = {2: 255, 3: 255, 4: 65535, 5: 65535, COLOUR: 255, FLOAT: 0xFFFFFFFF}
BITS = {2: 8, 3: 8, 4: 16, 5: 16, COLOUR: 8, FLOAT: 32}
WEIGHTS = [np.float64(np.float32(x)) for x in (0.299, 0.587, 0.114)]


def raw(name):
    t, w, h = meta[name]
    b = open(d + '/' + name + '.bin', 'rb').read()
    if t == COLOUR:
        return np.frombuffer(b, np.uint8).reshape(h, w, 3)  # blue, green, red
    return np.frombuffer(b, DT[t]).reshape(h, w)


# The stream readings of an operand.
def as_double(name):
    a = raw(name)
    if meta[name][0] == COLOUR:
        return a[..., 2] * WEIGHTS[0] + a[..., 1] * WEIGHTS[1] + a[..., 0] * WEIGHTS[2]
    return a.astype(np.float64)


def as_float(name):
    return as_double(name).astype(np.float32).astype(np.float64)


def as_unsigned(name):
    v = as_double(name)
    out = np.zeros(v.shape, np.uint64)
    ok = ~np.isnan(v) & (v >= 0)
    big = ok & (v >= 4294967296.0)
    mid = ok & ~big
    out[big] = 0xFFFFFFFF
    out[mid] = np.trunc(v[mid]).astype(np.uint64)
    return out


def to_int64(v):
    tr = np.trunc(v)
    out = np.zeros(tr.shape, np.int64)
    nan = np.isnan(tr)
    big = tr >= 2.0 ** 63
    small = tr < -2.0 ** 63
    mid = ~(nan | big | small)
    out[mid] = tr[mid].astype(np.int64)
    out[big] = 2 ** 63 - 1
    out[small] = -2 ** 63
    return out


# An operand as lanes of result class t: a colour result takes a colour
# operand's channels and any other operand's value in every channel.
def lanes(name, t, reading):
    if t == COLOUR:
        if meta[name][0] == COLOUR:
            v = raw(name)
            return v.astype(np.uint64) if reading is as_unsigned else v.astype(np.float64)
        return np.repeat(reading(name)[..., None], 3, axis=2)
    return reading(name)


# The result's own pixels as lanes: values, or the logic reading (a float's
# integer part, its low 32 bits; NaN 0).
def own(name, t, logic):
    v = raw(name)
    if not logic:
        return v.astype(np.float64)
    if t == FLOAT:
        return to_int64(v.astype(np.float64)).view(np.uint64) & np.uint64(0xFFFFFFFF)
    return v.astype(np.uint64)


def store(v, t, mode):
    if mode == 1:
        v = np.where(v < 0, -v, v)
    if mode != 2:
        lo, hi = RNG[t]
        v = np.where(v < lo, lo, np.where(v > hi, hi, v))
        v = np.where(np.isnan(v), lo, v)
    if t == FLOAT:
        return v.astype(np.float32)
    return (to_int64(v).view(np.uint64) & np.uint64(2 ** BITS[t] - 1)).astype(DT[t])


def masked(name, v, t):
    if meta[name][0] == 2:
        v = np.where(v != 0, np.uint64(ONES[t]), v)
    return v


def shifted(v, t, op, n, mode):
    sat = mode != 2
    if op == 'right':
        s = v >> np.uint64(n) if n < 32 else np.zeros_like(v)
    elif n >= 32:
        top = FLOAT_TOP if t == FLOAT else RNG[t][1]
        return np.where((v != 0) & sat, top, 0).astype(DT[t])
    else:
        s = v << np.uint64(n)
    if t == FLOAT:
        if sat:
            return np.minimum(s.astype(np.float64), FLOAT_TOP).astype(np.float32)
        return (s & np.uint64(0xFFFFFFFF)).astype(np.float32)
    top = np.uint64(RNG[t][1])
    return (np.minimum(s, top) if sat else s & np.uint64(2 ** BITS[t] - 1)).astype(DT[t])


LOGIC = {'and': np.bitwise_and, 'or': np.bitwise_or, 'xor': np.bitwise_xor}


# cv2's saturating plus and minus (absolute difference for Modulus), with
# the narrower range of the binary and 12-bit classes clamped after.
def opencv(a, b, op, mode, t):
    if op == 'add':
        v = cv2.add(a, b)
    elif mode == 1:
        v = cv2.absdiff(a, b)
    else:
        v = cv2.subtract(a, b)
    return np.minimum(v, DT[t](RNG[t][1]))


bad = 0
count = 0
judged_by_cv2 = 0
for line in open(d + '/cases.txt'):
    # n is the shift count, or the constant of a logic operation
    cid, kind, form, op, mode, this, a, b, num, n = line.split()
    mode = int(mode)
    n = int(n)
    num = np.float64(np.float32(float(num)))
    t = meta[this][0]
    base = this + '_base'
    names = [x for x in (a, b) if x != '-']
    h = min(meta[x][2] for x in [this] + names)
    w = min(meta[x][1] for x in [this] + names)

    def crop(v):
        return v[:h, :w]

    expected = raw(base).copy()
    with np.errstate(all='ignore'):
        if kind == 'arith':
            if form == 'const':
                l, r = crop(own(base, t, False)), num
            elif form == 'srcconst':
                l, r = crop(lanes(a, t, as_double)), num
            elif form == 'self':
                l, r = crop(own(base, t, False)), crop(lanes(a, t, as_double))
            else:
                rd = as_float if mode == 1 else as_double
                l, r = crop(lanes(a, t, rd)), crop(lanes(b, t, rd))
            r = np.broadcast_to(np.float64(r), l.shape)
            v = {'add': l + r, 'sub': l - r, 'mul': l * r, 'div': l / r}[op]
            res = store(v, t, mode)
            if op == 'div':
                res = np.where((r == 0) | np.isnan(r), 0, res).astype(DT[t])
        elif kind == 'logic':
            m = np.uint64(MASK[t])
            if form == 'const':
                res = LOGIC[op](crop(own(base, t, True)), np.uint64(n)) & m
            elif form == 'srcconst':
                res = LOGIC[op](crop(lanes(a, t, as_unsigned)), np.uint64(n)) & m
            else:
                if form == 'self':
                    lv = masked(this, crop(own(base, t, True)), t)
                else:
                    lv = masked(a, crop(lanes(a, t, as_unsigned)), t)
                rn = a if form == 'self' else b
                rv = masked(rn, crop(lanes(rn, t, as_unsigned)), t)
                res = LOGIC[op](lv, rv) & m
            res = res.astype(DT[t])
        elif kind == 'not':
            v = crop(own(base, t, True) if form == 'const' else lanes(a, t, as_unsigned))
            m = np.uint64(MASK[t])
            res = ((v ^ m) & m).astype(DT[t])
        else:
            v = crop(own(base, t, True) if form == 'const' else lanes(a, t, as_unsigned))
            res = shifted(v, t, op, n, mode)
    expected[:h, :w] = res
    pair = (base, a) if form == 'self' else (a, b)
    if (kind == 'arith' and form in ('self', 'two') and op in ('add', 'sub') and mode != 2
            and t != FLOAT and all(meta[x][0] == t for x in pair)):
        res_cv2 = opencv(crop(raw(pair[0])), crop(raw(pair[1])), op, mode, t)
        judged_by_cv2 += 1
        if not np.array_equal(res_cv2, res):
            bad += 1
            print('cv2 differs in case', line.strip())
    got = np.frombuffer(open(d + '/got_' + cid + '.bin', 'rb').read(), expected.dtype)
    got = got.reshape(expected.shape)
    # Float results bit for bit (a NaN's sign and payload included).
    same = got.view(np.uint32) == expected.view(np.uint32) if t == FLOAT else got == expected
    count += 1
    if not same.all():
        bad += 1
        if bad <= 10:
            i = np.argwhere(~same)[0]
            print('case', line.strip(), 'at', i, 'got', got[tuple(i)], 'expected',
                  expected[tuple(i)])
print('cases', count)
print('cv2', judged_by_cv2)
print('mismatches', bad)
