#!/usr/bin/env bash
# Checks a manual page:
#   check.sh [--language LANGUAGE] MANUAL CATALOGUE [NAMES [SKIP]]
# It must format without a single warning (groff -ww; mandoc -Tlint too when
# mandoc is there), and its text must hold every message the program can
# print: each text of the catalogue whose name matches the shell pattern
# NAMES and not SKIP, split at its printf conversions. By default NAMES are
# rkconv's ERR:, INF:, line-error and standard-error texts of
# src/messages.txt. LANGUAGE (ja) names the language of a translated page:
# man-db formats a page of a language directory with groff's macros for that
# language (ja.tmac: line breaks between Japanese characters), and the page
# must format without a warning that way too. Exit 77 (skipped) when neither
# groff nor mandoc exists.
set -u

language=
if [ "${1:-}" = --language ]; then
  language=$2
  shift 2
fi
manual=$1
messages=$2
names=${3:-'TXT_ERR_*|TXT_MSG_*|TXT_INF_*|TXT_STDERR_*'}
skip=${4:-}

have_groff=0; have_mandoc=0
command -v groff >/dev/null 2>&1 && have_groff=1
command -v mandoc >/dev/null 2>&1 && have_mandoc=1
if [ $have_groff -eq 0 ] && [ $have_mandoc -eq 0 ]; then
  echo "neither groff nor mandoc: skipped"
  exit 77
fi

. "$(dirname "$0")/../check_lib.sh"

if [ $have_groff -eq 1 ]; then
  # -k: the page is UTF-8 (Japanese messages); -Tutf8 has their glyphs.
  if groff -k -Tutf8 -man -ww -z "$manual" 2>"$work/groff.err" && [ ! -s "$work/groff.err" ]
  then pass
  else fail "groff warns:"; cat "$work/groff.err"; fi
  if [ -n "$language" ]; then
    if groff -k -m"$language" -Tutf8 -man -ww -z "$manual" 2>"$work/groff.err" &&
       [ ! -s "$work/groff.err" ]
    then pass
    else fail "groff -m$language warns:"; cat "$work/groff.err"; fi
  fi
  # Plain text: no bold or underline escapes, no overstriking.
  LC_ALL=C.UTF-8 groff -k -Tutf8 -man -P-c -P-b -P-u "$manual" >"$work/page.txt" 2>/dev/null
fi
if [ $have_mandoc -eq 1 ]; then
  if mandoc -Tlint -W warning "$manual" >"$work/mandoc.err" 2>&1 && [ ! -s "$work/mandoc.err" ]
  then pass
  else fail "mandoc -Tlint warns:"; cat "$work/mandoc.err"; fi
  [ -s "$work/page.txt" ] || mandoc -Tutf8 "$manual" | sed 's/.\x08//g' >"$work/page.txt"
fi

# Whether name matches one of the shell patterns in the |-separated list.
matches() {
  local name=$1 pattern
  local IFS='|'
  for pattern in $2; do
    # shellcheck disable=SC2053
    [[ $name == $pattern ]] && return 0
  done
  return 1
}

# The page's text on one line, white space runs made one space, so that a
# message broken across lines is still found. A break between two Japanese
# characters (bytes of UTF-8 above ASCII on both sides) goes without a space:
# Japanese text has none there.
join_japanese() {
  if command -v perl >/dev/null 2>&1; then
    LC_ALL=C perl -0777 -pe 's/(?<=[\x80-\xff])\n[ \t]*(?=[\x80-\xff])//g'
  else
    cat
  fi
}
page=$(join_japanese <"$work/page.txt" | tr -s ' \n\t' '   ')

# Every message text, without its line end, cut into the literal pieces
# between its conversions (%s, %d, %u, %ld, %lu, %04lX, %02X).
while IFS=$'\t' read -r name text; do
  matches "$name" "$skip" && continue
  matches "$name" "$names" || continue
  text=${text//\\n/}
  text=${text//\\t/ }
  text=${text//\\\\/\\}
  missing=""
  while IFS= read -r piece; do
    piece=$(printf '%s' "$piece" | tr -s ' ' ' ' | sed 's/^ //; s/ $//')
    [ -z "$piece" ] && continue
    case $page in
      *"$piece"*) ;;
      *) missing="$missing [$piece]" ;;
    esac
  done < <(printf '%s\n' "$text" | sed 's/%[0-9]*l\{0,1\}[sduxX]/\n/g')
  if [ -z "$missing" ]; then pass
  else fail "$name is not in the manual:$missing"; fi
done <"$messages"

finish
