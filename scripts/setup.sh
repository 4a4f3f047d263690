#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tandrel need; does nothing when all
# of them are present (the tests also mount FAT, exFAT and NTFS images, reach an sshfs share
# served on this machine and check the package with lintian). Runs apt-get as root, or
# through sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libgl-dev libglib2.0-dev libgtest-dev liburing-dev
  diffutils fonts-vlgothic poppler-utils
  desktop-file-utils appstream dpkg-dev file groff-base qt6-svg-dev
  xvfb xauth openbox
  libblkid-dev
  e2fsprogs util-linux mount fuse3 exfat-fuse exfatprogs fusefat dosfstools ntfs-3g
  sshfs openssh-server openssh-client
  lintian hyperfine rsync
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
