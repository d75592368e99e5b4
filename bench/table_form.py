"""The two forms of a conversion table, worked out from the format rules alone
(Python standard library only), so that the benchmark can tell what rkconv
must print and write without ever running it.

  binary form   entry_record, binary_table, conversion_size
  text form     dump_head, dump_line (what a dump prints), parse_text (what
                an undump makes of a text; only the cases the benchmark needs)
  messages      line_error

Every byte string here is Shift-JIS; dump text ends its lines with CR LF, as
rkconv prints it.
"""

import struct

TABLE_SIZE_LIMIT = 32767
MAGIC = b"KOV_RK  05000000"
HEADER_SIZE = 800

CHAR_ATTR_LETTERS = ((b"B", 0x08), (b"M", 0x04), (b"N", 0x02), (b"T", 0x01))
CONV_ATTR_LETTERS = ((b"K", 0x01), (b"F", 0x02), (b"H", 0x08), (b"O", 0x10), (b"C", 0x20))

# Written with a backslash in front: space, tab, ';' and the backslash.
ESCAPED = frozenset(b" \t;\\")
BLANKS = frozenset(b" \t")
WHITE_SPACE = frozenset(b" \t\n\v\f\r")


def is_lead_byte(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def sjis(text):
    return text.encode("cp932")


# ---- binary form ------------------------------------------------------------

def default_char_attr():
    """The 42 attribute bytes every table starts with: T for the consonants,
    B for b, m and p, M for m, N for n, the same for upper case."""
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
        table[c - 32] = value
    return bytes(table)


def entry_record(roma, attr, candidates):
    """One entry as the table stores it, its entry_length word first."""
    body = bytes([len(roma)]) + roma + b"\0" + bytes([attr])
    body += struct.pack("<H", len(candidates))
    for cand in candidates:
        body += bytes([len(cand)]) + cand + b"\0"
    return struct.pack("<H", len(body) + 2) + body


def header(char_attr, table_size, group_index):
    head = MAGIC
    head += struct.pack("<4H", 32, 32, 288, 512)
    head += struct.pack("<HH", HEADER_SIZE, table_size)
    head += b"\0\0\0\0"
    head += char_attr
    head += struct.pack("<256H", *group_index)
    assert len(head) == HEADER_SIZE
    return head


def binary_table(char_attr, entries):
    """The file an undump writes: entries are (roma, attr, candidates) with
    distinct roma strings, laid out in ascending byte order, one group per
    first byte after the leading empty group."""
    table = bytearray(b"\0\0")
    group_index = [0] * 256
    current = None
    count_at = 0
    for roma, attr, candidates in sorted(entries):
        if roma[0] != current:
            current = roma[0]
            group_index[current] = len(table)
            count_at = len(table)
            table += b"\0\0"
        table += entry_record(roma, attr, candidates)
        struct.pack_into("<H", table, count_at, struct.unpack_from("<H", table, count_at)[0] + 1)
    return header(char_attr, len(table), group_index) + bytes(table)


def conversion_size(entries):
    """Bytes of the conversion table for these entries, the leading empty
    group included."""
    firsts = {roma[0] for roma, _, _ in entries}
    return 2 + 2 * len(firsts) + sum(len(entry_record(*e)) for e in entries)


# ---- text form: what a dump prints -------------------------------------------

COMMENT_BLOCK = (
    "; ***** KOVローマ字表テキスト形式ファイル *****",
    ";",
    "; このファイルは rkconv 1.0 で次のように出力されたものです。",
    ";     rkconv {mode} {bntfile} > このファイル",
    ";",
    "; [Attribute]項目は次のような構造をしています。",
    ";     文字 = 文字属性...",
    "; 「文字」はローマ字列で使われる文字であり、",
    "; 「文字属性」にはその文字の属性を次のように表します。",
    ";     B: 直前の文字のM属性を有効にする",
    ";     M: 直後の文字がB属性なら「ん」に変換される",
    ";     N: 後続の文字と無関係なら「ん」に変換される",
    ";     T: 直後も同じ文字なら「っ」に変換される",
    ";",
    "; [Conversion]項目は次のような構造をしています。",
    ";     ローマ字列 [/変換属性...] = かな列 ...",
    "; 「ローマ字列」は「かな列」に変換されるべき文字列で、",
    "; 「かな列」は変換候補を空白で区切って並べたものです。",
    "; 「変換属性」は変換時の属性であり、次のものがあります。",
    ";     K: かな入力時も変換する",
    ";     F: 漢字変換しない",
    ";     H: 隠し属性(カスタマイザで表示・変更不可)",
    ";     O: 連動開き括弧",
    ";     C: 連動閉じ括弧",
    ";",
    "; セミコロンで始まる行および空白行は注釈です。",
    "; 「文字」「ローマ字列」「かな列」にセミコロンや空白、",
    "; バックスラッシュが含まれる場合は、バックスラッシュで",
    "; エスケープします。",
)


def escape_bytes(data):
    """Byte by byte: the attribute character and roma strings."""
    out = bytearray()
    for b in data:
        if b in ESCAPED:
            out.append(0x5C)
        out.append(b)
    return bytes(out)


def escape_candidate(data):
    """A two-byte character goes out whole, its second byte as it is (the
    reader takes it unexamined); a lead byte that ends the candidate gets a
    backslash so that it reads back alone."""
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        if is_lead_byte(b):
            if i + 1 < len(data):
                out += data[i:i + 2]
                i += 2
                continue
            out.append(0x5C)
        elif b in ESCAPED:
            out.append(0x5C)
        out.append(b)
        i += 1
    return bytes(out)


def letters(attr, table):
    return b"".join(letter for letter, bit in table if attr & bit)


def dump_head(bntfile, hidden, char_attr):
    """Everything a dump prints before the first entry line."""
    mode = "-dx" if hidden else "-d"
    lines = [sjis(line.replace("{mode}", mode)).replace(b"{bntfile}", bntfile)
             for line in COMMENT_BLOCK]
    lines += [b"", b"[Attribute]"]
    for b in range(256):
        if char_attr[b]:
            lines.append(escape_bytes(bytes([b])) + b" = " + letters(char_attr[b], CHAR_ATTR_LETTERS))
    lines += [b"", b"[Conversion]"]
    return b"".join(line + b"\r\n" for line in lines)


def dump_line(roma, attr, candidates):
    """The line of one entry, CR LF included."""
    assert b"\n" not in roma and all(b"\n" not in c for c in candidates)
    line = escape_bytes(roma)
    if attr:
        line += b" /" + letters(attr, CONV_ATTR_LETTERS)
    line += b" ="
    for cand in candidates:
        line += b" " + escape_candidate(cand)
    return line + b"\r\n"


# ---- messages ----------------------------------------------------------------

ERR_REDEFINED = sjis("項目が再定義されています")


def line_error(number, message):
    return b"ERR: %d" % number + sjis("行") + b": " + message + b"\r\n"


# ---- text form: what an undump reads -----------------------------------------

class NotModelled(Exception):
    """The text holds something this reader leaves to the program alone (an
    error other than a redefinition, a choice the format leaves open)."""


def skip_blanks(line, p):
    while p < len(line) and line[p] in BLANKS:
        p += 1
    if p < len(line) and line[p] == 0x3B:
        return len(line)
    return p


def parse_attribute(line, p, char_attr):
    """Returns None when the line is accepted, else the message of its error."""
    if line[p] == 0x5C:
        p += 1
    if p == len(line):
        raise NotModelled("an attribute line without a character")
    c = line[p]
    if char_attr[c]:
        return ERR_REDEFINED
    p = skip_blanks(line, p + 1)
    if p == len(line) or line[p] != 0x3D:
        raise NotModelled("an attribute line without '='")
    p = skip_blanks(line, p + 1)
    value = 0
    bits = dict((letter[0], bit) for letter, bit in CHAR_ATTR_LETTERS)
    while p < len(line):
        if line[p] not in bits:
            raise NotModelled("an attribute letter that is no attribute")
        value |= bits[line[p]]
        p = skip_blanks(line, p + 1)
    char_attr[c] = value
    return None


def read_token(line, p, two_byte):
    """A roma string (two_byte False) or candidate, escapes removed; returns
    it and the position after it."""
    out = bytearray()
    while p < len(line) and line[p] not in WHITE_SPACE:
        b = line[p]
        if b == 0x5C and p + 1 < len(line):
            out.append(line[p + 1])
            p += 2
        elif two_byte and is_lead_byte(b):
            if p + 1 == len(line):
                raise NotModelled("a lead byte that ends the line")
            out += line[p:p + 2]
            p += 2
        else:
            out.append(b)
            p += 1
    return bytes(out), p


def parse_conversion(line, p, entries, seen):
    roma, p = read_token(line, p, False)
    if not roma or len(roma) > 255:
        raise NotModelled("a roma string of length %d" % len(roma))
    if roma in seen:
        return ERR_REDEFINED
    attr = 0
    bits = dict((letter[0], bit) for letter, bit in CONV_ATTR_LETTERS)
    p = skip_blanks(line, p)
    if p < len(line) and line[p] == 0x2F:
        p = skip_blanks(line, p + 1)
        while p < len(line) and line[p] not in WHITE_SPACE and line[p] != 0x3D:
            if line[p] not in bits:
                raise NotModelled("a conversion attribute that is no attribute")
            attr |= bits[line[p]]
            p += 1
    p = skip_blanks(line, p)
    if p == len(line) or line[p] != 0x3D:
        raise NotModelled("a conversion line without '='")
    p += 1
    candidates = []
    while True:
        p = skip_blanks(line, p)
        if p == len(line):
            break
        if line[p] in WHITE_SPACE:
            raise NotModelled("a vertical tab or form feed between candidates")
        cand, p = read_token(line, p, True)
        if len(cand) > 255:
            raise NotModelled("a candidate longer than 255 bytes")
        candidates.append(cand)
    entries.append((roma, attr, candidates))
    seen.add(roma)
    return None


def parse_text(data):
    """What 'rkconv -ux' makes of a text: (char_attr, entries, stdout). Only
    redefinitions are modelled among the line errors; anything else raises
    NotModelled."""
    data = data.split(b"\x1a", 1)[0].replace(b"\r", b"")
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    char_attr = bytearray(default_char_attr())
    cleared = False
    attribute_section = False
    entries, seen = [], set()
    size = 2
    out = bytearray()
    for number, line in enumerate(lines, 1):
        if len(line) > 4094:
            raise NotModelled("a line longer than 4094 bytes")
        if b"\0" in line:
            raise NotModelled("a NUL byte inside a line")
        p = skip_blanks(line, 0)
        if p == len(line):
            continue
        rest = line[p:]
        if rest == b"[Attribute]":
            if not cleared:
                char_attr = bytearray(256)
                cleared = True
            attribute_section = True
            continue
        if rest == b"[Conversion]":
            attribute_section = False
            continue
        if attribute_section:
            error = parse_attribute(line, p, char_attr)
        else:
            error = parse_conversion(line, p, entries, seen)
            if error is None:
                size = conversion_size(entries)
                if size > TABLE_SIZE_LIMIT:
                    raise NotModelled("a table past its size limit")
        if error is not None:
            out += line_error(number, error)
    return bytes(char_attr), entries, bytes(out)
