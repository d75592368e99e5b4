#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks it:
#   check.sh BUILD_DIR RKCONV SOURCE_DIR RKTAB
# The package must hold both programs, their manual pages (English and
# Japanese), the README and both examples, carry the control fields we set,
# and its programs, unpacked with dpkg-deb -x, must make the same tables and
# the same texts as the build's RKCONV and RKTAB. Where man-db is installed,
# man must find the unpacked pages in each language. Exit 77 (skipped)
# without cpack or dpkg-deb.
set -u

build=$1
rkconv=$2
source=$3
rktab=$4

for tool in cpack dpkg-deb cmp; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool missing: skipped"; exit 77; }
done

. "$(dirname "$0")/../check_lib.sh"

if ! (cd "$build" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack -G DEB"
  echo "$passed passed, 1 failed"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made ${#debs[@]} packages"; ls -l "$work/out"
  echo "$passed passed, 1 failed"
  exit 1
fi
deb=${debs[0]}
pass

# Debian's own checks, where lintian is installed: no error. (It warns when
# run as root, which CI does; that line is no finding.)
if command -v lintian >/dev/null 2>&1; then
  if lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1; then pass
  else fail "lintian reports errors:"; cat "$work/lintian.out"; fi
fi

# Contents.
dpkg-deb -c "$deb" | awk '{ print $1, $NF }' >"$work/contents"
for want in '-rwxr-xr-x ./usr/bin/rkconv' \
            '-rwxr-xr-x ./usr/bin/rktab' \
            '-rw-r--r-- ./usr/share/doc/rkconv/README.md' \
            '-rw-r--r-- ./usr/share/doc/rkconv/copyright' \
            '-rw-r--r-- ./usr/share/doc/rkconv/examples/romaji.txt' \
            '-rw-r--r-- ./usr/share/doc/rkconv/examples/features.txt'; do
  if grep -qxF -- "$want" "$work/contents"; then pass
  else fail "the package lacks '$want'"; fi
done
# Every page, with the source it is made from.
pages="man1/rkconv.1:doc/rkconv.1 ja/man1/rkconv.1:doc/ja/rkconv.1 man1/rktab.1:doc/rktab.1
       ja/man1/rktab.1:doc/ja/rktab.1"
for page in $pages; do
  path=${page%%:*}
  if grep -qE "^-rw-r--r-- \./usr/share/man/${path//./\\.}(\.gz)?\$" "$work/contents"; then pass
  else fail "the package lacks the manual page $path"; cat "$work/contents"; fi
done

# Control fields.
for field in Package:rkconv Section:utils \
             'Maintainer:rkconv maintainers <maintainers@users.noreply.c-seed-fb4914e1.example>' \
             Version:1.0; do
  got=$(dpkg-deb -f "$deb" "${field%%:*}")
  if [ "$got" = "${field#*:}" ]; then pass
  else fail "control field ${field%%:*} is '$got', not '${field#*:}'"; fi
done
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  *libc6*libstdc++6*|*libstdc++6*libc6*) pass ;;
  *) fail "Depends '$depends' does not name libc6 and libstdc++6" ;;
esac

# The unpacked files.
root=$work/root
dpkg-deb -x "$deb" "$root"
docs=$root/usr/share/doc/rkconv
for name in romaji.txt features.txt; do
  if cmp -s "$source/examples/$name" "$docs/examples/$name"; then pass
  else fail "the packaged $name differs from examples/$name"; fi
done
if cmp -s "$source/packaging/copyright" "$docs/copyright"; then pass
else fail "the packaged copyright file differs from packaging/copyright"; fi
# Each page names its files under the package's prefix, /usr.
for page in $pages; do
  path=${page%%:*}
  doc=${page#*:}
  manual=$root/usr/share/man/$path
  if [ -f "$manual.gz" ]; then
    gzip -dc "$manual.gz" >"$work/packaged.1"
    manual=$work/packaged.1
  fi
  sed 's|/usr/local/|/usr/|g' "$source/$doc" >"$work/want.1"
  if cmp -s "$work/want.1" "$manual"; then pass
  else fail "the packaged manual page $path differs from $doc with the prefix /usr"; fi
done

# man finds each program's page of the language asked for, and formats it
# without a warning. MANPATH, not -M: man-db looks in the language
# directories (ja/) of a MANPATH, but not in those of a -M path.
if command -v man >/dev/null 2>&1 && man --version 2>/dev/null | grep -q '^man '; then
  for program in rkconv rktab; do
    for lang_heading in ja:説明 en:DESCRIPTION C:DESCRIPTION; do
      lang=${lang_heading%%:*}
      heading=${lang_heading#*:}
      LC_ALL=C.UTF-8 MANPATH=$root/usr/share/man MANWIDTH=80 man -L "$lang" "$program" \
        >"$work/man.txt" 2>"$work/man.err"
      status=$?
      if [ $status -eq 0 ] && [ ! -s "$work/man.err" ] && grep -qx "$heading" "$work/man.txt"
      then pass
      else
        fail "man -L $lang $program (status $status) does not show the heading $heading without a warning"
        cat "$work/man.err"; head -5 "$work/man.txt"
      fi
    done
  done
fi

# The packaged programs against the build's, on each example: each runs the
# same steps in a directory of its own with the same relative names (a dump's
# comment names the table file as given), and every file the steps leave
# must be the same. steps PROGRAM EXAMPLE runs them.
rkconv_steps() { "$1" -uv "$2" table.bnt >undump.out && "$1" -dx table.bnt >dump.txt; }
rktab_steps() {
  "$1" build --builtins "$2" -o table.bnt 2>build.err &&
    "$1" show table.bnt -o shown.txt && "$1" check shown.txt 2>check.err
}
# compare_packaged NAME BUILT_PROGRAM STEPS OUTPUT...
compare_packaged() {
  local name=$1 built=$2 steps=$3 status same output example who
  shift 3
  for example in romaji.txt features.txt; do
    for who in built packaged; do
      mkdir -p "$work/$who"
      cp "$docs/examples/$example" "$work/$who/$example"
    done
    (cd "$work/built" && "$steps" "$built" "$example")
    (cd "$work/packaged" && "$steps" "$root/usr/bin/$name" "$example")
    status=$?
    same=yes
    for output in "$@"; do
      cmp -s "$work/built/$output" "$work/packaged/$output" || same=no
    done
    if [ $status -eq 0 ] && [ -s "$work/packaged/table.bnt" ] && [ $same = yes ]; then pass
    else fail "the packaged $name (status $status) differs from the build's on $example"; fi
    rm -rf "$work/built" "$work/packaged"
  done
}
compare_packaged rkconv "$rkconv" rkconv_steps undump.out table.bnt dump.txt
compare_packaged rktab "$rktab" rktab_steps table.bnt shown.txt check.err

finish
