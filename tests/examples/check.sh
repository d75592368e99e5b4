#!/usr/bin/env bash
# Checks the shipped example tables against the program:
#   check.sh RKCONV EXAMPLES_DIR
# For each example: the file is Shift-JIS with CR LF on every line; undump
# with -v prints no ERR line and exactly the counts that the text itself
# holds (counted here, by awk, not by the program); the table stays within
# 32,767 bytes; and -dx then -ux gives the table back byte for byte.
# romaji.txt is written in the form the dumper writes, so its dump must be
# its own lines again, in byte order. Exit 77 (skipped) without iconv.
set -u

rkconv=$1
examples=$2

command -v iconv >/dev/null 2>&1 || { echo "iconv missing: skipped"; exit 77; }

. "$(dirname "$0")/../check_lib.sh"

# The lines of TEXT that the reader would see: carriage returns dropped,
# nothing from the first Ctrl-Z on.
reader_view() {
  LC_ALL=C tr -d '\r' <"$1" | LC_ALL=C sed -n '/\x1a/{s/\x1a.*//p;q;};p'
}

# Entry lines of each section, leading blanks removed, comments and headers
# left out: "A<TAB>line" or "C<TAB>line". Before any header the conversion
# section is in force.
entry_lines() {
  reader_view "$1" | LC_ALL=C awk '
    { sub(/^[ \t]+/, "") }
    $0 == "" || /^;/ { next }
    $0 == "[Attribute]" { section = "A"; next }
    $0 == "[Conversion]" { section = "C"; next }
    { print (section == "A" ? "A" : "C") "\t" $0 }'
}

# The lines of one section of a dump, CR LF removed.
dump_section() {  # FILE "[Attribute]"|"[Conversion]"
  LC_ALL=C tr -d '\r' <"$1" | LC_ALL=C awk -v head="$2" '
    $0 == head { on = 1; next }
    $0 == "[Attribute]" || $0 == "[Conversion]" { on = 0; next }
    on && $0 != "" { print }'
}

check_example() {
  local name=$1 canonical=$2
  local text=$examples/$name
  local dir=$work/${name%.txt}
  mkdir -p "$dir"
  cp "$text" "$dir/$name"

  # Encoding and line ends.
  if iconv -f CP932 -t UTF-8 <"$text" >/dev/null 2>&1; then pass
  else fail "$name is not valid Shift-JIS (CP932)"; fi
  local lf crlf
  lf=$(LC_ALL=C tr -cd '\n' <"$text" | wc -c)
  crlf=$(LC_ALL=C grep -c $'\r$' "$text")
  if [ "$lf" -gt 0 ] && [ "$lf" -eq "$crlf" ] && [ "$(tail -c 1 "$text" | od -An -tx1 | tr -d ' ')" = 0a ]
  then pass
  else fail "$name: $crlf of $lf lines end in CR LF, or the last line has no line end"; fi

  # Undump with diagnostics: no ERR line, the counts of the text.
  local out status
  (cd "$dir" && "$rkconv" -uv "$name" table.bnt >undump.out)
  status=$?
  out=$(iconv -f CP932 -t UTF-8 <"$dir/undump.out")
  if [ $status -eq 0 ] && [ -s "$dir/table.bnt" ]; then pass
  else fail "$name: undump ended with status $status or wrote no table"; fi
  if printf '%s\n' "$out" | grep -q '^ERR'; then
    fail "$name: undump reported errors:"
    printf '%s\n' "$out" | grep '^ERR' | head -20
  else pass; fi

  local attrs convs
  attrs=$(entry_lines "$text" | grep -c $'^A\t')
  convs=$(entry_lines "$text" | grep -c $'^C\t')
  convs=$((convs + 26))  # the built-in hidden entries, added without -x
  local size
  size=$(printf '%s\n' "$out" | sed -n 's/^INF: 変換項目数 = [0-9]*, 変換表サイズ = \([0-9]*\)\r\{0,1\}$/\1/p')
  local expected
  expected=$(printf 'INF: %sの読み込みを終了しました\nINF: 属性項目数 = %d\nINF: 変換項目数 = %d, 変換表サイズ = %s\nINF: table.bntを作成しました' \
    "$name" "$attrs" "$convs" "$size")
  if [ "$(printf '%s\n' "$out" | tr -d '\r')" = "$expected" ]; then pass
  else
    fail "$name: undump summary differs; expected"
    printf '%s\n--- got\n%s\n' "$expected" "$out"
  fi
  if [ -n "$size" ] && [ "$size" -le 32767 ]; then pass
  else fail "$name: conversion table size '$size' is over 32,767 bytes"; fi
  # The file is the 800-byte header and the conversion table.
  if [ -n "$size" ] && [ "$(wc -c <"$dir/table.bnt")" -eq $((800 + size)) ]; then pass
  else fail "$name: table.bnt is not 800 + $size bytes long"; fi

  # Dump with hidden entries, undump that without adding the built-ins: the
  # same table, byte for byte.
  (cd "$dir" && "$rkconv" -dx table.bnt >dump-x.txt && "$rkconv" -ux dump-x.txt again.bnt >undump-x.out)
  if cmp -s "$dir/table.bnt" "$dir/again.bnt" && [ ! -s "$dir/undump-x.out" ]; then pass
  else fail "$name: -dx then -ux does not give the table back"; fi

  if [ "$canonical" = canonical ]; then
    # No escapes in this file, so the size follows from the lines alone: per
    # entry its roma length + 7, each candidate's length + 2, and 2 for the
    # group of each new first byte; 2 for the table and 386 for the built-in
    # entries, whose first bytes (half-width kana) no line of the file shares.
    local want_size
    want_size=$(entry_lines "$text" | LC_ALL=C awk -F '\t' '
      $1 == "C" {
        n = split($2, w, /[ \t]+/)
        size += length(w[1]) + 7
        i = 2
        while (i <= n && w[i] != "=") i++  # past " /letters" to the "="
        for (i++; i <= n; i++) size += length(w[i]) + 2
        first = substr(w[1], 1, 1)
        if (!(first in seen)) { seen[first] = 1; size += 2 }
      }
      END { print size + 2 + 386 }')
    if [ "$size" = "$want_size" ]; then pass
    else fail "$name: the table size is $size, the lines make $want_size"; fi

    # Written as the dumper writes it: the dump holds the same attribute and
    # conversion lines, in ascending byte order (the built-ins stay hidden).
    (cd "$dir" && "$rkconv" -d table.bnt >dump.txt)
    local want got
    for section in Attribute Conversion; do
      want=$(entry_lines "$text" | LC_ALL=C sed -n "s/^${section:0:1}\t//p" | LC_ALL=C sort)
      got=$(dump_section "$dir/dump.txt" "[$section]")
      if [ "$want" = "$got" ]; then pass
      else
        fail "$name: the dump's [$section] lines are not the file's own"
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -20
      fi
    done
  fi
}

check_example romaji.txt canonical
check_example features.txt free

# features.txt shows an entry marked H: a dump without -x leaves it out with
# the built-in hidden entries, a dump with -x shows all 27.
hidden_plain=$(dump_section "$work/features/dump-x.txt" "[Conversion]" | grep -c ' /KH =')
(cd "$work/features" && "$rkconv" -d table.bnt >dump.txt)
hidden_none=$(dump_section "$work/features/dump.txt" "[Conversion]" | grep -c ' /[A-Z]*H')
if [ "$hidden_plain" -eq 27 ] && [ "$hidden_none" -eq 0 ]; then pass
else fail "features.txt: $hidden_plain hidden entries with -dx (want 27), $hidden_none with -d (want 0)"; fi

finish
