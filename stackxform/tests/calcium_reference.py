# The numpy model of the calcium transforms, written from their definition:
# 16384 entries from low by (high - low) / 16385 summed in double, each
# equation in double stored as float32; a lookup clamps the float32 ratio
# (NaN to low), indexes by (x - low) x 16384 / (high - low) cut toward zero,
# 16384 reading 16383. It also holds every lookup between the closed form
# at x - 2D and at x (D = (high - low) / 16384), within float32 rounding.
#
# cases.txt: id kind p1 .. p5   (kind an: R0 R1 KStar; gpt: RMin RMax Sf2 Sb2 Kd)
# ratios.bin: float32 ratios;  res_<id>.bin: float32 results
import sys
import numpy as np

folder = sys.argv[1]
F32, F64 = np.float32, np.float64


def equation(kind, p):
    if kind == 'an':
        lo, hi = min(p[0], p[1]), max(p[0], p[1])
        return lo, hi, lambda r: p[2] * (r - lo) / (hi - r)
    lo, hi = min(p[0], p[1]), max(p[0], p[1])
    s_lo, s_hi = min(p[2], p[3]), max(p[2], p[3])
    return lo, hi, lambda r: ((r - lo) / (hi - r) * p[4]) / (s_lo / s_hi)


def table(lo, hi, f):
    step = (hi - lo) / 16385.0
    out = np.empty(16384, F32)
    r = lo
    for i in range(16384):
        out[i] = F32(f(r))
        r += step
    return out


def lookup(x, lo, hi, t):
    x = x.astype(F32)
    x = np.where(~(x >= lo), F32(lo), x)
    x = np.where(x > hi, F32(hi), x).astype(F32)
    index = np.trunc((x.astype(F64) - lo) * 16384.0 / (hi - lo)).astype(np.int64)
    return t[np.minimum(index, 16383)]


ratios = np.fromfile(f'{folder}/ratios.bin', dtype=F32)
cases = mismatches = 0
for line in open(f'{folder}/cases.txt'):
    f = line.split()
    cid, kind, p = f[0], f[1], [float(v) for v in f[2:]]
    cases += 1
    lo, hi, fn = equation(kind, p)
    expected = lookup(ratios, lo, hi, table(lo, hi, fn))
    got = np.fromfile(f'{folder}/res_{cid}.bin', dtype=F32)
    if not np.array_equal(got.view(np.uint32), expected.view(np.uint32)):
        bad = np.argwhere(got != expected)
        print(f'case {line.strip()}: {len(bad)} differ, first {ratios[bad[0]]}: {got[bad[0]]} != {expected[bad[0]]}')
        mismatches += 1
        continue
    # Against the closed form: the entry lies at or below x, by less than 2D.
    D = (hi - lo) / 16384.0
    x = ratios.astype(F64)
    inside = (x >= lo) & (x < hi) & (x - 2 * D >= lo)
    with np.errstate(all='ignore'):
        upper = fn(x[inside])
        lower = fn(x[inside] - 2 * D)
    g = got[inside].astype(F64)
    tol = 2.0 ** -23
    if not (np.all(g <= upper * (1 + tol)) and np.all(g >= lower * (1 - tol))):
        print(f'case {line.strip()}: outside the closed form')
        mismatches += 1
print(f'cases {cases}')
print(f'mismatches {mismatches}')
