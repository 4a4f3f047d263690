#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a window test under a real Wayland compositor, as on a Wayland desktop: a private weston
# on its headless back end (its own runtime folder and socket), then the test on Qt's Wayland
# platform. The test's exit status is the script's.
# usage: under-wayland.sh TEST [ARGUMENTS...]
set -u

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
socket=tandrel-test
weston --backend=headless-backend.so --socket="$socket" --width=1280 --height=1024 \
  --idle-time=0 --no-config >"$runtime/log" 2>&1 &
compositor=$!
# Waited for up to a minute: on a busy machine weston starts slowly. The socket's lock file
# comes before the socket, which comes once weston listens.
tries=0
until [ -S "$runtime/$socket" ] && grep -q "launching" "$runtime/log"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ] || ! kill -0 "$compositor" 2>/dev/null; then
    echo "weston did not start:" >&2
    cat "$runtime/log" >&2
    kill "$compositor" 2>/dev/null
    rm -rf "$runtime"
    exit 1
  fi
  sleep 0.05
done

WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
status=$?
kill "$compositor" 2>/dev/null
wait "$compositor" 2>/dev/null
rm -rf "$runtime"
exit "$status"
