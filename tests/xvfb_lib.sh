# Shared helpers for the end-to-end scripts: a private Xvfb display, the real
# binary started in a scratch working folder, window lookup and clicks.
set -eu

# start_display [WIDTHxHEIGHT]: a private display, 1600x1000 unless given. It never resets:
# by default the server starts over whenever its last client leaves, and a client connecting
# meanwhile is refused, which Qt answers with an abort before the program has begun.
start_display() {
  # The window must come up on this display, also when the caller's shell ran unit tests
  # offscreen.
  unset QT_QPA_PLATFORM
  for n in $(seq 90 140); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
      Xvfb :$n -screen 0 "${1:-1600x1000}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=:$n
      for _ in $(seq 50); do
        # Another run may have taken the number meanwhile: then our server
        # has exited and the display answering is not ours.
        kill -0 "$XVFB_PID" 2>/dev/null || break
        xdpyinfo >/dev/null 2>&1 && kill -0 "$XVFB_PID" 2>/dev/null && return 0
        sleep 0.1
      done
    fi
  done
  echo "no Xvfb display" >&2
  return 1
}

# start_app BIN WORK: starts the program in the scratch folder WORK, with its output kept
# there and its settings in WORK/.config (never the user's), and sets APP_PID and WIN
# (the main window's id)
start_app() {
  cd "$2"
  XDG_CONFIG_HOME="$2/.config" "$1" >"$2/stdout" 2>"$2/stderr" &
  APP_PID=$!
  WIN=$(wait_window "Orvane Tracebook")
  sleep 1
}

stop_display() {
  [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# wait_window NAME -> prints the window id once a visible window titled NAME is mapped
wait_window() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "window '$1' did not appear" >&2
  return 1
}

# wait_gone WINDOW_ID: until that window is unmapped (a dialog closed)
wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# wait_file PATH: until PATH exists and is not empty
wait_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# click_in WINDOW X Y [BUTTON]: click at window-relative coordinates
click_in() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click "${4:-1}"
  sleep 0.4
}

# answer_dialog TITLE TEXT: type TEXT (if any) into the file dialog's name field, Enter;
# the script defines fail
answer_dialog() {
  dlg=$(wait_window "$1") || fail "no dialog '$1'"
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  sleep 0.8
  if [ -n "$2" ]; then
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
  fi
  xdotool key Return
  wait_gone "$dlg" || fail "dialog '$1' stayed open"
  sleep 0.5
}

# quit_app: presses Quit and expects the program to end with 0; the script defines fail
quit_app() {
  click_in "$WIN" 1290 815
  set +e
  wait_exit "$APP_PID"
  rc=$?
  set -e
  APP_PID=
  [ "$rc" -eq 0 ] || fail "exit code $rc"
}

# screenshot WINDOW FILE
screenshot() {
  import -window "$1" "$2"
}

# wait_exit PID -> exit code of the process, or 124 after a timeout
wait_exit() {
  for _ in $(seq 100); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1" && return 0 || return $?
    fi
    sleep 0.1
  done
  return 124
}
