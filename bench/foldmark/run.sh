#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/foldmark/run.sh BUILD_DIR [COUNT] [ROUNDS]
#
# Times, as whole processes side by side (hyperfine), the marking of two lists of COUNT files
# (100,000 by default) ROUNDS times (10): where no folder folds case, where one does and the
# walk pairs every name, and where one does and every name is left to the folded pass.
set -euo pipefail
build=$1 count=${2:-100000} rounds=${3:-10}
bench=$build/bench/foldmark/tandrel-foldmark-bench
hyperfine --warmup 1 --runs 10 -N --export-markdown /dev/stdout \
  -n plain "$bench plain $count $rounds" \
  -n folds-same "$bench folds-same $count $rounds" \
  -n folds-all "$bench folds-all $count $rounds"
