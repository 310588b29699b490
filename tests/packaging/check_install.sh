#!/bin/sh
# Installs the build into a temporary prefix, as `cmake --install` does for a
# user, and checks what a desktop needs: the program, a valid desktop entry,
# valid AppStream metainfo, the icons in every size, the licence, and nothing
# else (no tests, benchmarks or libraries).
set -eu
BUILD=$1
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
ID=org.tracebook.Tracebook
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install"

[ -x "$PREFIX/bin/tracebook" ] || fail "bin/tracebook missing or not executable"
desktop-file-validate "$PREFIX/share/applications/$ID.desktop" || fail "desktop entry invalid"
grep -qx "Icon=$ID" "$PREFIX/share/applications/$ID.desktop" || fail "desktop entry names another icon"
grep -qx "TryExec=tracebook" "$PREFIX/share/applications/$ID.desktop" || fail "no TryExec"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml" || fail "metainfo invalid"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$PREFIX/share/metainfo/$ID.metainfo.xml" ||
  fail "metainfo licence"
grep -q '<release version="1.0"' "$PREFIX/share/metainfo/$ID.metainfo.xml" || fail "no 1.0 release"

for size in 16 22 24 32 48 64 128 256; do
  icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png"
  [ -s "$icon" ] || fail "no ${size}x${size} icon"
  actual=$(identify -format '%wx%h' "$icon")
  [ "$actual" = "${size}x${size}" ] || fail "${size}x${size} icon is $actual"
done
svg="$PREFIX/share/icons/hicolor/scalable/apps/$ID.svg"
grep -q '<svg' "$svg" || fail "no scalable icon"

cmp -s "$PREFIX/share/doc/tracebook/LICENSE" /usr/share/common-licenses/GPL-3 ||
  fail "licence is not the GPL 3 text"

expected="bin/tracebook
share/applications/$ID.desktop
share/doc/tracebook/LICENSE
share/doc/tracebook/README.md
share/doc/tracebook/copyright
share/icons/hicolor/128x128/apps/$ID.png
share/icons/hicolor/16x16/apps/$ID.png
share/icons/hicolor/22x22/apps/$ID.png
share/icons/hicolor/24x24/apps/$ID.png
share/icons/hicolor/256x256/apps/$ID.png
share/icons/hicolor/32x32/apps/$ID.png
share/icons/hicolor/48x48/apps/$ID.png
share/icons/hicolor/64x64/apps/$ID.png
share/icons/hicolor/scalable/apps/$ID.svg
share/metainfo/$ID.metainfo.xml"
actual=$(cd "$PREFIX" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] || {
  echo "installed files differ from the expected list:"
  echo "$actual"
  exit 1
}
echo "install tree passed"
