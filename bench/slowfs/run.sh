#!/usr/bin/env bash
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
mounts=$(mktemp -d)
mkdir "$mounts/upper" "$mounts/lower"
cleanup() {
  fusermount3 -u "$mounts/upper" 2>/dev/null || true
  fusermount3 -u "$mounts/lower" 2>/dev/null || true
  rmdir "$mounts/upper" "$mounts/lower" "$mounts"
}
trap cleanup EXIT
for side in upper lower; do
  "$build/bench/slowfs/tandrel-slowfs" --delay-us "$delay" "$pair/$side" "$mounts/$side"
done
"$build/bench/tandrel-bench" "${args[@]}" "$mounts/upper" "$mounts/lower"
