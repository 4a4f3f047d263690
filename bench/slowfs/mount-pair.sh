# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the slow-mount benchmarks. mount_slow_pair BUILD_DIR PAIR_DIR DELAY_US mounts
# PAIR_DIR/upper and PAIR_DIR/lower through tandrel-slowfs (every request waits DELAY_US) below a
# new temporary folder, which it names in $mounts; both are unmounted and removed when the
# script exits. Needs /dev/fuse and fusermount3 (Debian fuse3).
unmount_slow_pair() {
  fusermount3 -u "$mounts/upper" 2>/dev/null || true
  fusermount3 -u "$mounts/lower" 2>/dev/null || true
  rmdir "$mounts/upper" "$mounts/lower" "$mounts"
}
mount_slow_pair() {
  local build=$1 pair=$2 delay=$3 side
  mounts=$(mktemp -d)
  mkdir "$mounts/upper" "$mounts/lower"
  trap unmount_slow_pair EXIT
  for side in upper lower; do
    "$build/bench/slowfs/tandrel-slowfs" --delay-us "$delay" "$pair/$side" "$mounts/$side"
  done
}
