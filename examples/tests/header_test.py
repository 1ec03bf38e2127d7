"""Every installed public header compiles alone against the installed tree
(and Qt): as C++ always, and as C11 too where the header declares itself
usable from C (it tests __cplusplus around its extern "C" block)."""
import argparse
import concurrent.futures
import pathlib
import subprocess
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--prefix", required=True)
parser.add_argument("--qt-includes", default="", help="include folders of Qt, ':' between")
parser.add_argument("--jobs", type=int, default=2)
args = parser.parse_args()

include = pathlib.Path(args.prefix) / "include"
qt = [f"-I{d}" for d in args.qt_includes.split(":") if d]
headers = sorted(p.relative_to(include).as_posix() for p in include.rglob("*.h"))
if len(headers) < 40:
    sys.exit(f"only {len(headers)} headers installed under {include}")


def compile_alone(header, language):
    unit = f'#include "{header}"\nint header_test_unit;\n'
    if language == "c":
        command = ["cc", "-std=c11", "-fsyntax-only", "-Wall", "-Wextra", f"-I{include}", "-x",
                   "c", "-"]
    else:
        command = ["c++", "-std=c++20", "-fsyntax-only", "-fPIC", "-Wall", "-Wextra",
                   f"-I{include}", *qt, "-x", "c++", "-"]
    result = subprocess.run(command, input=unit, text=True, capture_output=True)
    return header, language, result.returncode, result.stderr


jobs = []
for header in headers:
    jobs.append((header, "c++"))
    if "__cplusplus" in (include / header).read_text(errors="replace"):
        jobs.append((header, "c"))

failures = []
with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
    for header, language, code, err in pool.map(lambda j: compile_alone(*j), jobs):
        if code != 0:
            failures.append(f"--- {header} as {language}:\n{err}")
c_headers = sum(1 for _, language in jobs if language == "c")
print(f"{len(headers)} headers, {c_headers} of them also as C")
if failures:
    sys.exit("\n".join(failures))
