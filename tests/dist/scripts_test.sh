#!/usr/bin/env bash
# The developer scripts on a copy of the tree under folders named "a b" and "-c": two
# `./wendril-dev run` at once in the fresh copy, serialised by the build lock (the test holds the
# lock first, so the order is forced, not hoped for); the arguments of `./wendril-dev run` reaching
# the program as the words given; the test build configured with the page's full path; make install
# and make uninstall with a relative DESTDIR, the uninstall after make clean building nothing and
# removing every folder the install made and no other; make and its targets never installing a
# package; a package that a command on PATH stands for.
#   scripts_test.sh SOURCE
source="$1"
source "$(dirname "$0")/common.sh"

command -v git >/dev/null && git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
  { echo "SKIP: the source is not a git checkout, so its files cannot be listed"; exit 77; }
clone="$work/a b/-c/wendril"
mkdir -p "$clone"
git -C "$source" ls-files -z -co --exclude-standard |
  tar -C "$source" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$clone" -xf - ||
  { fail "copying the tree"; exit 1; }
[ ! -e "$clone/build" ] || { fail "the copy has a build folder"; exit 1; }

# Every process below PID, itself included.
descendants() {
  local all=" $1 " grew=1
  while [ "$grew" -eq 1 ]; do
    grew=0
    while read -r pid ppid; do
      if [[ "$all" == *" $ppid "* && "$all" != *" $pid "* ]]; then all+="$pid "; grew=1; fi
    done < <(ps -e -o pid= -o ppid=)
  done
  echo $all
}
# waiting_for_lock PID: true once a process below PID waits in flock, false once the build
# folder appears while the test still holds the lock.
waiting_for_lock() {
  local k
  for ((k = 0; k < 600; k++)); do
    for pid in $(descendants "$1"); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = flock ] && return 0
    done
    [ -e "$clone/build" ] && return 1
    sleep 0.1
  done
  return 1
}

# Two runs at once in the fresh copy. The test holds the build lock, both runs start and must
# wait for it without touching the build folder; then the lock is let go.
lockfile="$clone/.build.lock"
setsid flock "$lockfile" sh -c "touch '$work/held'; exec sleep 600" &
holder=$!
for ((k = 0; k < 200; k++)); do [ -e "$work/held" ] && break; sleep 0.05; done
for run in 1 2; do
  mkdir -p "$work/run$run"
  (cd "$work/run$run" && printf 'hello\nx' |
     WENDRIL_DISPLAY=none WENDRIL_SCREEN="$work/run$run/h.pbm" "$clone/wendril-dev" run) \
    >"$work/run$run/output" 2>&1 &
  eval "pid$run=$!"
done
waiting_for_lock "$pid1" && waiting_for_lock "$pid2" ||
  fail "./wendril-dev run built without waiting for the build lock"
kill -- "-$holder" 2>/dev/null
wait "$holder" 2>/dev/null
for run in 1 2; do
  eval "pid=\$pid$run"
  wait "$pid" || fail "run $run of two at once failed: $(tail -n 5 "$work/run$run/output")"
  digest="$(sha256sum "$work/run$run/h.pbm" 2>/dev/null | cut -d ' ' -f 1)"
  [ "$digest" = 78cf43faa1ff34e175262d4f9b143819eb2949d3a286e8d7d06f80d52b3d05e1 ] ||
    fail "run $run of two at once drew ${digest:-nothing}"
done

# The words given, each one argument: any other command line than INVERT is the usage text, and
# nothing in them is run.
for words in 'INVERT; echo INJECTED >&2; false' '$(echo INVERT)' 'INVERT INVERT' '`echo INVERT`'; do
  out="$(cd "$work" && printf 'hello\nx' | WENDRIL_DISPLAY=none "$clone/wendril-dev" run "$words" 2>&1)"
  status=$?
  [ "$status" -eq 0 ] || fail "./wendril-dev run '$words' ended with $status"
  grep -q 'Usage:  WENDRIL \[INVERT\]' <<<"$out" || fail "./wendril-dev run '$words' did not print the usage text"
  grep -q INJECTED <<<"$out" && fail "./wendril-dev run '$words' ran a command of its argument"
done
(cd "$work" && printf 'hello\nx' | WENDRIL_DISPLAY=none WENDRIL_SCREEN="$work/inverted.pbm" \
  "$clone/wendril-dev" run INVERT >/dev/null 2>&1) || fail "./wendril-dev run INVERT failed"
digest="$(sha256sum "$work/inverted.pbm" 2>/dev/null | cut -d ' ' -f 1)"
[ "$digest" = 2310ec57f3a69cb5e1b2a82a8324725b86b4c4dd3b8da277ce1867b4c59916ab ] ||
  fail "./wendril-dev run INVERT drew ${digest:-nothing}"

# make builds and never installs a package, as root or not: an apt-get, sudo and dpkg-query that
# note their call and fail stand in for the real ones (install-deps asks dpkg-query first, even
# when nothing is missing). The same for every target that make only lists (-n).
mkdir -p "$work/no-apt"
for tool in apt-get sudo dpkg-query; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/no-apt.log"\nexit 1\n' "$tool" "$work" >"$work/no-apt/$tool"
  chmod +x "$work/no-apt/$tool"
done
PATH="$work/no-apt:$PATH" make -C "$clone" >"$work/make.log" 2>&1 || fail "make with no apt-get: $(tail -n 5 "$work/make.log")"
for target in all program run test fuzz web bench bench-web deb piuparts install; do
  make -n -C "$clone" "$target" 2>/dev/null | grep -q 'install-deps' && fail "make $target would run scripts/install-deps"
done
export PATH="$work/no-apt:$PATH"

# The test build, configured as make test does it, with the page's whole path in the cache.
make -C "$clone" configure-tests >"$work/configure.log" 2>&1 ||
  fail "make configure-tests in the copy: $(tail -n 5 "$work/configure.log")"
page="$(sed -n 's/^WENDRIL_WEB_PAGE:PATH=//p' "$clone/build/CMakeCache.txt")"
[ "$page" = "$clone/build-web/page" ] || fail "the test build's page is '$page', not '$clone/build-web/page'"

# make install and make uninstall, DESTDIR relative to the folder make was started in; one of the
# folders on the way was there before and stays.
mkdir -p "$work/from/stage/opt/other"
prefix="/opt/my wendril"
(cd "$work/from" && make -C "$clone" install PREFIX="$prefix" DESTDIR=stage) >"$work/install.log" 2>&1 ||
  fail "make install: $(tail -n 5 "$work/install.log")"
[ -x "$work/from/stage$prefix/bin/wendril" ] || fail "make install with DESTDIR=stage put nothing in $work/from/stage"
(cd "$work/from" && make -C "$clone" install PREFIX="$prefix" DESTDIR=new/stage) >>"$work/install.log" 2>&1 ||
  fail "make install: $(tail -n 5 "$work/install.log")"
# GNU's names as well: prefix=, bindir= and mandir= (inside the prefix), and INSTALL= the program
# that puts each file in place.
gnu="$work/gnu prefix"
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s/install-calls"\nexec install "$@"\n' "$work" >"$work/bin/noting-install"
chmod +x "$work/bin/noting-install"
make -C "$clone" install prefix="$gnu" bindir="$gnu/games" mandir="$gnu/man" INSTALL="$work/bin/noting-install -p" \
  >"$work/gnu.log" 2>&1 || fail "make install with GNU's names: $(tail -n 5 "$work/gnu.log")"
[ -x "$gnu/games/wendril" ] && [ -f "$gnu/man/man6/wendril.6.gz" ] && [ ! -e "$gnu/bin" ] ||
  fail "make install did not take bindir= and mandir=: $(cd "$gnu" && find . -maxdepth 2 | tr '\n' ' ')"
grep -qx "program='$gnu/games/wendril'" "$gnu/libexec/wendril/wendril-launch" ||
  fail "the launcher does not name the program in bindir="
grep -q -- "-p -m 755 .*/games/wendril $gnu/games/wendril" "$work/install-calls" 2>/dev/null ||
  fail "make install did not put the program in place with INSTALL=: $(cat "$work/install-calls" 2>/dev/null)"
make -C "$clone" install prefix="$gnu" bindir=/usr/games >"$work/gnu.log" 2>&1 &&
  fail "make install put the program outside the prefix"
make -C "$clone" uninstall prefix="$gnu" >"$work/gnu.log" 2>&1 || fail "make uninstall prefix=: $(tail -n 5 "$work/gnu.log")"
[ ! -e "$gnu" ] || fail "make uninstall prefix= left $(cd "$gnu" && find . | tr '\n' ' ')"
make -C "$clone" clean >/dev/null 2>&1
for destdir in stage new/stage; do
  (cd "$work/from" && make -C "$clone" uninstall PREFIX="$prefix" DESTDIR="$destdir") >"$work/uninstall.log" 2>&1 ||
    fail "make uninstall DESTDIR=$destdir: $(tail -n 5 "$work/uninstall.log")"
done
[ ! -e "$clone/build" ] || fail "make uninstall after make clean built something"
left="$(cd "$work/from" && find . -mindepth 1 -printf '%P\n' | sort)"
expected="stage
stage/opt
stage/opt/other"
[ "$left" = "$expected" ] || fail "after make uninstall:$(diff <(echo "$expected") <(echo "$left"))"

[ ! -e "$work/no-apt.log" ] || fail "make called: $(cat "$work/no-apt.log")"
PATH="${PATH#"$work/no-apt:"}"

# A package line "PACKAGE command:NAME": NAME on PATH stands for the package, a missing NAME
# leaves it to apt-get (a stand-in that notes what it is asked; as root only, where install-deps
# calls it without sudo).
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho "$*" >>"%s/apt-get.log"\n' "$work" >"$work/bin/apt-get"
  chmod +x "$work/bin/apt-get"
  printf '# a list of one\nwendril-no-such-package command:sh\n' >"$clone/scripts/packages/web"
  out="$(PATH="$work/bin:$PATH" "$clone/scripts/install-deps" web 2>&1)" || fail "install-deps with the command on PATH: $out"
  [ -z "$out" ] && [ ! -e "$work/apt-get.log" ] || fail "install-deps installed a package whose command is on PATH: $out"
  printf 'wendril-no-such-package command:wendril-no-such-command\n' >"$clone/scripts/packages/web"
  PATH="$work/bin:$PATH" "$clone/scripts/install-deps" web >/dev/null 2>&1 ||
    fail "install-deps failed with apt-get's stand-in"
  grep -qx 'install -y -q --no-install-recommends wendril-no-such-package' "$work/apt-get.log" 2>/dev/null ||
    fail "install-deps did not install a package whose command is missing: $(cat "$work/apt-get.log" 2>/dev/null)"
  # "PACKAGE optional": left out where the release has no such package (apt-cache's stand-in
  # says so, with and without apt's lists), installed where it has.
  printf 'wendril-no-such-package optional\n' >"$clone/scripts/packages/web"
  for answer in '(none)' ''; do
    rm -f "$work/apt-get.log"
    printf '#!/bin/sh\n[ -z "%s" ] || echo "  Candidate: %s"\n' "$answer" "$answer" >"$work/bin/apt-cache"
    chmod +x "$work/bin/apt-cache"
    out="$(PATH="$work/bin:$PATH" "$clone/scripts/install-deps" web 2>&1)" || fail "install-deps with an optional package: $out"
    ! grep -q '^install' "$work/apt-get.log" 2>/dev/null ||
      fail "install-deps installed an optional package the release has not got (apt-cache: '$answer')"
  done
  printf '#!/bin/sh\necho "  Candidate: 1.0-1"\n' >"$work/bin/apt-cache"
  PATH="$work/bin:$PATH" "$clone/scripts/install-deps" web >/dev/null 2>&1 || fail "install-deps with an optional package at hand"
  grep -qx 'install -y -q --no-install-recommends wendril-no-such-package' "$work/apt-get.log" 2>/dev/null ||
    fail "install-deps did not install an optional package the release has: $(cat "$work/apt-get.log" 2>/dev/null)"
fi

finish "the developer scripts in a folder named '-c' under one named 'a b'"
