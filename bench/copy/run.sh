#!/usr/bin/env bash
# bench/copy/run.sh BUILD_DIR [SIZE_MIB] [ROUNDS] [RUNS]
#
# Times the copy of one file of SIZE_MIB (default 1024) as the copy commands make it (through
# the platform layer on a thread of its own, watched by the progress window, synced before the
# rename: "window") side by side with `cp --preserve=timestamps` followed by `sync` of the copy
# ("cp+sync"), the same copy unwatched on one thread ("direct"), and a bare cp, which leaves
# the data in the page cache ("cp"). The disk is shared, so the commands take turns: ROUNDS
# (default 5) runs of hyperfine with RUNS (default 2) runs of each command, and the ratios to
# cp+sync are given for each round and as a range. Every run starts with no target and the
# disk synced; all of them read the source from the page cache. The files are made in $TMPDIR
# (or /tmp) and removed at the end. Needs hyperfine.
set -euo pipefail
build=$(realpath "$1") size=${2:-1024} rounds=${3:-5} runs=${4:-2}
bench="$build/bench/copy/tandrel-copy-bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c "$((size << 20))" /dev/urandom >"$work/source.bin"
sync
for round in $(seq "$rounds"); do
  hyperfine --style basic --runs "$runs" \
    --prepare "rm -f '$work/copy.bin'; sync" \
    --export-json "$work/round$round.json" \
    -n window "'$bench' '$work/source.bin' '$work/copy.bin'" \
    -n 'cp+sync' "cp --preserve=timestamps '$work/source.bin' '$work/copy.bin' && sync '$work/copy.bin'" \
    -n direct "'$bench' --direct '$work/source.bin' '$work/copy.bin'" \
    -n cp "cp --preserve=timestamps '$work/source.bin' '$work/copy.bin'" >/dev/null
done
python3 - "$work" "$rounds" <<'PY'
import json, sys
work, rounds = sys.argv[1], int(sys.argv[2])
ratios = {"window": [], "direct": [], "cp": []}
for round in range(1, rounds + 1):
    results = {r["command"]: r for r in json.load(open(f"{work}/round{round}.json"))["results"]}
    base = results["cp+sync"]["mean"]
    line = [f"round {round}: cp+sync {base:.2f} s"]
    for name in ratios:
        ratio = results[name]["mean"] / base
        ratios[name].append(ratio)
        line.append(f"{name} {results[name]['mean']:.2f} s ({ratio:.3f}x)")
    print(", ".join(line))
for name, values in ratios.items():
    values.sort()
    print(f"{name:>7} / cp+sync: {values[0]:.3f}x .. {values[-1]:.3f}x, "
          f"median {values[len(values) // 2]:.3f}x over {rounds} rounds")
PY
