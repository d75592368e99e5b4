#!/usr/bin/env python3
"""Writes the benchmark inputs into a directory given on the command line.

Every input is made here from first principles (Python standard library only),
and so are the outputs the program must produce for the undump cases, so that
bench/run can check a run's bytes before it times it:

  limit.txt / limit.bnt        a table of 2,723 entries at exactly 32,767 bytes
                               of conversion table, and its binary table file
  small40.txt / small40.bnt    the same kind of table with 40 entries
  rep_<table>_<n>.txt          that table, then n lines each repeating one of
                               its roma strings (every one a redefinition)
  rep_<table>_<n>.out          the standard output of 'rkconv -ux' for it
  big.bnt / big.conv           a binary table of about 100 MB with thousands of
                               groups, and the [Conversion] lines of its dump
  manifest.txt                 name=value lines about the inputs

The text files use LF line ends; every expected output uses CR LF, as the
program prints it.
"""

import os
import struct
import sys

TABLE_SIZE_LIMIT = 32767
HALFWIDTH_A = b"\xb1"  # half-width katakana A: a one-byte candidate
REDEFINED = "項目が再定義されています".encode("cp932")

ALNUM = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def default_char_attr():
    table = bytearray(256)
    for c in b"bcdfghjklmnpqrstvwxyz":
        value = 0x01
        if c in b"bmp":
            value |= 0x08
        if c == ord("m"):
            value |= 0x04
        if c == ord("n"):
            value |= 0x02
        table[c] = value
        table[c - 32] = value  # the upper-case letter
    return bytes(table)


def entry_bytes(roma, candidates, attr=0):
    body = bytes([len(roma)]) + roma + b"\0" + bytes([attr])
    body += struct.pack("<H", len(candidates))
    for cand in candidates:
        body += bytes([len(cand)]) + cand + b"\0"
    return struct.pack("<H", len(body) + 2) + body


def header_bytes(table_size, group_index):
    head = b"KOV_RK  05000000"
    head += struct.pack("<4H", 32, 32, 288, 512)
    head += struct.pack("<HH", 800, table_size)
    head += b"\0\0\0\0"
    head += default_char_attr()
    head += struct.pack("<256H", *group_index)
    assert len(head) == 800
    return head


def binary_table(romas):
    """The file that undump writes for these entries (one candidate each)."""
    entries = sorted(romas)
    table = bytearray(b"\0\0")
    group_index = [0] * 256
    i = 0
    while i < len(entries):
        first = entries[i][0]
        group = [r for r in entries[i:] if r[0] == first]
        group_index[first] = len(table)
        table += struct.pack("<H", len(group))
        for roma in group:
            table += entry_bytes(roma, [HALFWIDTH_A])
        i += len(group)
    return header_bytes(len(table), group_index) + bytes(table)


def table_romas(count):
    """count distinct two-byte roma strings in first-byte order; the last
    one gets a third byte when that brings the table to exactly the limit."""
    romas = [bytes([a, b]) for a in ALNUM for b in ALNUM][:count]
    return romas


def table_size(romas):
    firsts = {r[0] for r in romas}
    return 2 + 2 * len(firsts) + sum(len(r) + 7 + len(HALFWIDTH_A) + 2 for r in romas)


def limit_romas():
    count = 1
    while table_size(table_romas(count + 1)) <= TABLE_SIZE_LIMIT:
        count += 1
    romas = table_romas(count)
    short = TABLE_SIZE_LIMIT - table_size(romas)
    # Lengthen the last roma strings by one byte each until the table is full.
    for k in range(short):
        romas[-1 - k] = romas[-1 - k] + b"x"
    assert table_size(romas) == TABLE_SIZE_LIMIT
    assert len(set(romas)) == len(romas)
    return romas


def table_text(romas):
    return b"".join(r + b" = " + HALFWIDTH_A + b"\n" for r in romas)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def write_repeats(directory, name, romas, lines):
    """The table, then `lines` lines repeating its roma strings in turn."""
    text = table_text(romas)
    first = len(romas) + 1
    with open(os.path.join(directory, f"rep_{name}_{lines}.txt"), "wb") as f:
        f.write(text)
        chunk = []
        for k in range(lines):
            chunk.append(romas[k % len(romas)] + b" = " + HALFWIDTH_A + b"\n")
            if len(chunk) == 65536:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))
    with open(os.path.join(directory, f"rep_{name}_{lines}.out"), "wb") as f:
        chunk = []
        for number in range(first, first + lines):
            chunk.append(b"ERR: %d\x8d\x73: %s\r\n" % (number, REDEFINED))
            if len(chunk) == 65536:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))


def big_groups(group_count, entries_per_group):
    """Distinct group blobs (binary) with their dump lines; the big table
    cycles through them. Roma strings of 4 to 7 bytes, one to three two-byte
    kana candidates, some with attribute K."""
    kana = [bytes([0x82, 0x9F + k]) for k in range(0, 83)]  # ぁ..ん
    blobs = []
    for g in range(group_count):
        first = ALNUM[g % len(ALNUM)]
        binary = bytearray(struct.pack("<H", entries_per_group))
        text = bytearray()
        for e in range(entries_per_group):
            length = 4 + (e + g) % 4
            roma = bytes([first]) + bytes(
                ALNUM[(e * 7 + g * 13 + k * 5) % len(ALNUM)] for k in range(length - 1))
            cands = [kana[(e + g + k) % len(kana)] + kana[(e * 3 + k) % len(kana)]
                     for k in range(1 + (e + g) % 3)]
            attr = 0x01 if e % 5 == 0 else 0
            binary += entry_bytes(roma, cands, attr)
            text += roma + (b" /K" if attr else b"") + b" ="
            for cand in cands:
                text += b" " + cand
            text += b"\r\n"
        blobs.append((bytes(binary), bytes(text)))
    return blobs


def write_big(directory, target_bytes):
    blobs = big_groups(61, 1000)
    head = header_bytes(0, [0] * 256)  # the dumper ignores size and index
    size = len(head) + 2
    groups = 0
    with open(os.path.join(directory, "big.bnt"), "wb") as fb, \
            open(os.path.join(directory, "big.conv"), "wb") as ft:
        fb.write(head)
        fb.write(b"\0\0")  # the leading empty group
        while size < target_bytes:
            binary, text = blobs[groups % len(blobs)]
            fb.write(binary)
            ft.write(text)
            size += len(binary)
            groups += 1
    return size, groups, groups * 1000


def main():
    directory = sys.argv[1]
    big_target = int(sys.argv[2]) if len(sys.argv) > 2 else 100 * 1000 * 1000
    manifest = []

    full = limit_romas()
    small = table_romas(40)
    write(os.path.join(directory, "limit.txt"), table_text(full))
    write(os.path.join(directory, "limit.bnt"), binary_table(full))
    write(os.path.join(directory, "small40.txt"), table_text(small))
    write(os.path.join(directory, "small40.bnt"), binary_table(small))
    manifest.append(f"limit_entries={len(full)}")
    manifest.append(f"limit_table_size={table_size(full)}")
    manifest.append(f"small_entries={len(small)}")

    for lines in (1000, 100000, 1000000):
        write_repeats(directory, "full", full, lines)
    write_repeats(directory, "small", small, 1000000)

    size, groups, entries = write_big(directory, big_target)
    manifest.append(f"big_bytes={size}")
    manifest.append(f"big_groups={groups}")
    manifest.append(f"big_entries={entries}")
    write(os.path.join(directory, "manifest.txt"), ("\n".join(manifest) + "\n").encode())


if __name__ == "__main__":
    main()
