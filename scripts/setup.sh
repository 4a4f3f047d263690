#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and testing Tandrel need, those missing only (the
# tests also mount FAT, exFAT and NTFS images, reach an sshfs share served on this machine and
# check the package with lintian; window tests also run under a Wayland compositor and with a
# screen reader listening), and makes the locales the tests use. Runs apt-get and
# locale-gen as root, or through sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libgl-dev libglib2.0-dev libgtest-dev liburing-dev libicu-dev
  qt6-translations-l10n
  locales
  diffutils fonts-vlgothic poppler-utils
  desktop-file-utils appstream dpkg-dev file groff-base qt6-svg-dev
  xvfb xauth openbox
  weston qt6-wayland
  orca at-spi2-core dbus-daemon
  libblkid-dev libgit2-dev git zlib1g-dev
  e2fsprogs util-linux mount fuse3 exfat-fuse exfatprogs fusefat dosfstools ntfs-3g
  sshfs openssh-server openssh-client
  lintian hyperfine rsync libfuse3-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the tests run the program under (the tests can also make them for themselves,
# more slowly): the name the tests use, then the locale's line in /etc/locale.gen as
# /usr/share/i18n/SUPPORTED writes it. Each is named in /etc/locale.gen, so that Debian's
# `locales` package makes it again whenever it rebuilds the locales (as an upgrade does), and
# is made here by locale-gen only where it is missing.
locale_gen=/etc/locale.gen
make_locales=0
while read -r name locale charmap; do
  entry="$locale $charmap"
  if ! grep -qxF "$entry" "$locale_gen" 2>/dev/null; then
    pattern="^#[[:space:]]*${entry//./\\.}[[:space:]]*\$"
    if grep -q "$pattern" "$locale_gen" 2>/dev/null; then
      echo "Naming the locale $locale in $locale_gen"
      "${sudo[@]}" sed -i "0,/$pattern/s//$entry/" "$locale_gen"
    else
      echo "Adding the locale $locale to $locale_gen"
      echo "$entry" | "${sudo[@]}" tee -a "$locale_gen" >/dev/null
    fi
  fi
  if ! LC_ALL="$name" locale charmap 2>/dev/null | grep -qx "$charmap"; then make_locales=1; fi
done <<'LOCALES'
ja_JP.UTF-8 ja_JP.UTF-8 UTF-8
en_US.UTF-8 en_US.UTF-8 UTF-8
de_DE.UTF-8 de_DE.UTF-8 UTF-8
sv_SE.UTF-8 sv_SE.UTF-8 UTF-8
ja_JP.eucJP ja_JP.EUC-JP EUC-JP
LOCALES
if [ "$make_locales" -eq 1 ]; then
  echo "Making the locales named in $locale_gen that are missing"
  "${sudo[@]}" locale-gen --keep-existing
fi
