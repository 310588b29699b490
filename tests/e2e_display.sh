#!/bin/sh
# The private display of the end-to-end scripts outlives its clients. A server that starts over
# whenever its last client leaves refuses a program connecting meanwhile, and Qt ends such a
# program with an abort: starts under Xvfb would then fail now and then for no fault of theirs.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $1"; exit 1; }
start_display
# A property on the root window lasts only as long as the server does not start over.
xprop -root -f TRACEBOOK_MARK 8s -set TRACEBOOK_MARK kept
sleep 0.3
xprop -root TRACEBOOK_MARK | grep -q '"kept"' || fail "the display started over when its client left"

# The program started side by side with other clients coming and going: every start paints.
mkdir -p "$WORK/.config"
pids=
for i in 1 2 3 4; do
  (cd "$WORK" && XDG_CONFIG_HOME="$WORK/.config" "$BIN" --exit-after-first-paint=1 \
    "$SRC/data/example.csv" >"$WORK/out-$i" 2>"$WORK/err-$i") &
  pids="$pids $!"
  xdpyinfo >/dev/null 2>&1 || fail "client $i could not connect"
done
i=0
for pid in $pids; do
  i=$((i + 1))
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || { cat "$WORK/err-$i"; fail "start $i ended with $rc"; }
done
echo "display e2e passed"
