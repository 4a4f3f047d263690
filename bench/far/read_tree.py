#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""bench/far/read_tree.py FOLDER [READERS]

Reads a folder tree as a plain parallel walk of a few lines would: breadth first, READERS (64
unless given) folders at once, each folder's names and then the details of its entries, on the
thread that read the names. A yardstick for the plan's walk of one side (it compares nothing);
it prints the folders and entries it read."""

import os
import sys
import threading
from concurrent.futures import ThreadPoolExecutor


def main():
    root = sys.argv[1]
    readers = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    pool = ThreadPoolExecutor(readers)
    lock = threading.Lock()
    finished = threading.Event()
    counts = {"pending": 1, "folders": 0, "entries": 0, "failed": 0}

    def read(path):
        below = []
        entries = 0
        try:
            with os.scandir(path) as folder:
                for entry in folder:
                    entry.stat(follow_symlinks=False)
                    entries += 1
                    if entry.is_dir(follow_symlinks=False):
                        below.append(entry.path)
        except OSError:
            with lock:
                counts["failed"] += 1
        with lock:
            counts["folders"] += 1
            counts["entries"] += entries
            counts["pending"] += len(below) - 1
            for sub in below:
                pool.submit(read, sub)
            if counts["pending"] == 0:
                finished.set()

    pool.submit(read, root)
    finished.wait()
    pool.shutdown()
    print("%d folders, %d entries, %d unreadable" %
          (counts["folders"], counts["entries"], counts["failed"]))


if __name__ == "__main__":
    main()
