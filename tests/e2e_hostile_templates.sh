#!/bin/sh
# Templates from a hostile or careless sender, opened in the real program in
# a real window: what Qt cannot lay out in bounded time is refused with a
# message and the window goes on; what can is opened, lengths kept to the
# page, at once. Each must show its window within wait_window's 10 seconds.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display
cd "$WORK"

fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr" 2>/dev/null; exit 1; }

python3 - <<'PY'
def w(n, s): open(n, 'w').write(s)
w('nested.html', '<html><body>' + '<table><tr><td>' * 5000 + 'x' + '</td></tr></table>' * 5000 + '</body></html>')
w('items.html', '<html><body><ul>' + '<li>x</li>' * 100000 + '</ul></body></html>')
w('padded.html', '<html><body><p>Padded</p><table cellpadding="1e8" border="1e8"><tr><td style="padding:1e8px">cell</td></tr></table></body></html>')
w('pictures.html', '<html><body><p>' + '<img src="m.png">' * 10000 + '</p></body></html>')
PY
convert -size 4x4 xc:blue m.png

# open TEMPLATE: the program with it, once its main window is there
open_template() {
  XDG_CONFIG_HOME="$WORK/.config" "$BIN" --template "$1" >"$WORK/stdout" 2>"$WORK/stderr" &
  APP_PID=$!
  WIN=$(wait_window ".*Tracebook.*") || fail "$1: no window within 10 s"
}

# The refused ones: a message names the template and the bound, the program stays.
for case in "nested.html:tables more than 8 deep" "items.html:more than 2,000 list items"; do
  file=${case%%:*}
  open_template "$file"
  box=""
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name ".*Tracebook.*" 2>/dev/null | grep -vx "$WIN" | head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "$file: no message"
  screenshot root "$WORK/refused.png"
  [ -n "${TRACEBOOK_KEEP:-}" ] && cp "$WORK/refused.png" "$TRACEBOOK_KEEP/refused-$file.png"
  kill -0 "$APP_PID" || fail "$file: the program ended"
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
done

# The ones that open: the window names the template within the 10 seconds.
for file in padded.html pictures.html; do
  open_template "$file"
  wait_window "$file - .*" >/dev/null || fail "$file was not opened"
  screenshot "$WIN" "$WORK/opened.png"
  [ -n "${TRACEBOOK_KEEP:-}" ] && cp "$WORK/opened.png" "$TRACEBOOK_KEEP/opened-$file.png"
  kill -0 "$APP_PID" || fail "$file: the program ended"
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
done
echo "hostile templates: refused with a message or opened at once"
