#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/copy/run.sh BUILD_DIR [SIZE_MIB] [ROUNDS] [RUNS]
#
# Times the copy of one file of SIZE_MIB (default 1024) as the copy commands make it (through
# the platform layer on a thread of its own, watched by the progress window, synced before the
# rename: "window") side by side with `cp --preserve=timestamps` followed by `sync` of the copy
# ("cp+sync") and the same copy unwatched on one thread ("direct"); a bare cp, which leaves the
# data in the page cache, is timed after them for reference. The disk is shared, so the
# commands take turns: ROUNDS (default 5) runs of hyperfine with RUNS (default 2) runs of each
# command, in turned order from round to round. The ratios to cp+sync are given for each round
# and as a range: of the whole processes, and of the copy alone (the benchmark's own clock,
# without its start and Qt's, which the running program has long behind it; cp and sync start
# in a millisecond). Every run starts with no target and the disk synced; all of them read the
# source from the page cache. The files are made in $TMPDIR (or /tmp) and removed at the end.
# Needs hyperfine.
set -euo pipefail
build=$(realpath "$1") size=${2:-1024} rounds=${3:-5} runs=${4:-2}
bench="$build/bench/copy/tandrel-copy-bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c "$((size << 20))" /dev/urandom >"$work/source.bin"
sync
export TANDREL_COPY_TIMES="$work/copy-times.txt"
names=(window 'cp+sync' direct)
commands=("'$bench' '$work/source.bin' '$work/copy.bin'"
  "cp --preserve=timestamps '$work/source.bin' '$work/copy.bin' && sync '$work/copy.bin'"
  "'$bench' --direct '$work/source.bin' '$work/copy.bin'")
for round in $(seq "$rounds"); do
  # The first command of a round runs in the wake of the round before; the order turns round.
  order=(0 1 2)
  [ $((round % 2)) -eq 0 ] && order=(2 1 0)
  args=()
  for i in "${order[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
  hyperfine --style basic --runs "$runs" --prepare "rm -f '$work/copy.bin'; sync" \
    --export-json "$work/round$round.json" "${args[@]}" >/dev/null
done
# A bare cp, for reference only: it leaves the copy in the page cache for the disk to take
# later, so it runs once all the rounds are done.
hyperfine --style basic --runs "$runs" --prepare "rm -f '$work/copy.bin'; sync" \
  --export-json "$work/cp.json" -n cp \
  "cp --preserve=timestamps '$work/source.bin' '$work/copy.bin'" >/dev/null
python3 - "$work" "$rounds" "$runs" <<'PY'
import json, sys
work, rounds, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
copies = {"window": [], "direct": []}
for line in open(f"{work}/copy-times.txt"):
    mode, seconds = line.split()
    copies[mode].append(float(seconds))
ratios = {"window": [], "direct": [], "window copy": [], "direct copy": []}
for round in range(1, rounds + 1):
    results = {r["command"]: r for r in json.load(open(f"{work}/round{round}.json"))["results"]}
    base = results["cp+sync"]["mean"]
    means = {name: results[name]["mean"] for name in ("window", "direct")}
    for mode in ("window", "direct"):
        # hyperfine runs each command exactly `runs` times per round (no warm-up runs).
        took = copies[mode][(round - 1) * runs:round * runs]
        means[mode + " copy"] = sum(took) / len(took)
    line = [f"round {round}: cp+sync {base:.2f} s"]
    for name, mean in means.items():
        ratios[name].append(mean / base)
        line.append(f"{name} {mean:.2f} s ({mean / base:.3f}x)")
    print(", ".join(line))
cp = json.load(open(f"{work}/cp.json"))["results"][0]["mean"]
allBase = [r["mean"] for round in range(1, rounds + 1)
           for r in json.load(open(f"{work}/round{round}.json"))["results"] if r["command"] == "cp+sync"]
print(f"bare cp after the rounds: {cp:.2f} s, {cp / (sum(allBase) / len(allBase)):.3f}x of the "
      f"mean cp+sync")
for name, values in ratios.items():
    values.sort()
    print(f"{name:>11} / cp+sync: {values[0]:.3f}x .. {values[-1]:.3f}x, "
          f"median {values[len(values) // 2]:.3f}x over {rounds} rounds")
PY
