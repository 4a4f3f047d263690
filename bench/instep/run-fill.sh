#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/instep/run-fill.sh BUILD_DIR FILL_UPPER FILL_LOWER PAIR_DIR
#
# The fill and marking of two lists (tandrel-bench --fill: the first fill of a new process, the
# program's own way of reading) timed alone, and again while the background work of folders in
# step runs over PAIR_DIR/upper and PAIR_DIR/lower without a pause, at the priority the program
# gives it.
set -euo pipefail
build=$1 upper=$2 lower=$3 pair=$4
fill="$build/bench/tandrel-bench --fill $upper $lower"
hyperfine -N --warmup 2 --runs 15 -n fill-and-mark-alone "$fill" --export-markdown /dev/stdout
( while :; do "$build/bench/instep/tandrel-instep-bench" steps --background \
    "$pair/upper" "$pair/lower" >/dev/null 2>&1; done ) &
loop=$!
trap 'kill $loop 2>/dev/null; wait $loop 2>/dev/null || true' EXIT
sleep 1
hyperfine -N --warmup 2 --runs 15 -n fill-and-mark-beside-the-work "$fill" \
  --export-markdown /dev/stdout
