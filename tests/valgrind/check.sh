#!/usr/bin/env bash
# Runs the programs' main paths on the example tables under valgrind's
# memcheck, which must report nothing: no uninitialised byte that decides a
# branch (the fast paths read past a record or a block on purpose and mask
# what they read there, so those bytes must still hold values), no read or
# write outside a buffer:
#   check.sh RKCONV RKTAB EXAMPLES_DIR
# rkconv undumps each example (-u and -ux) and dumps its table (-d and -dx);
# rktab checks the example, shows the table as UTF-8 text and checks that
# text too. Every run must end with status 0. Exit 77 (skipped) without
# valgrind, or when the programs carry a sanitizer's runtime (SANITIZED set),
# which valgrind cannot run.
set -u

rkconv=$1
rktab=$2
examples=$3

if [ -n "${SANITIZED:-}" ]; then
  echo "built with sanitizers, which valgrind cannot run: skipped"
  exit 77
fi
command -v valgrind >/dev/null 2>&1 || { echo "valgrind missing: skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A valgrind too old for the compiler's debugging information (Clang's
# DWARF 5, for one) gives up before the program starts: no finding, but
# nothing checked either.
for program in "$rkconv" "$rktab"; do
  if ! valgrind --quiet --log-file="$work/probe.log" "$program" --version >/dev/null 2>&1 &&
     grep -q "I can't recover" "$work/probe.log"; then
    echo "this valgrind cannot read the debugging information of $program: skipped"
    exit 77
  fi
done

failures=0
# Runs PROGRAM ARGS... under memcheck; status 1 for anything memcheck found.
checked() {
  local log="$work/memcheck.log"
  valgrind --quiet --error-exitcode=1 --log-file="$log" "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  if [ "$status" -ne 0 ] || [ -s "$log" ]; then
    echo "FAIL (status $status): $*"
    cat "$log" "$work/stderr"
    failures=$((failures + 1))
  fi
}

for text in "$examples"/*.txt; do
  name="$(basename "$text" .txt)"
  table="$work/$name.bnt"
  checked "$rkconv" -u "$text" "$table"
  checked "$rkconv" -ux "$text" "$table"
  checked "$rkconv" -d "$table"
  checked "$rkconv" -dx "$table"
  checked "$rktab" check "$text"
  checked "$rktab" show -o "$work/$name.utf8.txt" "$table"
  checked "$rktab" check "$work/$name.utf8.txt"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures runs under memcheck failed"
  exit 1
fi
echo "memcheck: every run clean"
