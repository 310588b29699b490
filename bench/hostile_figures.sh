#!/bin/bash
# What the small hostile files of a careless or malicious sender cost: the real binary in a fresh
# process on the command line (--template T --output out.pdf rec.csv), wall time, peak memory and
# exit status per template, beside an ordinary one-page template as the floor, in the same run.
# Every case is cut off after LIMIT seconds (default 120).
#
#   bench/hostile_figures.sh [path/to/tracebook]   (default: build/tracebook)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/tracebook}
[ -x "$bin" ] || { echo "no tracebook binary (give its path)" >&2; exit 1; }
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
limit=${LIMIT:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Qt's warning about it would take the place of the program's first message.
mkdir -m 700 runtime
export XDG_RUNTIME_DIR=$work/runtime

head -n 15 "$here/../data/example.csv" | sed '6s/.*/Duration,2/' > rec.csv
sed -n '16,2015p' "$here/../data/example.csv" >> rec.csv

python3 - <<'PY'
import random, shutil, struct, zlib
def w(n, s): open(n, 'w').write(s)
def png(width, height):
    raw = b''.join(b'\x00' + b'\x00' * (width * 3) for _ in range(height))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
open('p.png', 'wb').write(png(40, 30))
# A 1 KB run-length-encoded BMP of 10 000 x 9 999 pixels, 20 copies.
palette = b''.join(struct.pack('<BBBB', i, i, i, 0) for i in range(256))
data = b'\x00\x01'
offset = 14 + 40 + len(palette)
bomb = (b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset)
        + struct.pack('<IiiHHIIiiII', 40, 10000, 9999, 1, 8, 1, len(data), 2835, 2835, 256, 0) + palette + data)
for i in range(20): open('bomb%d.bmp' % i, 'wb').write(bomb)
# A 7.9 MB diagram file.
parts = ['<svg width="600" height="400" viewBox="0 0 600 400" xmlns="http://www.w3.org/2000/svg"><g fill="none" stroke="#ff0000">']
size = len(parts[0])
random.seed(1)
while size < 7900000:
    d = '<path d="M%d,%d L%d,%d L%d,%d"/>\n' % tuple(random.randint(0, 400) for _ in range(6))
    parts.append(d); size += len(d)
parts.append('</g></svg>')
w('t-diagram-0123456789abcdef.svg', ''.join(parts))

body = lambda s: '<html><body>' + s + '</body></html>'
w('floor.html', body('<h1>Report {{recording}}</h1><p>{{samples}} samples, P1 from {{min1}} to {{max1}}.</p><p><img src="p.png"></p>'))
w('tables-nested-5000.html', body('<table><tr><td>' * 5000 + 'x' + '</td></tr></table>' * 5000))
w('tables-nested-18.html', body('<table><tr><td>' * 18 + 'x' + '</td></tr></table>' * 18))
w('cellpadding-1e8.html', '<table cellpadding="1e8"><tr><td>x</td></tr></table>')
w('pictures-1000-one-paragraph.html', body('<p>' + '<img src="p.png">' * 1000 + '</p>'))
w('pictures-10000-one-paragraph.html', body('<p>' + '<img src="p.png">' * 10000 + '</p>'))
w('pictures-10000-paragraphs.html', body('<p><img src="p.png"></p>' * 10000))
w('pictures-3000-missing.html', body('<p>' + ''.join('<img src="m%d.png">' % i for i in range(3000)) + '</p>'))
w('list-items-100000.html', body('<ul>' + '<li>x</li>' * 100000 + '</ul>'))
w('divs-20000-nested.html', body('<div>' * 20000 + 'x' + '</div>' * 20000))
w('spans-20000-nested.html', body('<span>' * 20000 + 'x' + '</span>' * 20000))
w('diagram-7.9MB-20-references.html', body('<p><img src="t-diagram-0123456789abcdef.svg"></p>' * 20))
w('bmp-bombs-20.html', body('<p>' + ''.join('<img src="bomb%d.bmp">' % i for i in range(20)) + '</p>'))
PY

printf '| Template | Size | Exit | Wall | Peak memory | First line on stderr |\n| --- | --- | --- | --- | --- | --- |\n'
for t in floor.html tables-nested-5000.html tables-nested-18.html cellpadding-1e8.html \
    pictures-1000-one-paragraph.html pictures-10000-one-paragraph.html \
    pictures-10000-paragraphs.html pictures-3000-missing.html list-items-100000.html \
    divs-20000-nested.html spans-20000-nested.html diagram-7.9MB-20-references.html \
    bmp-bombs-20.html; do
  set +e
  /usr/bin/time -f '%e %M' -o time.txt timeout "$limit" "$bin" --template "$t" --output out.pdf \
    rec.csv > /dev/null 2> err.txt
  rc=$?
  set -e
  read -r wall kb < <(tail -n 1 time.txt)
  [ "$rc" -eq 124 ] && wall=">$limit"
  first=$(grep -v '^\[' err.txt | head -n 1 | cut -c 1-90 | sed 's/|/\\|/g')
  printf '| %s | %s | %s | %s s | %s MB |%s |\n' "$t" "$(du -h "$t" | cut -f1)" "$rc" "$wall" \
    "$((kb / 1024))" "${first:+ $first}"
done
