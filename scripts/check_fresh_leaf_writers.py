#!/usr/bin/env python3
"""Finds operations that write a new image's plane in place instead of
through the fill path (scratch memory or a freed leaf's kept view, then the
leaf whole: leaffill, the ND frame's scratch planes, the live operations'
TargetIter). In place, every page of a fresh leaf's shared view is faulted
in one by one, which costs many times the operation's own pass.

Scans the operation sources of the imaging libraries given below for the
ways a plane gets written in place: a pixel object other than a source
selecting a plane, a writable plane view or iterator, a lock of a leaf, a
copy into an object's DataStart. Each allowed place is listed with why.
Prints one line per finding and exits 1 when there is any.

  scripts/check_fresh_leaf_writers.py [SOURCE_ROOT]
"""
import os
import re
import sys

# The sources of operations that make new images.
SCANNED = [
    "stackxform/src",
    "quotient/src/engine",
    "liveops/src/operations",
    "pixelmath/driver/src",
    "smoothing/src",
    "volrender/src",
]
# Files left out: the pixel classes themselves, whose planes follow the
# scope they are made in (FamilyPlane::NewLeavesScope), and the store's
# stand-ins.
SKIPPED_FILES = {
    "stackxform/src/stack_image.cpp",
    "stackxform/src/stack_image.h",
    "stackxform/src/stack_derived.h",
    "stackxform/src/stack_factory.cpp",
    "stackxform/src/stack_factory.h",
}

# Objects that are sources: selecting their planes reads them.
SOURCE_OBJECTS = {"source", "image", "run.First()", "run.Second()", "SourceImage"}

SELECT = re.compile(r"([\w.()]+?)(?:\.|->)SetVector\(")
WRITABLE_VIEW = re.compile(r"PlaneAccess::ReadWrite")
LOCK = re.compile(r"\bMM_Lock\(")
COPY_INTO = re.compile(r"memcpy\(\s*[\w.>-]*DataStart")

# (file, pattern text) pairs allowed, with the reason.
ALLOWED = {
    # TargetIter's fallback when no scratch can be had; a caller's own
    # target is written in place on purpose (its other pixels stay).
    ("liveops/src/operations/pixel_access.h", "PlaneAccess::ReadWrite"),
    # The result's first plane made at creation, as the frame's contract
    # says; nothing is written through the lock.
    ("stackxform/src/operation_frame.cpp", "MM_Lock("),
    # The image driver's result object is made under NewLeavesScope
    # (CreateNewImageObject): its planes are filled in scratch; the plane
    # routines get that object as `result`.
    ("pixelmath/driver/src/image_driver.cpp", "DestinationImage"),
    ("pixelmath/driver/src/plane_routines.cpp", "result"),
}


def code_lines(text):
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if stripped.startswith("//"):
            continue
        yield number, line.split("//")[0]


def findings(root):
    found = []
    for folder in SCANNED:
        base = os.path.join(root, folder)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                if path in SKIPPED_FILES:
                    continue
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    text = f.read()
                for number, line in code_lines(text):
                    for m in SELECT.finditer(line):
                        obj = m.group(1)
                        if obj not in SOURCE_OBJECTS and (path, obj) not in ALLOWED:
                            found.append((path, number, f"{obj} selects a plane to write"))
                    if WRITABLE_VIEW.search(line) and \
                            (path, "PlaneAccess::ReadWrite") not in ALLOWED:
                        found.append((path, number, "a writable plane view"))
                    if LOCK.search(line) and (path, "MM_Lock(") not in ALLOWED:
                        found.append((path, number, "a leaf locked"))
                    if COPY_INTO.search(line):
                        found.append((path, number, "a copy into a pixel object's plane"))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = findings(os.path.abspath(root))
    for path, number, what in found:
        print(f"{path}:{number}: {what}: fill the new plane through the fill path")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
