#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a window test with a real screen reader listening: a private Xvfb, a session bus of its
# own (which starts the accessibility bus on demand), and Orca with speech and braille off and
# its debug log on. The test reads in that log what Orca would have said; the log's name is in
# TANDREL_ORCA_LOG. The test's exit status is the script's.
# usage: under-screen-reader.sh TEST [ARGUMENTS...]
set -u

if [ -z "${TANDREL_UNDER_XVFB:-}" ]; then
  TANDREL_UNDER_XVFB=1 exec xvfb-run --auto-servernum \
    --server-args="-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
# Orca and the accessibility bus keep their settings here, not in the user's home.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
log="$work/orca.log"
# Orca writes its log through a buffer, in blocks, unless the log is a terminal: it is given a
# pseudo-terminal, whose every line `script` passes on to the log file at once.
LANG=C.UTF-8 script --quiet --flush --command "orca --replace \
  --disable speech,braille,main-window,splash-window --user-prefs '$work/prefs' \
  --debug-file /dev/tty" "$log" >"$work/out" 2>&1 </dev/null &
reader=$!
# Orca listens once it starts its registry's loop; on a busy machine that takes a while.
tries=0
until grep -q "ORCA: Starting registry" "$log" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 2400 ] || ! kill -0 "$reader" 2>/dev/null; then
    echo "Orca did not start:" >&2
    cat "$work/out" "$log" >&2
    kill "$reader" 2>/dev/null
    rm -rf "$work"
    exit 1
  fi
  sleep 0.05
done

TANDREL_ORCA_LOG="$log" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$@"
status=$?
if [ "$status" -ne 0 ] && [ -n "${TANDREL_KEEP_ORCA_LOG:-}" ]; then
  cp "$log" "$TANDREL_KEEP_ORCA_LOG"
fi
kill "$reader" 2>/dev/null
wait "$reader" 2>/dev/null
rm -rf "$work"
exit "$status"
