#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a window test on a real X server with a real window manager, which frames the windows
# as on a desktop: a private Xvfb (a free display number, its own authority file), openbox
# on it, then the test on Qt's X11 platform. The test's exit status is the script's.
# usage: under-window-manager.sh TEST [ARGUMENTS...]
set -u

if [ -z "${TANDREL_UNDER_XVFB:-}" ]; then
  TANDREL_UNDER_XVFB=1 exec xvfb-run --auto-servernum \
    --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

work=$(mktemp -d)
# openbox runs the start-up command once it manages the screen and its windows.
openbox --sm-disable --startup "touch $work/ready" >"$work/log" 2>&1 &
wm=$!
# Waited for up to a minute: on a busy machine openbox starts slowly.
tries=0
until [ -e "$work/ready" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "openbox did not start:" >&2
    cat "$work/log" >&2
    kill "$wm" 2>/dev/null
    rm -rf "$work"
    exit 1
  fi
  sleep 0.05
done

QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -rf "$work"
exit "$status"
