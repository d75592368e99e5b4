# check_lib.sh - sourced by the shell checks under tests/: a scratch directory
# removed on exit, pass/fail counters, and the closing line CTest shows.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }
# Prints "N passed, N failed"; the status is 0 when nothing failed.
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
