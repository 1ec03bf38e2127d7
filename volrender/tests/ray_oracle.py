# Judges the ray caster's combined values (float64, rows x columns x
# components) against numpy models of the renderer's rules.
#
#   axis  vol dtype W H D channels colour method lo hi x0 x1 y0 y1 z0 z1 results
#         an unrotated parallel view of a cube at tz -4: each pixel's ray is
#         one voxel column walked from plane 0 to the last, so the results
#         are reductions along the plane axis over the passing voxels.
#   turn  vol dtype N axis results
#         the maximum after a quarter turn about y or x equals the maximum
#         along the other axis, flipped.
#   model vol dtype N rx ry tz perspective outW outH method results
#         a scalar model of camera, rays, slab clipping and line stepping on
#         a small cube; rays whose voxel indices or clipping lie within
#         rounding of a decision are left out (the renderer works in float).
# Prints "ok" or what differs.
import math
import sys

import numpy as np


def load(path, dtype, w, h, d, comps, colour):
    raw = np.fromfile(path, dtype=dtype)
    if colour:
        v = raw.reshape(d, comps // 3, h, w, 3)[..., ::-1]  # stored blue, green, red
        return v.transpose(0, 2, 3, 1, 4).reshape(d, h, w, comps).astype(np.float64)
    return raw.reshape(d, comps, h, w).transpose(0, 2, 3, 1).astype(np.float64)


def reduce_planes(vol, method, passing):
    p = passing[..., None]
    count = passing.sum(axis=0)[..., None]
    if method == 0:
        return np.max(np.where(p, vol, 0.0), axis=0).clip(min=0.0)
    if method == 1:
        m = np.min(np.where(p, vol, 2.0**30), axis=0)
        return np.where((count > 0) & (m < 2.0**30), m, 0.0)
    if method == 2:
        s = np.sum(np.where(p, vol, 0.0), axis=0)
        return np.where(count > 0, s / np.maximum(count, 1), 0.0)
    first = np.argmax(passing, axis=0)
    v = np.take_along_axis(vol, first[None, ..., None].repeat(vol.shape[3], axis=3), axis=0)[0]
    return np.where(count > 0, v, 0.0)


def compare(got, want, method, floating):
    if method == 2:
        tol = np.abs(want) * 1e-6 if floating else 1.0
        bad = np.abs(got - want) > tol
    else:
        bad = got != want
    if bad.any():
        i = tuple(np.argwhere(bad)[0])
        return f"{bad.sum()} differ, first at {i}: got {got[i]} want {want[i]}"
    return None


def axis_mode(a):
    path, dtype = a[0], a[1]
    w, h, d, channels, colour, method = map(int, a[2:8])
    lo, hi = float(a[8]), float(a[9])
    x0, x1, y0, y1, z0, z1 = map(int, a[10:16])
    comps = 3 * channels if colour else channels
    vol = load(path, dtype, w, h, d, comps, colour)
    got = np.fromfile(a[16], dtype=np.float64).reshape(h, w, comps)
    zz, yy, xx = np.meshgrid(np.arange(d), np.arange(h), np.arange(w), indexing="ij")
    box = (xx >= x0) & (xx <= x1) & (yy >= y0) & (yy <= y1) & (zz >= z0) & (zz <= z1)
    window = ((vol >= lo) & (vol <= hi)).any(axis=3)
    want = reduce_planes(vol, method, box & window)
    if method == 0 and lo <= 0 and hi >= 65535 and box.all() and vol.min() >= 0:
        assert (want == np.max(vol, axis=0)).all()
    return compare(got, want, method, dtype.startswith("float"))


def turn_mode(a):
    path, dtype, n, axis, results = a[0], a[1], int(a[2]), a[3], a[4]
    vol = load(path, dtype, n, n, n, 1, False)[..., 0]
    got = np.fromfile(results, dtype=np.float64).reshape(n, n)
    if axis == "y":
        want = np.max(vol, axis=2)[::-1, :].T
    else:
        want = np.max(vol, axis=1)[::-1, :]
    return compare(got, want, 0, False)


def view_matrix(rx, ry, tz, perspective, w, h):
    Ry = np.eye(4)
    Ry[0, 0], Ry[0, 2], Ry[2, 0], Ry[2, 2] = math.cos(ry), -math.sin(ry), math.sin(ry), math.cos(ry)
    Rx = np.eye(4)
    Rx[1, 1], Rx[1, 2], Rx[2, 1], Rx[2, 2] = math.cos(rx), math.sin(rx), -math.sin(rx), math.cos(rx)
    M = Ry @ Rx
    M[3, 2] += tz
    Sc = np.eye(4)
    if perspective:
        Sc[2, 2] = 0.25
    elif tz < -0.001:
        Sc[0, 0] = Sc[1, 1] = -4.0 / tz
    if w > 0:
        Sc[0, 0] *= h / w
    return M @ Sc


NEAR = 1e-3  # how close to a decision a ray is left out


def model_ray(vol, n, inv, perspective, u, v, method):
    R = inv[:, :3]
    if perspective:
        o, dvec = R[3].copy(), u * R[0] + v * R[1] - R[2]
    else:
        o, dvec = u * R[0] + v * R[1] + R[3], -R[2]
    near, far = 0.0, 2.0**30
    for k in range(3):
        if abs(abs(dvec[k]) - 0.001) < 1e-5:
            return None
        if -0.001 < dvec[k] < 0.001:
            if abs(abs(o[k]) - 1) < NEAR:
                return None
            if not (-1 < o[k] < 1):
                return 0.0
            continue
        t1, t2 = sorted(((-1 - o[k]) / dvec[k], (1 - o[k]) / dvec[k]))
        near, far = max(near, t1), min(far, t2)
    if abs(near - far) < NEAR:
        return None
    if near > far:
        return 0.0
    ends = []
    for t in (near, far):
        idx = []
        for k in range(3):
            f = (n - 1) * (0.5 * (o[k] + t * dvec[k]) + 0.5) + 0.5
            if abs(f - round(f)) < NEAR:
                return None
            idx.append(min(max(int(f), 0), n - 1))
        ends.append(idx)
    (x0, y0, z0), (x1, y1, z1) = ends
    p = [x0, y0, z0]
    d = [x1 - x0, y1 - y0, z1 - z0]
    a = [abs(e) for e in d]
    s = [-1 if e < 0 else 1 for e in d]
    if a[0] >= a[1] and a[0] >= a[2]:
        k, i, j = 0, 1, 2
    elif a[1] >= a[0] and a[1] >= a[2]:
        k, i, j = 1, 0, 2
    else:
        k, i, j = 2, 0, 1
    m = a[k]
    ep, eq = 2 * a[i] - m, 2 * a[j] - m
    samples = []
    for _ in range(m):
        samples.append(vol[n - 1 - p[2], p[1], p[0]])
        if ep > 0:
            p[i] += s[i]
            ep -= 2 * m
        if eq > 0:
            p[j] += s[j]
            eq -= 2 * m
        ep += 2 * a[i]
        eq += 2 * a[j]
        p[k] += s[k]
    samples.append(vol[n - 1 - z1, y1, x1])
    if method == 0:
        return max([0.0] + samples)
    return sum(samples) / len(samples)


def model_mode(a):
    path, dtype, n = a[0], a[1], int(a[2])
    rx, ry, tz = float(a[3]), float(a[4]), float(a[5])
    perspective, w, h, method = int(a[6]), int(a[7]), int(a[8]), int(a[9])
    vol = load(path, dtype, n, n, n, 1, False)[..., 0]
    got = np.fromfile(a[10], dtype=np.float64).reshape(h, w)
    S = np.diag([1.0, -1.0, 1.0, 1.0])
    inv = np.linalg.inv(S @ view_matrix(rx, ry, tz, perspective, w, h))
    compared = hits = 0
    for r in range(h):
        for x in range(w):
            want = model_ray(vol, n, inv, perspective, (2 * x + 1) / w - 1, 1 - (2 * r + 1) / h, method)
            if want is None:
                continue
            compared += 1
            hits += want != 0.0
            ok = got[r, x] == want if method == 0 else abs(got[r, x] - want) <= 1.0
            if not ok:
                return f"pixel ({x}, {r}): got {got[r, x]} want {want}"
    if compared < 0.9 * w * h or hits < 0.1 * w * h:
        return f"only {compared} rays compared, {hits} hit"
    return None


mode = sys.argv[1]
error = {"axis": axis_mode, "turn": turn_mode, "model": model_mode}[mode](sys.argv[2:])
print("ok" if error is None else error)
