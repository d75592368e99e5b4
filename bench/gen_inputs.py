#!/usr/bin/env python3
"""Writes the benchmark's inputs into a directory, and with each input the
exact bytes rkconv must print and write for it, worked out from the format
rules in table_form.py (never by running rkconv).

Usage: gen_inputs.py DIRECTORY [ROMAJI_TXT] [BIG_BYTES]

  limit.txt / .bnt / .dump     2,723 entries, exactly 32,767 bytes of
                               conversion table; the table an undump writes
                               for it; what 'rkconv -dx limit.bnt' prints
  small40.txt / .bnt           the same kind of table with 40 entries
  rep_<full|small>_<n>.txt     that table, then n lines each repeating one of
                               its roma strings (every one a redefinition)
  rep_<full|small>_<n>.out     what 'rkconv -ux' prints for it
  comments.txt                 the full table, then an attribute section of
                               the default attributes followed by 1,000,000
                               comment, blank and attribute lines (CR LF); an
                               undump prints nothing and writes limit.bnt
  big_esc.bnt / .dump          a table of about 100 MB whose roma strings and
                               candidates hold blanks, ';', backslashes, second
                               bytes 0x5C and lone lead bytes; its dump
  big_plain.bnt / .dump        the same size with no byte that needs escaping
  romaji.txt / .out / .bnt / .dump   the example table (when given): what an
                               undump prints and writes, and the dump of that
  manifest.json                counts and sizes of all this

Every file is flushed to disk once written, so that the runs that follow do
not pay for its writing back.
"""

import json
import os
import random
import shutil
import sys

import table_form as tf

HALFWIDTH_A = b"\xb1"  # half-width katakana A: a one-byte candidate
ALNUM = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
LINES = 1000000


class Output:
    """A file written in pieces, flushed to disk when closed."""

    def __init__(self, path):
        self.file = open(path, "wb")
        self.pieces = []
        self.size = 0

    def write(self, data):
        self.pieces.append(data)
        self.size += len(data)
        if len(self.pieces) >= 65536:
            self.flush_pieces()

    def flush_pieces(self):
        self.file.write(b"".join(self.pieces))
        self.pieces = []

    def close(self):
        self.flush_pieces()
        self.file.flush()
        os.fsync(self.file.fileno())
        self.file.close()


def write(path, data):
    out = Output(path)
    out.write(data)
    out.close()


# ---- the full table and the redefinitions -----------------------------------

def table_romas(count):
    """count distinct two-byte roma strings in first-byte order."""
    return [bytes([a, b]) for a in ALNUM for b in ALNUM][:count]


def entries_of(romas):
    return [(r, 0, [HALFWIDTH_A]) for r in romas]


def limit_romas():
    """As many two-byte roma strings as fit, the last few lengthened by a byte
    each until the table is exactly at its limit."""
    count = 1
    while tf.conversion_size(entries_of(table_romas(count + 1))) <= tf.TABLE_SIZE_LIMIT:
        count += 1
    romas = table_romas(count)
    short = tf.TABLE_SIZE_LIMIT - tf.conversion_size(entries_of(romas))
    for k in range(short):
        romas[-1 - k] = romas[-1 - k] + b"x"
    assert tf.conversion_size(entries_of(romas)) == tf.TABLE_SIZE_LIMIT
    assert len(set(romas)) == len(romas)
    return romas


def table_text(romas, line_end=b"\n"):
    return b"".join(r + b" = " + HALFWIDTH_A + line_end for r in romas)


def write_repeats(directory, name, romas, lines):
    """The table, then `lines` lines repeating its roma strings in turn."""
    txt = Output(os.path.join(directory, f"rep_{name}_{lines}.txt"))
    out = Output(os.path.join(directory, f"rep_{name}_{lines}.out"))
    txt.write(table_text(romas))
    first = len(romas) + 1
    for k in range(lines):
        txt.write(romas[k % len(romas)] + b" = " + HALFWIDTH_A + b"\n")
        out.write(tf.line_error(first + k, tf.ERR_REDEFINED))
    txt.close()
    out.close()
    return txt.size, out.size


# Lines that an undump reads and passes over or accepts without a trace: comments
# (alone, after blanks, after an attribute), blank lines, and attribute lines
# with no letters for characters that keep no attribute (such a line may be
# given any number of times).
COMMENT_LINES = [tf.sjis(line) for line in (
    "; 子音の後の n は「ん」になります",
    "",
    "a = ; 母音には属性を付けません",
    "   ; 字下げした注釈の行です",
    "e =",
    "\t; タブの後に書いた注釈",
    "i = ; 小文字の母音 i",
    "; kka → っか、tchi → っち (T 属性)",
    "1 =\t; 数字には属性なし",
    "    ",
    "O =    ; 大文字の母音 O",
    ";; 二重のセミコロンも注釈",
    "- = ; 長音の記号",
    "\\; = ; 区切りの ; も文字になる",
    "; ------------------------------",
    "u=",
)]


def write_comments(directory, romas):
    """The full table, the attribute section, then the comment lines."""
    txt = Output(os.path.join(directory, "comments.txt"))
    txt.write(table_text(romas, b"\r\n"))
    txt.write(b"[Attribute]\r\n")
    attrs = tf.default_char_attr()
    for b in range(256):
        if attrs[b]:
            txt.write(bytes([b]) + b" = " + tf.letters(attrs[b], tf.CHAR_ATTR_LETTERS) + b"\r\n")
    for k in range(LINES):
        txt.write(COMMENT_LINES[k % len(COMMENT_LINES)] + b"\r\n")
    txt.close()
    return txt.size


# ---- the 100 MB tables -------------------------------------------------------

KANA = [bytes([0x82, c]) for c in range(0x9F, 0xF2)] + \
    [bytes([0x83, c]) for c in range(0x40, 0x97) if c not in (0x5C, 0x7F)]
KANJI = [tf.sjis(c) for c in "漢字変換入力文字列候補日本語辞書"]
# Two-byte characters whose second byte is 0x5C, the backslash.
SECOND_5C = [tf.sjis(c) for c in "ソ表能十予"]
ASCII_ESCAPED = [b"a;b", b"\\", b"x y", b"\t", b"C:\\", b"(;_;)", b"1 2 3", b";"]
ROMA_TAIL = b"abcdefghijklmnopqrstuvwxyz0123456789-',.[]"
ATTRS = [0x01, 0x02, 0x09, 0x10, 0x20, 0x03, 0x04, 0x2A]


def candidate(rng, escapes, stats):
    roll = rng.random()
    if roll < 0.05:
        return bytes(rng.randrange(0xA6, 0xDE) for _ in range(rng.randint(1, 3)))
    if escapes and roll < 0.08:
        return rng.choice(ASCII_ESCAPED)
    word = b""
    for _ in range(rng.randint(1, 4)):
        pick = rng.random()
        if escapes and pick < 0.02:
            word += rng.choice(SECOND_5C)
            stats["second_5c"] += 1
        elif pick < 0.15:
            word += rng.choice(KANJI)
        else:
            word += rng.choice(KANA)
    if escapes and rng.random() < 0.01:
        word += rng.choice([b"\x82", b"\x83", b"\x88", b"\xe0"])
        stats["lone_lead"] += 1
    return word


def big_entry(rng, first, escapes, stats):
    tail = bytes(rng.choice(ROMA_TAIL) for _ in range(rng.randint(1, 6)))
    roma = bytes([first]) + tail
    if escapes and rng.random() < 0.04:
        at = rng.randint(1, len(roma))
        roma = roma[:at] + bytes([rng.choice(b" ;\\\t")]) + roma[at:]
    if escapes and rng.random() < 0.015:
        roma += rng.choice(SECOND_5C)
    roll = rng.random()
    count = 0 if roll < 0.01 else 1 if roll < 0.6 else 2 if roll < 0.9 else 3
    cands = [candidate(rng, escapes, stats) for _ in range(count)]
    attr = 0 if rng.random() < 0.75 else rng.choice(ATTRS)
    return roma, attr, cands


def big_groups(escapes, stats, group_count=64, entries_per_group=1000):
    """Distinct groups, each (binary, dump text); the table cycles through
    them. Groups carry no order the dumper could rely on."""
    rng = random.Random(12 if escapes else 13)
    firsts = ALNUM + b"\xb1\xb6\xbb"
    groups = []
    for g in range(group_count):
        first = firsts[g % len(firsts)]
        binary = bytearray(b"%c%c" % (entries_per_group & 0xFF, entries_per_group >> 8))
        text = bytearray()
        for _ in range(entries_per_group):
            roma, attr, cands = big_entry(rng, first, escapes, stats)
            binary += tf.entry_record(roma, attr, cands)
            line = tf.dump_line(roma, attr, cands)
            text += line
            raw = len(roma) + sum(len(c) for c in cands)
            escaped = len(tf.escape_bytes(roma)) + sum(len(tf.escape_candidate(c)) for c in cands)
            stats["backslashes"] += escaped - raw
            stats["escaped_entries"] += escaped != raw
        groups.append((bytes(binary), bytes(text)))
    return groups


def write_big(directory, name, target_bytes, escapes):
    stats = {"backslashes": 0, "escaped_entries": 0, "second_5c": 0, "lone_lead": 0}
    groups = big_groups(escapes, stats)
    sample = dict(stats)
    attrs = tf.default_char_attr()
    bnt = Output(os.path.join(directory, f"{name}.bnt"))
    dump = Output(os.path.join(directory, f"{name}.dump"))
    # The dumper reads every group to the end of the file, so the header's size
    # and group index (which a table this large cannot hold) stay 0.
    bnt.write(tf.header(attrs, 0, [0] * 256))
    bnt.write(b"\0\0")
    dump.write(tf.dump_head(f"{name}.bnt".encode(), True, attrs))
    count = 0
    head_size = dump.size
    while bnt.size < target_bytes:
        binary, text = groups[count % len(groups)]
        bnt.write(binary)
        dump.write(text)
        count += 1
    bnt.close()
    dump.close()
    cycles = count / len(groups)
    entries = count * 1000
    return {
        "bytes": bnt.size, "dump_bytes": dump.size, "groups": count, "entries": entries,
        "escape_share": sample["backslashes"] * cycles / (dump.size - head_size),
        "escaped_entry_share": sample["escaped_entries"] / (len(groups) * 1000),
        "second_5c_per_mille": 1000 * sample["second_5c"] / (len(groups) * 1000),
        "lone_lead_per_mille": 1000 * sample["lone_lead"] / (len(groups) * 1000),
    }


# ---- the example table -------------------------------------------------------

def write_romaji(directory, source):
    shutil.copyfile(source, os.path.join(directory, "romaji.txt"))
    with open(source, "rb") as f:
        char_attr, entries, out = tf.parse_text(f.read())
    write(os.path.join(directory, "romaji.out"), out)
    write(os.path.join(directory, "romaji.bnt"), tf.binary_table(char_attr, entries))
    write(os.path.join(directory, "romaji.dump"),
          tf.dump_head(b"romaji.bnt", True, char_attr) +
          b"".join(tf.dump_line(*e) for e in sorted(entries)))
    return {"entries": len(entries), "table_size": tf.conversion_size(entries)}


def main():
    directory = sys.argv[1]
    romaji = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    big_target = int(sys.argv[3]) if len(sys.argv) > 3 else 100 * 1000 * 1000
    manifest = {}

    full = limit_romas()
    small = table_romas(40)
    attrs = tf.default_char_attr()
    write(os.path.join(directory, "limit.txt"), table_text(full))
    write(os.path.join(directory, "limit.bnt"), tf.binary_table(attrs, entries_of(full)))
    write(os.path.join(directory, "limit.dump"),
          tf.dump_head(b"limit.bnt", True, attrs) +
          b"".join(tf.dump_line(*e) for e in sorted(entries_of(full))))
    write(os.path.join(directory, "small40.txt"), table_text(small))
    write(os.path.join(directory, "small40.bnt"), tf.binary_table(attrs, entries_of(small)))
    manifest["limit_entries"] = len(full)
    manifest["limit_table_size"] = tf.conversion_size(entries_of(full))

    for lines in (1000, 100000, LINES):
        write_repeats(directory, "full", full, lines)
    write_repeats(directory, "small", small, LINES)
    manifest["comments_bytes"] = write_comments(directory, full)

    manifest["big_esc"] = write_big(directory, "big_esc", big_target, True)
    manifest["big_plain"] = write_big(directory, "big_plain", big_target, False)
    if romaji:
        manifest["romaji"] = write_romaji(directory, romaji)

    with open(os.path.join(directory, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1)


if __name__ == "__main__":
    main()
