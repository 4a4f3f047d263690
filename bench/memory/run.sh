#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/memory/run.sh BUILD_DIR PAIR_DIR [RUNS]
#
# On a pair made by bench/instep/make_trees.py (300 differences), with a warm cache:
#  1. the memory of what is in step recorded (nothing run), and its bytes per file on disk;
#  2. the plan as `Tandrel --plan` works it out, with that memory against without one (another
#     state folder), whole processes side by side (hyperfine); the ratio is the figure (at most
#     1.15);
#  3. a run of a fresh copy of the pair as --run makes it, the recording of the memory after it
#     timed against the plan and the run (at most 10%).
set -euo pipefail
build=$(realpath "$1") pair=$(realpath "$2") runs=${3:-5}
bench=$build/bench/memory/tandrel-memory-bench
work=$(mktemp -d "$pair/../memory-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

XDG_STATE_HOME=$work/with "$bench" record "$pair/upper" "$pair/lower"
XDG_STATE_HOME=$work/with "$bench" plan "$pair/upper" "$pair/lower"
XDG_STATE_HOME=$work/without "$bench" plan "$pair/upper" "$pair/lower"
hyperfine --style basic --warmup 1 --runs "$runs" -N --export-json "$work/plan.json" \
  -n with-memory "env XDG_STATE_HOME=$work/with $bench plan $pair/upper $pair/lower" \
  -n without-memory "env XDG_STATE_HOME=$work/without $bench plan $pair/upper $pair/lower" \
  >/dev/null
python3 - "$work" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(f"{sys.argv[1]}/plan.json"))["results"]}
a, b = results["with-memory"], results["without-memory"]
print(f"plan with the memory {a['mean'] * 1000:.1f} ms ± {a['stddev'] * 1000:.1f}, "
      f"without {b['mean'] * 1000:.1f} ms ± {b['stddev'] * 1000:.1f}, "
      f"ratio {a['mean'] / b['mean']:.3f}x")
PY

rm -rf "$work/u" "$work/l"
cp -a "$pair/upper" "$work/u"
cp -a "$pair/lower" "$work/l"
sync
XDG_STATE_HOME=$work/fresh "$bench" record "$work/u" "$work/l" >/dev/null
XDG_STATE_HOME=$work/fresh "$bench" run "$work/u" "$work/l"
