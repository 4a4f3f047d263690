#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a configured and built tree (default: build/default), checks
# it with lintian (any error or warning fails), checks its desktop entry, metainfo and manual
# page, unpacks it and runs the unpacked program.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build/default}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=("$work"/out/*.deb)
[ ${#deb[@]} -eq 1 ] || { echo "expected one package, found: ${deb[*]}"; exit 1; }
echo "== $(basename "${deb[0]}")"
dpkg-deb --field "${deb[0]}" Package Version Depends

# Debian's own checks: the informational tags are shown, errors and warnings fail.
lintian --info --display-info --fail-on error,warning "${deb[0]}"

# The libraries' packages come from the binary (shlibdeps).
depends="$(dpkg-deb --field "${deb[0]}" Depends)"
for lib in libqt6widgets6 libqt6printsupport6 libglib2.0-0 libc6 diffutils; do
  grep -q "$lib" <<<"$depends" || { echo "Depends lacks $lib: $depends"; exit 1; }
done

root="$work/root"
dpkg-deb -x "${deb[0]}" "$root"
id=com.quorrin.Tandrel
for f in usr/bin/Tandrel "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
         "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/icons/hicolor/64x64/apps/$id.png" \
         usr/share/man/man1/Tandrel.1.gz usr/share/doc/tandrel/copyright \
         usr/share/doc/tandrel/changelog.gz; do
  [ -s "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
done
file "$root/usr/share/icons/hicolor/64x64/apps/$id.png" | grep -q "PNG image data, 64 x 64" ||
  { echo "the PNG icon is not 64 x 64"; exit 1; }

desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
warnings="$(zcat "$root/usr/share/man/man1/Tandrel.1.gz" | groff -t -man -ww -z -Tutf8 2>&1)"
[ -z "$warnings" ] || { echo "manual page: $warnings"; exit 1; }

# The unpacked program answers without a display.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/Tandrel" --version)"
[ "$version" = "Tandrel 1.0" ] || { echo "unexpected version: $version"; exit 1; }
echo "package checked: $version"
