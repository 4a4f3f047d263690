#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/far/run.sh BUILD_DIR PAIR_DIR [RTT_MS...]
#
# The first look at a pair whose lower folder lies across a far link. PAIR_DIR holds upper/ and
# lower/ (made by `bench/instep/make_trees.py PAIR_DIR 20000 2000 300`). The lower folder is
# served by an sshd of this script's own on 127.0.0.1 and reached through delay_proxy.py, which
# delays every chunk by half of RTT_MS (20 unless given; several may be given), and mounted with
# sshfs afresh before every run, so that its cache starts empty. Timed by hyperfine side by side:
# `Tandrel --plan` (and, with BEFORE naming an earlier build's Tandrel, that one), the window's
# folder states (tandrel-instep-bench steps, at the window's background priority), and
# read_tree.py, a plain walk of the lower tree with 64 folders in flight, against rsync's dry run
# both ways over the same link. RUNS sets hyperfine's count (3 unless given). The load of
# the machine is printed before and after each round trip.
#
# Before the timed runs, one plan is run over a mount that logs sshfs's SFTP requests: the
# requests of each kind per folder read, and the most threads sshfs ran meanwhile. Two of them
# are sshfs's own (the session's and the one that reads the replies); the others serve the
# kernel's requests, one each, however many a program keeps in flight. A folder costs sshfs two
# round trips in one of them (OPENDIR; then READDIR asked twice at once, the names with their
# details, which sshfs keeps, so the details read right after cost none, and the folder's end;
# CLOSE is not waited for), which bounds any walk of the lower tree through the mount: that
# least time is printed.
#
# Root only: it runs in a mount namespace of its own, which takes the mount with it when it ends;
# it stops the sshd and the proxies it started. Only loopback addresses are used.
set -euo pipefail
if [ -z "${TANDREL_FAR_NAMESPACE:-}" ]; then
  exec env TANDREL_FAR_NAMESPACE=1 unshare -m --propagation private "$0" "$@"
fi
build=$(realpath "$1") pair=$(realpath "$2")
shift 2
rtts=("$@")
[ ${#rtts[@]} -eq 0 ] && rtts=(20)
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
pids=()
cleanup() {
  umount "$work/mnt" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_for_port() {
  for _ in $(seq 100); do
    python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' \
      "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing answers on 127.0.0.1:$1" >&2
  return 1
}

ssh-keygen -q -t ed25519 -N "" -f "$work/host_key"
ssh-keygen -q -t ed25519 -N "" -f "$work/client_key"
install -m 600 "$work/client_key.pub" "$work/authorized_keys"
port=$(free_port)
cat >"$work/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
Subsystem sftp internal-sftp
CONFIG
mkdir -p /run/sshd "$work/mnt"
/usr/sbin/sshd -D -f "$work/sshd_config" &
pids+=($!)
wait_for_port "$port"
options="-o IdentityFile=$work/client_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR"

# One plan over a mount that logs every SFTP request; what it asked for per folder, and the most
# threads sshfs ran meanwhile.
requests() {
  sshfs "root@127.0.0.1:$pair/lower" "$work/mnt" -p "$1" $options -f -o sshfs_debug \
    2>"$work/requests.log" &
  local sshfs_pid=$! most=0 threads
  for _ in $(seq 100); do mountpoint -q "$work/mnt" && break; sleep 0.1; done
  "$build/app/Tandrel" --plan "$pair/upper" "$work/mnt" >/dev/null &
  local plan_pid=$!
  while kill -0 "$plan_pid" 2>/dev/null; do
    threads=$(ls "/proc/$sshfs_pid/task" 2>/dev/null | wc -l)
    [ "$threads" -gt "$most" ] && most=$threads
    sleep 0.2
  done
  wait "$plan_pid" || true
  umount "$work/mnt"
  wait "$sshfs_pid" || true
  local folders
  folders=$(find "$pair/lower" -type d | wc -l)
  echo "SFTP requests per folder of the lower tree ($folders folders), most sshfs threads: $most"
  grep -o '^\[[0-9]*\] [A-Z_]*' "$work/requests.log" | awk -v f="$folders" \
    '{n[$2]++} END {for (k in n) printf "  %-10s %6d  %.2f per folder\n", k, n[k], n[k] / f}'
  awk -v f="$folders" -v t="$most" -v r="$2" 'BEGIN {
    w = t > 2 ? t - 2 : 1
    printf "least time of any walk through the mount: %d folders x 2 round trips / %d at once = %.1f s\n",
      f, w, f * 2 * r / 1000 / w }'
}

for rtt in "${rtts[@]}"; do
  proxy=$(free_port)
  python3 "$here/delay_proxy.py" "$proxy" "$port" "$rtt" &
  proxy_pid=$!
  pids+=("$proxy_pid")
  wait_for_port "$proxy"
  mount="umount $work/mnt 2>/dev/null; sshfs root@127.0.0.1:$pair/lower $work/mnt -p $proxy $options"
  ssh="ssh -p $proxy $options"
  rsync_both="rsync -ani --dry-run --update -e '$ssh' $pair/upper/ root@127.0.0.1:$pair/lower/ >/dev/null;"
  rsync_both+=" rsync -ani --dry-run --update -e '$ssh' root@127.0.0.1:$pair/lower/ $pair/upper/ >/dev/null"
  before=()
  [ -n "${BEFORE:-}" ] && before=(-n before "$BEFORE --plan $pair/upper $work/mnt")
  echo "round trip $rtt ms; load: $(cat /proc/loadavg)"
  requests "$proxy" "$rtt"
  hyperfine -i --runs "${RUNS:-3}" --prepare "$mount" \
    -n plan "$build/app/Tandrel --plan $pair/upper $work/mnt" \
    "${before[@]}" \
    -n window-states "$build/bench/instep/tandrel-instep-bench steps --background $pair/upper $work/mnt" \
    -n read-lower "python3 $here/read_tree.py $work/mnt 64" \
    -n rsync-both-ways "$rsync_both"
  echo "load: $(cat /proc/loadavg)"
  umount "$work/mnt" 2>/dev/null || true
  kill "$proxy_pid"
done
