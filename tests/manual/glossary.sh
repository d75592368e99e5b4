#!/usr/bin/env bash
# glossary.sh GLOSSARY CATALOGUE FILE... - the Japanese texts hold to the
# glossary: no word of its "使わない語" table in any FILE (of README.md only
# the Japanese part, from "## 日本語"), and no ASCII quote in a message
# of rktab's Japanese CATALOGUE. A line quoting one of rkconv's fixed texts
# (src/messages.txt, which the glossary lists as exceptions) is left alone
# where it holds the fixed text whole: rkconv's texts are not rktab's to change.
set -u
glossary=$1
catalogue=$2
shift 2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The avoided words: the first column of the table under "## 使わない語", in backticks.
mapfile -t avoided < <(awk '/^## 使わない語/{on=1; next} /^## /{on=0} on && /^\| `/' "$glossary" |
                        sed 's/^| `\([^`]*\)`.*/\1/')
[ "${#avoided[@]}" -gt 0 ] || fail "no avoided words in $glossary"

for file in "$@"; do
  if [[ $(basename "$file") == README.md ]]; then
    text=$(sed -n '/^## 日本語/,$p' "$file")
  else
    text=$(cat "$file")
  fi
  for word in "${avoided[@]}"; do
    # rkconv's fixed message, quoted whole, is the one place its term stays.
    hits=$(printf '%s\n' "$text" | grep -F -- "$word" | grep -v -F 'かな列の長さが上限(255バイト)を超えています')
    [ -z "$hits" ] || fail "$file uses \"$word\" (the glossary says otherwise): $(printf '%s' "$hits" | head -1)"
  done
done

quoted=$(grep -E '^RKT_' "$catalogue" | grep -e '"' -e "'")
[ -z "$quoted" ] || fail "$catalogue: an ASCII quote in a Japanese message (use 「」): $(printf '%s' "$quoted" | head -1)"

if [ $failed -eq 0 ]; then echo "glossary: every text holds to it"; fi
exit $failed
