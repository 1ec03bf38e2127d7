"""The example hosts built against the installed tree alone, run, and their
results judged against numpy models; then run again with the worker
threads capped at 1, which must give the same bytes (stack reductions,
display bitmap, on-line offset, volume viewers)."""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

parser = argparse.ArgumentParser()
parser.add_argument("--prefix", required=True)
parser.add_argument("--examples", required=True, help="the examples' source folder")
parser.add_argument("--source", required=True, help="the project's source tree")
parser.add_argument("--work", required=True)
parser.add_argument("--sanitize", default="OFF")
args = parser.parse_args()

work = pathlib.Path(args.work)
shutil.rmtree(work, ignore_errors=True)
work.mkdir(parents=True)
build = work / "build"


def run(command, **kwargs):
    result = subprocess.run(command, text=True, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
                 f"{result.stdout}\n{result.stderr}")
    return result


# Configure and build with the prefix as the only place the package and the
# headers come from. The sanitizer build's libraries need the sanitizers'
# run times in the hosts too.
flags = "-O0 -g0"
link = ""
if args.sanitize.upper() in ("ON", "1", "TRUE"):
    flags += " -fsanitize=address,undefined"
    link = "-fsanitize=address,undefined"
run(["cmake", "-S", args.examples, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=",
     f"-DCMAKE_PREFIX_PATH={args.prefix}", f"-DCMAKE_C_FLAGS={flags}",
     f"-DCMAKE_CXX_FLAGS={flags}", f"-DCMAKE_EXE_LINKER_FLAGS={link}",
     "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"])
source = os.path.realpath(args.source) + "/"
prefix = os.path.realpath(args.prefix) + "/"
for entry in json.loads((build / "compile_commands.json").read_text()):
    words = entry["command"].split()
    folders = [b for a, b in zip(words, words[1:]) if a in ("-I", "-isystem")]
    folders += [w[2:] for w in words if w.startswith("-I") and len(w) > 2]
    for folder in folders:
        path = os.path.realpath(folder) + "/"
        if path.startswith(source) and not path.startswith(prefix):
            sys.exit(f"the source tree is on the include path: {entry['command']}")
run(["cmake", "--build", build, "-j", "2"])

# The pkg-config files give the same: the C host built with them alone.
pc_env = dict(os.environ, PKG_CONFIG_PATH=str(pathlib.Path(args.prefix) / "lib/pkgconfig"))
packages = ["tarvine-imgio", "tarvine-stackxform", "tarvine-tonescale", "tarvine-screenout",
            "tarvine-rowbands"]
pc_flags = run(["pkg-config", "--cflags", "--libs", *packages], env=pc_env).stdout.split()
run(["cc", "-std=c11", *flags.split(), str(pathlib.Path(args.examples) / "c_host/stack_host.c"),
     "-o", build / "stack_host_pc", *pc_flags, *link.split()])


def sandbox(name, threads=None):
    """Each run gets its own home, store and registry folders."""
    root = pathlib.Path(tempfile.mkdtemp(prefix=f"{name}-", dir=work))
    env = dict(os.environ)
    for variable, folder in (("HOME", "home"), ("XDG_DATA_HOME", "home/.local/share"),
                             ("XDG_CONFIG_HOME", "home/.config"),
                             ("XDG_CACHE_HOME", "home/.cache"),
                             ("TARVINE_COMMON_APPDATA", "allusers"),
                             ("TARVINE_REGISTRY_ROOT", "registry"), ("TARVINE_SHM_DIR", "shm"),
                             ("TMPDIR", "tmp")):
        (root / folder).mkdir(parents=True, exist_ok=True)
        env[variable] = str(root / folder)
    for folder in (root, root / "home", root / "registry", root / "shm"):
        folder.chmod(0o700)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env.pop("TARVINE_WORKER_THREADS", None)
    if threads is not None:
        env["TARVINE_WORKER_THREADS"] = str(threads)
    out = root / "out"
    out.mkdir()
    return out, env


# --- The C host -------------------------------------------------------------
WIDTH, HEIGHT, PLANES = 64, 48, 5
TYPES = {3: np.uint8, 5: np.uint16, 6: np.uint32, 9: np.float32}


def model_stack():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.int64)
    planes = []
    for p in range(PLANES):
        dx = np.abs(x - (10 + 10 * p))
        planes.append(200 + 97 * p + (y * 13 + 5 * (64 - dx)) % 3000)
    return np.stack(planes)


def read_raw(path):
    data = path.read_bytes()
    line, pixels = data.split(b"\n", 1)
    kind, width, height = map(int, line.split())
    return np.frombuffer(pixels, TYPES[kind]).reshape(height, width).astype(np.float64)


def judge_c_host(out):
    stack = model_stack()
    with Image.open(out / "stack.tif") as tif:
        if tif.n_frames != PLANES:
            sys.exit(f"stack.tif holds {tif.n_frames} pages, not {PLANES}")
        tif.seek(2)
        if not np.array_equal(np.asarray(tif), stack[2]):
            sys.exit("stack.tif page 3 differs from the model")
    if not np.array_equal(read_raw(out / "sum.raw"), stack.sum(axis=0)):
        sys.exit("the sum differs from numpy's")
    brightest = stack.max(axis=0)
    if not np.array_equal(read_raw(out / "brightest.raw"), brightest):
        sys.exit("the brightest plane differs from numpy's")
    # Linear map over 1000..3000 on a 65536-entry table, as the intensity
    # mapping builds it; a level either way for the rounding of the range.
    n, low, high = 65536, 1000.0, 3000.0
    index = np.clip(np.trunc((brightest - low) * n / (high - low)), 0, n - 1)
    model = np.where(brightest < low, 0, np.trunc(index * 256 / n))
    with Image.open(out / "display.bmp") as bmp:
        shown = np.asarray(bmp.convert("L")).astype(np.float64)
    if shown.shape != model.shape:
        sys.exit(f"display.bmp is {shown.shape}, the plane {model.shape}")
    worst = np.abs(shown - model).max()
    if worst > 1:
        sys.exit(f"display.bmp differs from the mapping model by up to {worst} levels")


c_out, c_env = sandbox("c")
run([build / "stack_host", c_out], env=c_env)
judge_c_host(c_out)
c_pc, c_env_pc = sandbox("cpc")
run([build / "stack_host_pc", c_pc], env=c_env_pc)
judge_c_host(c_pc)
c_one, c_env_one = sandbox("c1", threads=1)
printed = run([build / "stack_host", c_one], env=c_env_one).stdout
if "worker threads 1" not in printed:
    sys.exit(f"the cap from the environment is not in force: {printed}")
for name in ("sum.raw", "brightest.raw", "display.bmp"):
    if (c_out / name).read_bytes() != (c_one / name).read_bytes():
        sys.exit(f"{name} differs with the worker threads capped at 1")

# --- The on-line processing host ------------------------------------------
def online(threads=None):
    out, env = sandbox("online" if threads is None else f"online{threads}", threads)
    prefix_path = pathlib.Path(args.prefix)
    # Registering loads the server and unloads it again: in the sanitizer
    # build the leak checker then counts an 8-byte block that the loading
    # kept and the unloading took out of its sight. The host's own run below
    # is checked for leaks.
    register_env = dict(env, ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    run([prefix_path / "bin/comreg", "--user", prefix_path / "lib/libliveops.so"],
        env=register_env)
    run([build / "online_host", out], env=env)
    return out / "online.raw"


online_raw = online()
y, x = np.mgrid[0:1024, 0:1024].astype(np.int64)
source = (x * 7 + y * 131) % 65000
if not np.array_equal(read_raw(online_raw), np.minimum(source + 1234, 65535)):
    sys.exit("the on-line offset differs from numpy's")
if online_raw.read_bytes() != online(threads=1).read_bytes():
    sys.exit("the on-line offset differs with the worker threads capped at 1")

# --- The Qt host ------------------------------------------------------------
BOX_COLOUR = (173, 40, 210)  # red, green, blue: the LUT's entry of the box


def boxes(path):
    """Rectangles of the box's colour in the picture, as (width, height, filled
    fraction of the bounding box), largest first."""
    picture = np.asarray(Image.open(path).convert("RGB"))
    mask = np.all(picture == BOX_COLOUR, axis=2)
    found = []
    seen = np.zeros_like(mask)
    for y, x in zip(*np.nonzero(mask)):
        if seen[y, x]:
            continue
        stack, pixels = [(y, x)], []
        seen[y, x] = True
        while stack:
            cy, cx = stack.pop()
            pixels.append((cy, cx))
            for ny, nx in ((cy + 1, cx), (cy - 1, cx), (cy, cx + 1), (cy, cx - 1)):
                if (0 <= ny < mask.shape[0] and 0 <= nx < mask.shape[1] and mask[ny, nx]
                        and not seen[ny, nx]):
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        ys, xs = zip(*pixels)
        w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        found.append((w, h, len(pixels) / (w * h)))
    return sorted(found, key=lambda b: -b[0] * b[1]), picture.shape


def judge_qt_host(out):
    # The box is 20 x 12 x 6 voxels in the corner of the volume: the three
    # sections through the origin, where the viewer's cursor starts, show it
    # as 20 x 12 (xy), 20 x 6 (xz) and 6 x 12 or 12 x 6 (yz), at the
    # viewer's zoom.
    found, _ = boxes(out / "ortho.png")
    sections = [b for b in found if b[0] * b[1] >= 24]
    if len(sections) != 3:
        sys.exit(f"the orthogonal viewer shows {len(sections)} sections of the box: {found}")
    ratios = sorted(max(w, h) / min(w, h) for w, h, _ in sections)
    for got, want in zip(ratios, sorted([20 / 12, 2.0, 20 / 6])):
        if abs(got - want) > 0.2 * want:
            sys.exit(f"section proportions {ratios}, the model's {sorted([20 / 12, 2.0, 20 / 6])}")
    if any(fill < 0.9 for _, _, fill in sections):
        sys.exit(f"a section of the box is not a solid rectangle: {sections}")
    # The 3-D view shows the box in its colour as one solid face.
    found, shape = boxes(out / "viewer3d.png")
    if not found or found[0][0] * found[0][1] < 100 or found[0][2] < 0.9:
        sys.exit(f"the 3-D viewer does not show the box: {found}")


qt_out, qt_env = sandbox("qt")
run([build / "volume_host", qt_out], env=qt_env)
judge_qt_host(qt_out)
qt_one, qt_env_one = sandbox("qt1", threads=1)
run([build / "volume_host", qt_one], env=qt_env_one)
for name in ("ortho.png", "viewer3d.png"):
    same = np.array_equal(np.asarray(Image.open(qt_out / name)), np.asarray(Image.open(qt_one / name)))
    if not same:
        sys.exit(f"{name} differs with the worker threads capped at 1")
print("both hosts match their models")
