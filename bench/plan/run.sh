#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/plan/run.sh BUILD_DIR PAIR_DIR [RUNS]
#
# Times, as whole processes side by side (hyperfine), on a pair made by
# bench/instep/make_trees.py (300 differences both ways), with a warm cache:
#  1. the plan: `Tandrel --plan` against `rsync -ani --dry-run --update` run both ways;
#  2. the whole run (the plan and every copy, through the code the window uses) against
#     `rsync -a --update` run both ways. Each run starts from a fresh copy of the pair (made in
#     --prepare, not timed), in the same file system as PAIR_DIR.
# The ratios to rsync are printed at the end.
set -euo pipefail
build=$(realpath "$1") pair=$(realpath "$2") runs=${3:-5}
tandrel=$build/app/Tandrel
bench=$build/bench/plan/tandrel-plan-bench
work=$(mktemp -d "$pair/../plan-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data

# The plan and rsync's dry run see the same differences before anything is timed.
planned=$("$tandrel" --plan "$pair/upper" "$pair/lower" | wc -l) || true
echo "the plan has $planned lines"
hyperfine --style basic --warmup 1 --runs "$runs" -N --export-json "$work/plan.json" \
  -n plan "$tandrel --plan $pair/upper $pair/lower" \
  -n rsync-dry-run "sh -c 'rsync -ani --dry-run --update $pair/upper/ $pair/lower/; rsync -ani --dry-run --update $pair/lower/ $pair/upper/'" \
  >/dev/null || true

fresh="rm -rf '$work/u' '$work/l'; cp -a '$pair/upper' '$work/u'; cp -a '$pair/lower' '$work/l'; sync"
hyperfine --style basic --runs "$runs" --prepare "$fresh" --export-json "$work/run.json" \
  -n run "'$bench' run '$work/u' '$work/l'" \
  -n rsync "rsync -a --update '$work/u/' '$work/l/' && rsync -a --update '$work/l/' '$work/u/'" \
  >/dev/null
# After a run the pair is in step.
eval "$fresh"
"$bench" run "$work/u" "$work/l"
left=$("$tandrel" --plan "$work/u" "$work/l" | wc -l) || true
echo "lines left in the plan after a run: $left"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
for name, base in (("plan", "rsync-dry-run"), ("run", "rsync")):
    results = {r["command"]: r for r in json.load(open(f"{work}/{name}.json"))["results"]}
    a, b = results[name], results[base]
    print(f"{name}: {a['mean'] * 1000:.1f} ms ± {a['stddev'] * 1000:.1f}, "
          f"{base}: {b['mean'] * 1000:.1f} ms ± {b['stddev'] * 1000:.1f}, "
          f"ratio {a['mean'] / b['mean']:.3f}x")
PY
