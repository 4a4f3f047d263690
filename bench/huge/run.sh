#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/huge/run.sh BUILD_DIR PAIR_DIR [PRESSES]
#
# A pair of huge folders in the window: PAIR_DIR holds upper/ and lower/ (for example a
# million files each, made with `tandrel-window-bench make PAIR_DIR/upper` and the same for
# lower). First the window's whole fill, as a process of its own, timed by hyperfine beside
# `ls -f` and `find -printf '%f %s %T@'` of both folders (and, with BEFORE naming an earlier
# build's tandrel-window-bench, that one's fill); then one window that fills and takes F5
# PRESSES times (3 unless given), with the processor time (each F5's also as a share of the
# fill's) and the resident memory per entry after each: an F5 where the folders' watch heard
# nothing reads names alone. The window waits for each F5 without spinning, so only its own
# work is counted. The load of the machine is printed before and after. WARMUP and RUNS set
# hyperfine's counts (1 and 5).
set -euo pipefail
build=$1 pair=$2 presses=${3:-3}
bench=$build/bench/window/tandrel-window-bench
upper=$pair/upper lower=$pair/lower
before=()
[ -n "${BEFORE:-}" ] && before=(-n before "$BEFORE pair $upper $lower 0")
echo "load: $(cat /proc/loadavg)"
hyperfine -N --warmup "${WARMUP:-1}" --runs "${RUNS:-5}" \
  -n window "$bench pair $upper $lower 0" \
  "${before[@]}" \
  -n ls "ls -f $upper $lower" \
  -n find "find $upper $lower -printf '%f %s %T@\n'"
echo "load: $(cat /proc/loadavg)"
"$bench" pair "$upper" "$lower" "$presses"
[ -n "${BEFORE:-}" ] && "$BEFORE" pair "$upper" "$lower" "$presses"
echo "load: $(cat /proc/loadavg)"
