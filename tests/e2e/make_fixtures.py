#!/usr/bin/env python3
"""Writes the generated fixtures of the end-to-end cases, without rkconv.

  tests/e2e/make_fixtures.py        (re)writes them into tests/e2e/fixtures/

Two kinds:

1. Text fixtures from fixture-src/NAME.utf8 -> fixtures/NAME. The source is
   UTF-8; iconv turns it into CP932 (Shift-JIS). A NAME ending in .out is an
   expected standard output: every line feed becomes CR LF. Elsewhere line
   feeds stay as they are, unless the source has an "@crlf" line.
   Lines of a source:
     @# ...                  a note, dropped
     @crlf                   write every line end as CR LF
     @comment-block M F      the 29 comment lines of a dump and the empty line
                             after them; line 4 names option M and file F
     @include PART           the lines of fixture-src/parts/PART.utf8
     @each N1 N2 ...         first line only: write the source once for each
                             name, as N1.out, N2.out, ... with {name} in it
                             replaced by the name (the source's own name is
                             then not written)
   Inside a line:
     {xNN}                   the raw byte NN (not converted)
     {rep N TEXT}            TEXT (no '}' in it) N times
     {noeol}                 at the end of the source: no line end after the
                             last line

2. Binary tables (.bnt.hex) and texts too big to write by hand (limits,
   long lines), built below from their entries with the layout of the table
   file: an 800-byte header, the leading empty group, one group per first
   byte in ascending order. Each entry comes out on a line of its own with
   its text form as a comment.

The committed fixtures are the output of this script; the tests do not run it.
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "fixture-src")
OUT = os.path.join(HERE, "fixtures")


def sjis(text):
    """UTF-8 text to CP932 bytes, by iconv."""
    if not text:
        return b""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=text.encode("utf-8"),
                          stdout=subprocess.PIPE, check=True).stdout


def read_part(name):
    with open(os.path.join(SRC, "parts", name + ".utf8"), encoding="utf-8") as f:
        return f.read()


TOKEN = re.compile(r"\{(x[0-9a-fA-F]{2}|rep \d+ [^}]*|noeol)\}")


def expand(source):
    """Source text -> (text with directives expanded, crlf flag)."""
    out, crlf = [], False
    for line in source.splitlines(keepends=True):
        words = line.split()
        if line.startswith("@#"):
            continue
        if line.startswith("@crlf"):
            crlf = True
        elif line.startswith("@comment-block"):
            if len(words) != 3:
                sys.exit("bad line: " + line)
            out.append(read_part("comment-block").replace("{mode}", words[1])
                       .replace("{file}", words[2]))
        elif line.startswith("@include"):
            out.append(read_part(words[1]))
        elif line.startswith("@"):
            sys.exit("unknown directive: " + line)
        else:
            out.append(line)
    return "".join(out), crlf


def convert(text, crlf):
    data = bytearray()
    pos = 0
    noeol = False
    for m in TOKEN.finditer(text):
        data += sjis(text[pos:m.start()])
        tok = m.group(1)
        if tok.startswith("x"):
            data.append(int(tok[1:], 16))
        elif tok.startswith("rep"):
            _, n, what = tok.split(" ", 2)
            data += sjis(what) * int(n)
        else:
            noeol = True
            if text[m.end():] not in ("", "\n"):
                sys.exit("{noeol} must end the source")
            pos = len(text)
            break
        pos = m.end()
    data += sjis(text[pos:])
    data = bytes(data)
    if crlf:
        data = data.replace(b"\n", b"\r\n")
    return data


def text_fixtures():
    for name in sorted(os.listdir(SRC)):
        if not name.endswith(".utf8"):
            continue
        target = name[:-len(".utf8")]
        with open(os.path.join(SRC, name), encoding="utf-8") as f:
            source = f.read()
        targets = [(target, source)]
        if source.startswith("@each "):
            first, rest = source.split("\n", 1)
            targets = [(n + ".out", rest.replace("{name}", n)) for n in first.split()[1:]]
        for target, source in targets:
            text, crlf = expand(source)
            write(target, convert(text, crlf or target.endswith(".out")))


def write(name, data):
    if isinstance(data, str):
        data = data.encode("ascii")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# ------------------------------------------------------------ binary tables

def default_attributes():
    table = [0] * 256
    for c in "bcdfghjklmnpqrstvwxyz":
        for b in (ord(c), ord(c.upper())):
            table[b] = 0x01
    for c in "bmp":
        for b in (ord(c), ord(c.upper())):
            table[b] |= 0x08
    for b in (ord("m"), ord("M")):
        table[b] |= 0x04
    for b in (ord("n"), ord("N")):
        table[b] |= 0x02
    return table


def hexs(data):
    return " ".join("%02x" % b for b in data)


def runs(data):
    """Bytes as hex with runs of 4 or more equal bytes as xx*N."""
    out, i = [], 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i]:
            j += 1
        out.append("%02x*%d" % (data[i], j - i) if j - i >= 4 else hexs(data[i:j]))
        i = j
    return " ".join(out)


def le16(n):
    return bytes([n & 0xFF, n >> 8])


def entry_bytes(roma, attr, cands):
    body = bytes([len(roma)]) + roma + b"\0" + bytes([attr]) + le16(len(cands))
    for c in cands:
        body += bytes([len(c)]) + c + b"\0"
    return le16(len(body) + 2) + body


def table_hex(entries, attrs, note, sort=True):
    """Annotated .hex of a whole table file; entries (roma, attr, [cands])."""
    if sort:
        entries = sorted(entries, key=lambda e: e[0])
    groups = []
    for e in entries:
        if groups and groups[-1][0] == e[0][0]:
            groups[-1][1].append(e)
        else:
            groups.append((e[0][0], [e]))
    index = [0] * 256
    pos = 2
    lines = []
    for first, members in groups:
        index[first] = pos
        lines.append("%s   # group of 0x%02x: %d entr%s, table offset %d"
                     % (hexs(le16(len(members))), first, len(members),
                        "y" if len(members) == 1 else "ies", pos))
        pos += 2
        for roma, attr, cands in members:
            b = entry_bytes(roma, attr, cands)
            text = runs(b)
            # A long entry goes on several lines of at most 32 tokens.
            words = text.split(" ")
            chunks = [" ".join(words[i:i + 32]) for i in range(0, len(words), 32)]
            lines.append("%s   # %d bytes" % (chunks[0], len(b)))
            lines.extend(chunks[1:])
            pos += len(b)
    head = ["# " + line for line in note.splitlines()]
    head.append('"KOV_RK  05000000"   # magic')
    head.append("20 00 20 00 20 01 00 02   # fixed words")
    head.append("20 03   # table_offset 800")
    head.append("%s   # table_size %d" % (hexs(le16(pos)), pos))
    head.append("00 00 00 00   # reserved")
    head.append("# char_attr_table")
    for row in range(0, 256, 64):
        head.append("%s   # 0x%02x-0x%02x" % (runs(bytes(attrs[row:row + 64])), row, row + 63))
    head.append("# group_index")
    idx = b"".join(le16(v) for v in index)
    for row in range(0, 512, 128):
        head.append("%s   # 0x%02x-0x%02x" % (runs(idx[row:row + 128]), row // 2, row // 2 + 63))
    head.append("00 00   # leading empty group")
    return "\n".join(head + lines) + "\n"


def hidden_entries():
    """The 26 built-in hidden entries: half-width kana + voiced mark, /KH."""
    lines = read_part("hidden-entries").splitlines()
    out = []
    for line in lines:
        roma, rest = line.split(" /KH = ")
        out.append((sjis(roma), 0x09, [sjis(c) for c in rest.split(" ")]))
    return out


def binary_fixtures():
    # An empty text undumped without -x: the default attributes and the 26
    # built-in hidden entries, table_size 388.
    write("builtin.bnt.hex", table_hex(
        hidden_entries(), default_attributes(),
        "Table of an empty text undumped without -x: default attributes and the\n"
        "26 built-in hidden entries (roma: half-width kana + voiced mark, /KH).\n"
        "Generated by make_fixtures.py."))

    # The 32,767-byte limit. Every roma string begins with 'a' (one group);
    # 122 entries of 268 bytes (roma aNNN, one 255-byte candidate) make
    # 2 + 2 + 122 * 268 = 32700; a last entry of 67 bytes (a 54-byte
    # candidate) lands on 32767 exactly, one of 68 goes one past.
    full = [("a%03d" % i, "x" * 255) for i in range(122)]
    for name, last in (("limit-exact", 54), ("limit-over", 55)):
        lines = ["%s = %s" % e for e in full] + ["a122 = " + "y" * last]
        if name == "limit-over":
            # Line 124 fits but comes after the table is full; 125 is bad but
            # silent; 127 is a bad attribute line, still reported.
            lines += ["b = y", "bad line", "[Attribute]", "a = q"]
        write(name + ".txt", "\n".join(lines) + "\n")
    entries = [(r.encode(), 0, [c.encode()]) for r, c in full]
    write("limit-over.bnt.hex", table_hex(
        entries, [0] * 256,
        "limit-over.txt undumped with -x: 122 entries, table_size 32700; line 123\n"
        "would have made 32768. [Attribute] came later: all attributes 0.\n"
        "Generated by make_fixtures.py."))
    write("limit-exact.bnt.hex", table_hex(
        entries + [(b"a122", 0, [b"y" * 54])], default_attributes(),
        "limit-exact.txt undumped with -x: 123 entries, table_size 32767 exactly.\n"
        "Generated by make_fixtures.py."))

    # Lines at the length limit: 4094 bytes before the line feed are read,
    # 4095 are too long. The padding is a comment, so the entry stays small.
    def padded(start, size):
        return start + "c" * (size - len(start))
    lines = [padded("a = y ;", 4094),      # line 1: read
             padded("b = y ;", 4095),      # line 2: too long
             padded("c = y ;", 9000),      # line 3: too long, read in pieces
             "ka = z",                     # line 4: read
             "kb",                         # line 5: no '='
             padded("d = y\0", 4095),      # line 6: NUL counts, too long
             padded("e = y\0", 4094)]      # line 7: read up to the NUL
    write("long-lines.txt", "\n".join(lines) + "\n")
    write("long-last-ok.txt", padded("a = y ;", 4094))
    write("long-last-over.txt", padded("a = y ;", 4095))

    # A 6146-byte entry (one-byte roma, 2046 one-byte candidates) and the
    # dump's text of it.
    big = (b"a", 0, [b"x"] * 2046)
    assert len(entry_bytes(*big)) == 6146
    write("entry-6146.bnt.hex", table_hex(
        [big], [0] * 256,
        "One entry of 6146 bytes: roma 'a', 2046 candidates 'x'. All attributes 0.\n"
        "Generated by make_fixtures.py."))


def main():
    text_fixtures()
    binary_fixtures()


if __name__ == "__main__":
    main()
