#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""bench/instep/make_trees.py DIR [FILES] [FOLDERS] [CHANGES] [SHAPE]

Makes DIR/upper and DIR/lower: the same tree of FILES files (100000) in FOLDERS folders (10000),
each folder hung below a folder chosen at random among those made before it (so the depths
vary, about ten folders at the top), then CHANGES (300) changes at random places in the lower
tree: a third of the files given another time, a third removed, a third added. With SHAPE
"flat" every folder is hung at the top instead."""
import os
import random
import sys

def main():
    base = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    folders = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    changes = int(sys.argv[4]) if len(sys.argv) > 4 else 300
    flat = len(sys.argv) > 5 and sys.argv[5] == "flat"
    rng = random.Random(25)
    paths = [""]
    for i in range(1, folders + 1):
        parent = "" if flat else rng.choice(paths)
        paths.append(os.path.join(parent, "d%05d" % i))
    stamp = 1_600_000_000
    placed = []
    for side in ("upper", "lower"):
        root = os.path.join(base, side)
        for p in paths:
            os.makedirs(os.path.join(root, p), exist_ok=True)
    for k in range(files):
        folder = paths[1 + k % folders]
        name = "f%06d.txt" % k
        placed.append(os.path.join(folder, name))
        for side in ("upper", "lower"):
            path = os.path.join(base, side, folder, name)
            with open(path, "wb") as f:
                f.write(b"x")
            os.utime(path, (stamp, stamp))
    lower = os.path.join(base, "lower")
    for c, path in enumerate(rng.sample(placed, changes)):
        full = os.path.join(lower, path)
        if c % 3 == 0:
            os.utime(full, (stamp + 60, stamp + 60))
        elif c % 3 == 1:
            os.unlink(full)
        else:
            with open(full + ".new", "wb") as f:
                f.write(b"y")
    # Folder times as they were made do not count; leave them.

main()
