#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/instep/run-slowfs.sh BUILD_DIR PAIR_DIR [DELAY_US]
#
# The same question as run.sh on a slow mount: PAIR_DIR/upper and PAIR_DIR/lower (made by
# make_trees.py, smaller than for run.sh: every request waits DELAY_US, 200 unless given)
# mounted through tandrel-slowfs, and the program's background work timed with its threads
# against one thread, which asks one request at a time.
# Needs /dev/fuse and fusermount3 (Debian fuse3).
set -euo pipefail
build=$1 pair=$2 delay=${3:-200}
bench=$build/bench/instep/tandrel-instep-bench
. "$(dirname "$0")/../slowfs/mount-pair.sh"
mount_slow_pair "$build" "$pair" "$delay"
hyperfine --runs 2 -N --export-markdown /dev/stdout \
  -n steps "$bench steps $mounts/upper $mounts/lower" \
  -n one-request-at-a-time "$bench steps --threads 1 $mounts/upper $mounts/lower"
