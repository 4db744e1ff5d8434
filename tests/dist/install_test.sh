#!/usr/bin/env bash
# make install into a temporary DESTDIR: the files and modes, a stripped program, the man page, the
# desktop entry and the AppStream metainfo, the installed program's picture, and make uninstall
# removing what the install made and nothing else.
#   install_test.sh BUILD SOURCE VERSION BINDIR   (BINDIR: the program's folder under the prefix)
build="$1" source="$2" version="$3" bindir="${4:-bin}"
source "$(dirname "$0")/common.sh"

dest="$work/dest"
prefix=/usr/local
# A folder of the user's on the way, which must outlive the uninstall.
mkdir -p "$dest$prefix/share/applications"
DESTDIR="$dest" "$source/scripts/install" "$build" "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "scripts/install"; exit 1; }

id=io.github.wendril.wendril
expected="755 $bindir/wendril
755 $bindir/wendril-book
755 libexec/wendril/wendril-launch
644 share/applications/$id.desktop
644 share/doc/wendril/install_manifest.txt
644 share/icons/hicolor/128x128/apps/wendril.png
644 share/icons/hicolor/256x256/apps/wendril.png
644 share/icons/hicolor/48x48/apps/wendril.png
644 share/man/man6/wendril-book.6.gz
644 share/man/man6/wendril.6.gz
644 share/metainfo/$id.metainfo.xml"
expected="$(sort -k 2 <<<"$expected")"
actual="$(cd "$dest$prefix" && find . ! -type d -printf '%m %P\n' | sort -k 2)"
[ "$actual" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$actual"))"

program="$dest$prefix/$bindir/wendril"
kind="$(file "$program")"
grep -q ', stripped' <<<"$kind" || fail "the installed program is not stripped: $kind"
sections="$(readelf -SW "$program")"
grep -q '\.symtab' <<<"$sections" && fail "the installed program keeps its symbol table"
grep -q '\.comment' <<<"$sections" && fail "the installed program keeps its .comment section"
[ ! -e "$build/install_manifest.txt" ] || fail "the install left CMake's manifest in the build folder"
# A headless run loads libc alone: every other library (libm among them) costs start-up and memory.
others="$(readelf -dW "$program" | awk '/\(NEEDED\)/ { print $NF }' | tr -d '[]' | grep -Ev '^(libc\.so\.6|ld-linux.*)$' | tr '\n' ' ')"
[ -z "$others" ] || fail "the installed program needs more than libc: $others"

page="$work/wendril.6"
zcat "$dest$prefix/share/man/man6/wendril.6.gz" >"$page"
warnings="$(groff -man -ww -z "$page" 2>&1)"
[ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
for section in NAME SYNOPSIS DESCRIPTION KEYS SEEDS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES BUGS "SEE ALSO"; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "the man page has no $section section"
done
for word in WENDRIL_DISPLAY WENDRIL_SCREEN WENDRIL.MEM TMUX NO_COLOR DISPLAY WAYLAND_DISPLAY "desktop entry" "make web"; do
  grep -q "$word" "$page" || fail "the man page does not mention $word"
done
grep -Eq "^\.TH WENDRIL 6 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"WENDRIL $version\"" "$page" ||
  fail "the man page is not dated or not of version $version: $(grep '^\.TH' "$page")"

entry="$dest$prefix/share/applications/$id.desktop"
problems="$(desktop-file-validate "$entry" 2>&1)"
[ -z "$problems" ] || fail "desktop-file-validate: $problems"
grep -qx 'Terminal=true' "$entry" || fail "the desktop entry does not open a terminal"
grep -qx "Exec=\"$prefix/libexec/wendril/wendril-launch\"" "$entry" ||
  fail "the desktop entry does not run the installed launcher: $(grep '^Exec=' "$entry")"
grep -qx "program='$prefix/$bindir/wendril'" "$dest$prefix/libexec/wendril/wendril-launch" ||
  fail "the launcher does not name the installed program"
# The launches themselves: tests/dist/launcher_test.sh.

for size in 48 128 256; do
  got="$(identify -format '%wx%h' "$dest$prefix/share/icons/hicolor/${size}x${size}/apps/wendril.png")"
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
# The metainfo, and the tree it stands in: its desktop entry and icons found.
metainfo_valid "$dest$prefix/share/metainfo/$id.metainfo.xml"

# Run from a directory of the user's, as after a real install.
draws_hello installed "$program"

# NOSTRIP=1 keeps the symbols.
DESTDIR="$work/unstripped" NOSTRIP=1 "$source/scripts/install" "$build" "$prefix" >/dev/null 2>&1 ||
  fail "scripts/install with NOSTRIP=1"
grep -q 'not stripped' <<<"$(file "$work/unstripped$prefix/$bindir/wendril")" || fail "NOSTRIP=1 stripped the program"

# Something of the user's beside the program's files must survive the uninstall.
touch "$dest$prefix/share/applications/other.desktop"
DESTDIR="$dest" "$source/scripts/uninstall" "$prefix" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "scripts/uninstall"; }
left="$(cd "$dest" && find . -mindepth 1 -printf '%P\n' | sort)"
expected_left="usr
usr/local
usr/local/share
usr/local/share/applications
usr/local/share/applications/other.desktop"
[ "$left" = "$expected_left" ] || fail "after uninstall:$(diff <(echo "$expected_left") <(echo "$left"))"
# A second uninstall finds nothing to remove and says so.
DESTDIR="$dest" "$source/scripts/uninstall" "$prefix" >"$work/again.log" 2>&1 &&
  fail "a second uninstall did not say that nothing is installed"
grep -q 'no WENDRIL installed here' "$work/again.log" || fail "a second uninstall said: $(cat "$work/again.log")"

finish "install, man page, desktop entry, metainfo, program and uninstall"
