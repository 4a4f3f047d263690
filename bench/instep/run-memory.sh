#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/instep/run-memory.sh BUILD_DIR DIR [FOLDERS] [SHAPE]
#
# The memory of the background work of folders in step over one pair of large trees: FOLDERS
# (200000) folders below one folder entry on each side, hung as make_trees.py hangs them (SHAPE
# "random", the default, or "flat": all in that one folder), one file in each, 300 changes;
# made once in DIR and kept for the next run. Prints the peak of the process and what it still
# holds after the work, for the large pair and for a pair of ten folders (the process's own
# share), and the difference per folder.
set -euo pipefail
build=$1 dir=$2 folders=${3:-200000} shape=${4:-random}
here=$(cd "$(dirname "$0")" && pwd)
bench=$build/bench/instep/tandrel-instep-bench

make_pair() {  # NAME FOLDERS SHAPE
  local name=$1 count=$2
  [ -d "$dir/$name/upper/all" ] && return
  rm -rf "$dir/$name.tmp"
  python3 "$here/make_trees.py" "$dir/$name.tmp" "$count" "$count" $((count < 300 ? 0 : 300)) "$3"
  mkdir -p "$dir/$name/upper" "$dir/$name/lower"
  mv "$dir/$name.tmp/upper" "$dir/$name/upper/all"
  mv "$dir/$name.tmp/lower" "$dir/$name/lower/all"
  rmdir "$dir/$name.tmp"
}

measure() {  # NAME: "peak after" in KiB
  "$bench" steps "$dir/$1/upper" "$dir/$1/lower" 2>&1 >/dev/null |
    sed -n 's/.*peak memory \([0-9]*\) KiB, after the work \([0-9]*\) KiB.*/\1 \2/p'
}

large=$shape-$folders
make_pair "$large" "$folders" "$shape"
make_pair ten 10 random
measure "$large" >/dev/null  # the trees into the caches
read -r peak after < <(measure "$large")
read -r peak0 after0 < <(measure ten)
echo "pair of $folders folders ($shape): peak $peak KiB, after the work $after KiB"
echo "pair of 10 folders: peak $peak0 KiB, after the work $after0 KiB"
awk -v p="$peak" -v p0="$peak0" -v a="$after" -v a0="$after0" -v n="$folders" 'BEGIN {
  printf "per folder: %.1f bytes at the peak, %.1f bytes kept after the work\n",
    (p - p0) * 1024 / n, (a - a0) * 1024 / n }'
