#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/slowfs/run.sh BUILD_DIR PAIR_DIR [DELAY_US] [-- BENCH ARGS...]
#
# Mounts PAIR_DIR/upper and PAIR_DIR/lower (made by make_pair.py) through tandrel-slowfs, runs
# tandrel-bench over the two mounts (one round unless other arguments are given), and unmounts.
# Needs /dev/fuse and fusermount3 (Debian fuse3).
set -euo pipefail
build=$1 pair=$2 delay=${3:-200}
shift $(( $# >= 3 ? 3 : 2 ))
[ "${1:-}" = "--" ] && shift
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--rounds 1)
. "$(dirname "$0")/mount-pair.sh"
mount_slow_pair "$build" "$pair" "$delay"
"$build/bench/tandrel-bench" "${args[@]}" "$mounts/upper" "$mounts/lower"
