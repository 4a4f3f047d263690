#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/plan/run-copy.sh BUILD_DIR [RUNS]
#
# The copy throughput of a run: 1 GiB of files on one side only (four of 200 MiB and 1,000 of
# 200 KiB, in 10 folders), carried out by the plan's run (each file written whole beside its
# target and synced before its rename) against `cp -r --preserve=timestamps` followed by
# `sync`. Every run starts with an empty target and the disk synced; the sources are read from
# the page cache. The files are made in $TMPDIR (or /tmp) and removed at the end.
set -euo pipefail
build=$(realpath "$1") runs=${2:-3}
bench=$build/bench/plan/tandrel-plan-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-plan-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data
mkdir -p "$work/src/big" "$work/dst"
for k in 1 2 3 4; do head -c $((200 << 20)) /dev/urandom >"$work/src/big/b$k.bin"; done
for d in $(seq 0 9); do
  mkdir -p "$work/src/small$d"
  for k in $(seq 0 99); do head -c $((200 << 10)) /dev/urandom >"$work/src/small$d/s$k.bin"; done
done
sync
cat "$work"/src/big/* "$work"/src/small*/* >/dev/null
hyperfine --style basic --runs "$runs" --export-json "$work/copy.json" \
  --prepare "rm -rf '$work/dst'; mkdir '$work/dst'; sync" \
  -n run "'$bench' run '$work/src' '$work/dst'" \
  -n cp+sync "cp -r --preserve=timestamps '$work/src/.' '$work/dst/' && sync" >/dev/null
python3 - "$work" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(f"{sys.argv[1]}/copy.json"))["results"]}
run, cp = results["run"]["mean"], results["cp+sync"]["mean"]
gib = 1.0
print(f"run {run:.2f} s ({gib / run * 1024:.0f} MiB/s), cp+sync {cp:.2f} s "
      f"({gib / cp * 1024:.0f} MiB/s): throughput {cp / run:.3f}x of cp+sync")
PY
