#!/bin/bash
# Start-up to the first window: the real binary against a bare Qt widgets program that this
# script builds itself (one QWidget of the window's size, shown, ending right after its first
# paint). Both run in fresh processes under Xvfb, in alternation; the time is the wall clock from
# launching the process to its end, which each makes right after its first paint. Tracebook opens
# a 1 000-sample recording (--exit-after-first-paint needs one; it loads in about a millisecond).
# Median of RUNS (default 15), and the ratio of the medians.
#
#   bench/startup_figures.sh [path/to/tracebook ...]   (default: build/tracebook)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bins=("$@")
[ ${#bins[@]} -gt 0 ] || bins=("$here/../build/tracebook")
runs=${RUNS:-15}
work=$(mktemp -d)
source "$here/../tests/xvfb_lib.sh"
trap 'stop_display; rm -rf "$work"' EXIT

cat >"$work/bare.cpp" <<'CPP'
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <unistd.h>
class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QTimer::singleShot(0, [] { ::_exit(0); }); }
};
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1341, 862);
    window.show();
    return app.exec();
}
CPP
c++ -O2 -fPIC -std=c++17 "$work/bare.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt5Widgets)

awk 'BEGIN {
  printf "Start time,1747132800\nRecording,start-up\ntc,0\nth,50\ned,1\nDuration,1\nTime base,1\n"
  printf "Full scale 1,10\nFull scale 2,10\nFull scale 3,10\nFull scale 4,10\nUnit 1,V\nUnit 2,V\nUnit 3,V\nUnit 4,V\n"
  for (i = 0; i < 1000; i++) printf "%d,%.2f,%.2f,%.2f,%.2f\n", i, i % 10, 2, 3, 4
}' >"$work/small.csv"

start_display 1600x1000
mkdir -p "$work/.config"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
wall_ms() {
  local t0 t1
  t0=$(date +%s%N)
  (cd "$work" && XDG_CONFIG_HOME="$work/.config" "$@" >/dev/null 2>&1) || true
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/bare.times"
for b in "${!bins[@]}"; do : >"$work/bin$b.times"; done
for _ in $(seq "$runs"); do
  wall_ms "$work/bare" >>"$work/bare.times"
  for b in "${!bins[@]}"; do
    wall_ms "${bins[$b]}" --exit-after-first-paint=1 "$work/small.csv" >>"$work/bin$b.times"
  done
done
bare=$(median <"$work/bare.times")
printf '%-60s %6s ms\n' "bare Qt widgets program" "$bare"
for b in "${!bins[@]}"; do
  t=$(median <"$work/bin$b.times")
  printf '%-60s %6s ms  %5.2fx\n' "${bins[$b]}" "$t" "$(echo "$t / $bare" | bc -l)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
