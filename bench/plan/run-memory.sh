#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/plan/run-memory.sh BUILD_DIR [FILES]
#
# The peak memory of the plan of a pair of FILES (1,000,000) files in FILES/10 folders with 300
# differences (bench/instep/make_trees.py): the plan is worked out in a process of its own, which
# tells its peak resident size. The pair is made in $TMPDIR (or /tmp) and removed at the end.
set -euo pipefail
build=$(realpath "$1") files=${2:-1000000}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-plan-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/../instep/make_trees.py" "$work" "$files" $((files / 10)) 300
"$build/bench/plan/tandrel-plan-bench" memory "$work/upper" "$work/lower"
