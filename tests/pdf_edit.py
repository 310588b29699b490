#!/usr/bin/env python3
"""Changes a report PDF the way a forger would, on its QDF form (qpdf --qdf), for the
--verify tests; fix-qdf repairs the offsets afterwards.

  pdf_edit.py text QDF OLD NEW     the first printed OLD (a run of characters drawn glyph by
                                   glyph) is drawn as NEW, same length, through the fonts'
                                   ToUnicode maps
  pdf_edit.py bytes QDF OLD NEW    the first OLD bytes in the file become NEW (same length)
"""
import re
import sys


def unicode_maps(data):
    """code -> character, per ToUnicode stream object number."""
    maps = {}
    for m in re.finditer(rb'(\d+) 0 obj\s*<<[^>]*?>>\s*stream\n(.*?)endstream', data, re.S):
        body = m.group(2)
        if b'beginbfrange' not in body and b'beginbfchar' not in body:
            continue
        table = {}
        for lo, hi, rest in re.findall(rb'<([0-9A-Fa-f]+)> <([0-9A-Fa-f]+)> (\[[^\]]*\]|<[0-9A-Fa-f]+>)', body):
            lo, hi = int(lo, 16), int(hi, 16)
            if rest.startswith(b'['):
                values = re.findall(rb'<([0-9A-Fa-f]+)>', rest)
                for i, v in enumerate(values):
                    table[lo + i] = chr(int(v, 16))
            else:
                start = int(rest[1:-1], 16)
                for i in range(hi - lo + 1):
                    table[lo + i] = chr(start + i)
        for code, value in re.findall(rb'^<([0-9A-Fa-f]+)> <([0-9A-Fa-f]+)>$', body, re.M):
            table.setdefault(int(code, 16), chr(int(value, 16)))
        maps[int(m.group(1))] = table
    return maps


def edit_text(data, old, new):
    glyph = re.compile(rb'<([0-9A-Fa-f]{4})> Tj')
    for table in unicode_maps(data).values():
        reverse = {v: k for k, v in table.items()}
        if any(c not in reverse for c in new):
            continue
        hits = list(glyph.finditer(data))
        for i in range(len(hits) - len(old) + 1):
            run = hits[i:i + len(old)]
            if ''.join(table.get(int(h.group(1), 16), '\0') for h in run) != old:
                continue
            out = bytearray(data)
            for h, c in zip(run, new):
                out[h.start(1):h.end(1)] = b'%04X' % reverse[c]
            return bytes(out)
    sys.exit('text %r not found glyph by glyph' % old)


def main():
    mode, name, old, new = sys.argv[1:5]
    with open(name, 'rb') as f:
        data = f.read()
    if mode == 'text':
        assert len(old) == len(new)
        data = edit_text(data, old, new)
    else:
        old_b, new_b = old.encode(), new.encode()
        assert len(old_b) == len(new_b) and old_b in data, 'bytes not found'
        data = data.replace(old_b, new_b, 1)
    with open(name, 'wb') as f:
        f.write(data)


main()
