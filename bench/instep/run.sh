#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/instep/run.sh BUILD_DIR PAIR_DIR [--cold]
#
# Times, as whole processes side by side (hyperfine), the question "which top-level folders of
# PAIR_DIR/upper differ from their namesakes in PAIR_DIR/lower, anywhere below": the program's
# background work (tandrel-instep-bench steps), a plain walk on one thread (walk), and
# rsync -ani --dry-run --update. Make the pair with make_trees.py. With --cold (root, where the
# kernel lets the caches be dropped) every run starts from empty caches.
set -euo pipefail
build=$1 pair=$2 cold=${3:-}
bench=$build/bench/instep/tandrel-instep-bench
args=(--warmup 1 --runs 4 --export-markdown /dev/stdout)
if [ "$cold" = "--cold" ]; then
  echo 3 > /proc/sys/vm/drop_caches || { echo "cannot drop the caches here" >&2; exit 1; }
  args=(--runs 5 --prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'" --export-markdown /dev/stdout)
fi
# The two answers agree before anything is timed.
diff <("$bench" steps "$pair/upper" "$pair/lower" 2>/dev/null) \
     <("$bench" walk "$pair/upper" "$pair/lower" 2>/dev/null)
"$bench" steps "$pair/upper" "$pair/lower" >/dev/null
hyperfine "${args[@]}" -N \
  -n steps "$bench steps $pair/upper $pair/lower" \
  -n one-thread-walk "$bench walk $pair/upper $pair/lower" \
  -n rsync "rsync -ani --dry-run --update $pair/upper/ $pair/lower/"
