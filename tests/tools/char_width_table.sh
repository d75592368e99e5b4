#!/usr/bin/env bash
# char_width_table.sh SOURCE_DIR - the committed table of character widths
# is what tools/gen_char_width.py makes of the Unicode data installed here
# (Debian's unicode-data); skipped (77) where the data or python3 is absent.
set -u
source_dir=$1
data=/usr/share/unicode
if [ ! -f "$data/EastAsianWidth.txt" ] || [ ! -f "$data/UnicodeData.txt" ] || ! command -v python3 >/dev/null; then
  echo "SKIP: no Unicode data in $data (apt-get install unicode-data) or no python3"
  exit 77
fi
if python3 "$source_dir/tools/gen_char_width.py" "$data" | diff -u "$source_dir/src/rktab/char_width_table.inc" -; then
  echo "the table of character widths is the Unicode data's"
else
  echo "FAIL: src/rktab/char_width_table.inc differs from the Unicode data; regenerate it with tools/gen_char_width.py"
  exit 1
fi
