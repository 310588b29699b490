#!/bin/sh
# A template with many diagrams and one damaged diagram file far down, opened in the real program
# in a real window: the window shows the template, and the damaged file, which loading alone does
# not find out, still ends in a message once the diagrams have been parsed in the background;
# the program goes on and quits normally.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display
cd "$WORK"

fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr" 2>/dev/null; exit 1; }

python3 - <<'PY'
import math
def svg(i, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200" '
            'viewBox="0 0 400 200"><desc></desc>' + body)
html = '<html><body>'
for i in range(12):
    points = ' '.join('%d,%.1f' % (x, 100 + 60 * math.sin(x / (10.0 + i))) for x in range(0, 400, 4))
    name = 't-diagram-%016x.svg' % (i + 1)
    open(name, 'w').write(svg(i, '<rect width="400" height="200" fill="#ffffff"/>'
                                 '<polyline fill="none" stroke="#c00000" stroke-width="2" points="'
                                 + points + '"/></svg>'))
    html += '<p>Run %d</p><p><img src="%s" /></p>' % (i + 1, name)
# Its root is fine, the rest is cut off.
open('t-diagram-00000000000000aa.svg', 'w').write(svg(0, '<g><rect width="4"'))
html += '<p>Last run</p><p><img src="t-diagram-00000000000000aa.svg" /></p></body></html>'
open('t.html', 'w').write(html)
PY

XDG_CONFIG_HOME="$WORK/.config" "$BIN" --template t.html >"$WORK/stdout" 2>"$WORK/stderr" &
APP_PID=$!
WIN=$(wait_window "t.html - .*") || fail "the template was not opened"
box=""
for _ in $(seq 100); do
  box=$(xdotool search --onlyvisible --name ".*Tracebook.*" 2>/dev/null | grep -vx "$WIN" | head -n1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no message about the damaged diagram"
screenshot root "$WORK/message.png"
[ -n "${TRACEBOOK_KEEP:-}" ] && cp "$WORK/message.png" "$TRACEBOOK_KEEP/damaged-diagram.png"
kill -0 "$APP_PID" || fail "the program ended"
xdotool windowfocus --sync "$box" 2>/dev/null || true
sleep 0.5
xdotool key Return
wait_gone "$box" || fail "the message stayed open"
screenshot "$WIN" "$WORK/opened.png"
[ -n "${TRACEBOOK_KEEP:-}" ] && cp "$WORK/opened.png" "$TRACEBOOK_KEEP/many-diagrams.png"
quit_app
echo "template diagrams: shown, the damaged one reported once parsed"
