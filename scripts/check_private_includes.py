#!/usr/bin/env python3
"""Lists quoted includes of non-test sources that reach another top-level
folder's private headers: an include whose every match in the tree lies in
the src/ or forms/ folder of a top-level folder other than the includer's.
Tests, fuzz targets and benchmarks look inside the code they measure and
are left out. Prints one line per such include and exits 1 when there is
any."""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
PRIVATE = ("src", "forms")


def is_test(path):
    parts = path.split("/")
    return parts[0] == "bench" or any(
        p in ("tests", "fuzz", "testdata", "testsupport") for p in parts
    ) or re.search(
        r"_test\.(cpp|h)$", path
    )


def private_owner(path):
    """The top-level folder whose private part holds the path, or None."""
    parts = path.split("/")
    return parts[0] if any(p in PRIVATE for p in parts[1:-1]) else None


def main():
    root = subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip()
    os.chdir(root)
    files = subprocess.check_output(["git", "ls-files"], text=True).split()
    headers = [f for f in files if f.endswith((".h", ".hpp", ".inc"))]
    found = 0
    for source in files:
        if not source.endswith((".cpp", ".h", ".hpp", ".cc")) or is_test(source):
            continue
        top = source.split("/")[0]
        here = os.path.dirname(source)
        with open(source, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            if os.path.exists(os.path.join(here, name)):
                continue
            matches = [h for h in headers if h == name or h.endswith("/" + name)]
            if not matches or any(h.split("/")[0] == top for h in matches):
                continue
            owners = {private_owner(h) for h in matches}
            if None in owners:
                continue
            found += 1
            print(f"{source}: \"{name}\" -> {', '.join(matches)}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
