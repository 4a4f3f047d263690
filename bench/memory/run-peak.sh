#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/memory/run-peak.sh BUILD_DIR [FILES]
#
# The peak memory of the plan of a pair of FILES (1,000,000) files in FILES/10 folders with 300
# differences (bench/instep/make_trees.py) with the memory of its files in step (under 150 MB),
# and the memory's bytes per file on disk. The pair is made in $TMPDIR (or /tmp) and removed.
set -euo pipefail
build=$(realpath "$1") files=${2:-1000000}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-memory-peak-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
python3 "$here/../instep/make_trees.py" "$work" "$files" $((files / 10)) 300
"$build/bench/memory/tandrel-memory-bench" record "$work/upper" "$work/lower"
"$build/bench/memory/tandrel-memory-bench" peak "$work/upper" "$work/lower"
