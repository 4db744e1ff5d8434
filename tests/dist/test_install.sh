#!/usr/bin/env bash
# make install into a temporary DESTDIR: the files and modes, the man page, the desktop entry, the
# installed program's picture, and make uninstall leaving nothing.
#   test_install.sh BUILD SOURCE VERSION
build="$1" source="$2" version="$3"
source "$(dirname "$0")/common.sh"

dest="$work/dest"
prefix=/usr/local
DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; exit 1; }

expected="755 bin/wendril
644 share/applications/wendril.desktop
644 share/doc/wendril/changelog.gz
644 share/doc/wendril/copyright
644 share/icons/hicolor/128x128/apps/wendril.png
644 share/icons/hicolor/256x256/apps/wendril.png
644 share/icons/hicolor/48x48/apps/wendril.png
644 share/man/man6/wendril.6.gz"
actual="$(cd "$dest$prefix" && find . ! -type d -printf '%m %P\n' | sort -k 2)"
[ "$actual" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$actual"))"

page="$work/wendril.6"
zcat "$dest$prefix/share/man/man6/wendril.6.gz" >"$page"
warnings="$(groff -man -ww -z "$page" 2>&1)"
[ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
for section in NAME SYNOPSIS DESCRIPTION KEYS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "the man page has no $section section"
done
for word in WENDRIL_DISPLAY WENDRIL_SCREEN WENDRIL.MEM; do
  grep -q "$word" "$page" || fail "the man page does not mention $word"
done
grep -q "^\.TH WENDRIL 6 .*\"WENDRIL $version\"" "$page" || fail "the man page is not of version $version"

entry="$dest$prefix/share/applications/wendril.desktop"
problems="$(desktop-file-validate "$entry" 2>&1)"
[ -z "$problems" ] || fail "desktop-file-validate: $problems"
grep -qx 'Terminal=true' "$entry" || fail "the desktop entry does not open a terminal"
# The menu's launch as a desktop launcher makes it from the Exec line: the value's escapes
# undone, then its quoting, which follows the shell's double quotes.
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
eval "set -- ${exec_line//\\\\/\\}"
menu=(PATH="$dest$prefix/bin:$PATH" HOME="$work/home")
mkdir -p "$work/home" "$work/runtime" "$work/screens"
# 50 launches, eight at a time, each in a directory of its own under XDG_RUNTIME_DIR.
seq 50 | xargs -P 8 -I '{}' bash -c 'printf "hello\nx" | XDG_RUNTIME_DIR="$1" WENDRIL_DISPLAY=none \
  WENDRIL_SCREEN="$2/{}.pbm" PATH="$3" HOME="$4" "${@:5}" >/dev/null 2>&1 || echo "{}" >>"$2/failed"' \
  sh "$work/runtime" "$work/screens" "$dest$prefix/bin:$PATH" "$work/home" "$@"
[ ! -e "$work/screens/failed" ] || fail "launches from the menu failed: $(tr '\n' ' ' <"$work/screens/failed")"
[ "$(find "$work/screens" -name '*.pbm' | wc -l)" = 50 ] || fail "not every launch saved its picture"
[ -z "$(ls -A "$work/runtime")" ] || fail "launches left behind: $(ls -A "$work/runtime")"
# Without XDG_RUNTIME_DIR, under the user's state directory; a fatal message waits for a key.
out="$(printf 'k' | env -u XDG_RUNTIME_DIR "${menu[@]}" WENDRIL_DISPLAY=bogus "$@" 2>&1)"
status=$?
[ "$status" = 1 ] || fail "a launch with a fatal setting ended with status $status"
case "$out" in *WENDRIL_DISPLAY*"Press any key to close."*) ;; *) fail "a fatal launch did not wait: $out" ;; esac
[ -d "$work/home/.local/state" ] && [ -z "$(ls -A "$work/home/.local/state")" ] ||
  fail "the state directory was not used, or not left empty"
out="$(printf 'hello\nx' | env -u XDG_RUNTIME_DIR "${menu[@]}" WENDRIL_DISPLAY=none "$@" 2>&1)" ||
  fail "a plain launch from the menu failed: $out"
case "$out" in *"Press any key"*) fail "a launch that ended well waited for a key" ;; esac

for size in 48 128 256; do
  got="$(identify -format '%wx%h' "$dest$prefix/share/icons/hicolor/${size}x${size}/apps/wendril.png")"
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# Run from a directory of the user's, as after a real install.
draws_hello installed "$dest$prefix/bin/wendril"

# Something of the user's beside the program's files must survive the uninstall.
touch "$dest$prefix/share/applications/other.desktop"
DESTDIR="$dest" "$source/scripts/uninstall" "$build" "$prefix" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "scripts/uninstall"; }
left="$(cd "$dest$prefix" && find . ! -type d -printf '%P\n')"
[ "$left" = "share/applications/other.desktop" ] || fail "after uninstall: ${left:-nothing}"
[ ! -e "$dest$prefix/share/doc/wendril" ] || fail "uninstall left share/doc/wendril"

finish "install, man page, desktop entry, program and uninstall"
