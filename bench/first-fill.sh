#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/first-fill.sh BUILD_DIR PAIR_DIR [HYPERFINE ARGS...]
#
# The fill a user meets: the first fill and marking of both lists in a new process (tandrel-bench
# --fill), the whole process, timed by hyperfine beside the ways the program can be made to take, the floor (a bare readdir and
# fstatat pass over both folders on one thread, as a process of its own) and
# `rsync -ani --dry-run --update`, in one run. PAIR_DIR holds upper/ and lower/ (made by
# make_pair.py). Before timing, every way's lists are checked to be the same as the program's.
# Extra arguments go to hyperfine (for example --prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'"
# for a cold cache, as root); WARMUP and RUNS set hyperfine's counts (1 and 8 unless given). The
# load of the machine is printed before and after each pass.
set -euo pipefail
build=$1 pair=$2
shift 2
bench=$build/bench/tandrel-bench
upper=$pair/upper lower=$pair/lower
expected=$(mktemp)
trap 'rm -f "$expected"' EXIT
"$bench" --list "$upper" "$lower" >"$expected"
for way in one threads ring; do
  if ! "$bench" --list --modes "$way" "$upper" "$lower" | cmp -s - "$expected"; then
    echo "first-fill: the lists read with --modes $way differ from the program's" >&2
    exit 1
  fi
done
# BEFORE names another tandrel-bench (an earlier build) whose default way is timed beside.
before=()
[ -n "${BEFORE:-}" ] && before=("$BEFORE --fill $upper $lower")
# The speed of this kind of machine drifts over tens of seconds, and hyperfine times one command's
# runs one after another; PASSES (1 unless given) repeats the whole run, so that every way meets
# every stretch, and the summary at the end takes each way's mean over all passes.
results=()
trap 'rm -f "$expected" "${results[@]}"' EXIT
for pass in $(seq "${PASSES:-1}"); do
  json=$(mktemp)
  results+=("$json")
  echo "load: $(cat /proc/loadavg)"
  hyperfine -N --warmup "${WARMUP:-1}" --runs "${RUNS:-8}" --export-json "$json" "$@" \
    "$bench --fill $upper $lower" \
    "$bench --fill --modes one $upper $lower" \
    "$bench --fill --modes threads $upper $lower" \
    "$bench --fill --modes ring $upper $lower" \
    "$bench --floor $upper $lower" \
    "rsync -ani --dry-run --update $upper/ $lower/" \
    "${before[@]}"
done
echo "load: $(cat /proc/loadavg)"
python3 - "${results[@]}" <<'SUMMARY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
means = {command: statistics.mean(t) for command, t in times.items()}
program = next(iter(means))
print(f"over {len(sys.argv) - 1} pass(es), mean of every run:")
for command, mean in means.items():
    print(f"  {mean * 1000:7.1f} ms  the program's is {means[program] / mean:4.2f} of it  {command}")
SUMMARY
