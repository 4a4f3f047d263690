#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/instep/run-exclude.sh BUILD_DIR PAIR_DIR
#
# What leaving entries out costs the folder states: the pair of make_trees.py, both trees made
# Git work trees with a .gitignore in every tenth folder, timed (hyperfine, whole processes)
# without any exclusion and with 20 name patterns and the Git option; the ratio of the two
# means is the figure. The .gitignore files and the .git folders are added once and left.
set -euo pipefail
build=$1 pair=$2
bench=$build/bench/instep/tandrel-instep-bench
for side in upper lower; do
  root=$pair/$side
  [ -d "$root/.git" ] || git init -q "$root"
  # Every tenth folder, in the order find lists them, gets the same rules on both sides.
  find "$root" -path "$root/.git" -prune -o -type d -print | sort | awk 'NR % 10 == 0' |
    while read -r folder; do
      printf '*.o\nbuild/\n!keep.o\n' > "$folder/.gitignore"
      touch -d @1600000000 "$folder/.gitignore"
    done
done
patterns=('*.tmp' '~$*' 'Thumbs.db' 'desktop.ini' '.DS_Store' '*.bak' '*.swp' '*.obj'
          'node_modules\' '.git\' '*.pyc' '__pycache__\' '*.log' 'docs\build\' '*.class'
          'target\' '.vs\' '*.suo' '*.user' '!keep.log')
excluded="$bench steps"
for p in "${patterns[@]}"; do excluded+=" --exclude '$p'"; done
excluded+=" --exclude-git $pair/upper $pair/lower"
hyperfine --warmup 1 --runs 10 --export-markdown /dev/stdout \
  -n without "$bench steps $pair/upper $pair/lower" \
  -n "20 patterns and Git" "$excluded"
