#!/bin/sh
# Builds the Debian package with CPack into OUT and checks it: one .deb whose
# dependencies were computed from the libraries the program links, holding
# the program, desktop entry, metainfo, icons and licence under /usr.
set -eu
BUILD=$1
OUT=$2
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$OUT"
mkdir -p "$OUT"
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$OUT" >"$OUT/cpack.log" 2>&1 || {
  cat "$OUT/cpack.log"
  fail "cpack"
}
set -- "$OUT"/*.deb
[ $# -eq 1 ] && [ -s "$1" ] || fail "expected one package, found: $*"
DEB=$1
ID=org.tracebook.Tracebook

[ "$(dpkg-deb -f "$DEB" Package)" = tracebook ] || fail "package name"
[ "$(dpkg-deb -f "$DEB" Version)" = 1.0 ] || fail "version $(dpkg-deb -f "$DEB" Version)"
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libc6 libqt5widgets5 libqt5printsupport5 libqcustomplot2.1; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

contents=$(dpkg-deb -c "$DEB" | awk '{print $NF}')
for f in ./usr/bin/tracebook \
  ./usr/share/applications/$ID.desktop \
  ./usr/share/metainfo/$ID.metainfo.xml \
  ./usr/share/icons/hicolor/48x48/apps/$ID.png \
  ./usr/share/icons/hicolor/256x256/apps/$ID.png \
  ./usr/share/icons/hicolor/scalable/apps/$ID.svg \
  ./usr/share/doc/tracebook/LICENSE \
  ./usr/share/doc/tracebook/copyright; do
  echo "$contents" | grep -qx "$f" || fail "package lacks $f"
done
echo "$contents" | grep -q '^\./usr/local' && fail "files under /usr/local"
echo "package passed: $(basename "$DEB"), Depends: $depends"
