#!/usr/bin/env bash
# The Debian package that make deb built (make test builds it first): its control fields and
# contents, lintian --pedantic with no tag at all, its desktop entry and metainfo, and the packaged
# program's picture; the README names the package of this version and the project's home.
#   package_test.sh BUILD SOURCE VERSION HOMEPAGE
# The package is looked for in WENDRIL_DEB_BUILD, else in make deb's folder beside BUILD.
build="$1" source="$2" version="$3" homepage="$4"
source "$(dirname "$0")/common.sh"
# The package's version: this one and debian/changelog's revision.
version="$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)"

folder="${WENDRIL_DEB_BUILD:-$build-deb}"
arch="$(dpkg --print-architecture)"
deb="$folder/wendril_${version}_$arch.deb"
[ -f "$deb" ] || { echo "SKIP: no package $deb (make deb builds it; make test does so before its tests)"; exit 77; }
[ ! "$deb" -ot "$build/wendril" ] ||
  { echo "SKIP: the package $deb is older than this build's program (make deb builds it again)"; exit 77; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = wendril ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Recommends)" = "libsdl2-2.0-0, libchafa0" ] || fail "Recommends: $(field Recommends)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Homepage)" = "$homepage" ] || fail "Homepage: $(field Homepage)"
grep -q "$homepage/issues" <<<"$(field Description)" || fail "the description does not say where to report problems"
# Depends is what the program needs: the packages that hold the libraries it links, and libpng's,
# which it may open itself; no more, no fewer.
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)"
holder() {
  dpkg -S "*/$multiarch/$1" 2>/dev/null | awk -v l="/$1" \
    '{ split($0, p, ": "); if (substr(p[2], length(p[2]) - length(l) + 1) == l) { sub(/:.*/, "", p[1]); print p[1] } }' |
    head -n 1
}
# wendril-book's too, and the font it lays its text out in.
linked="$( (for library in $(objdump -p "$folder/wendril" "$folder/wendril-book" | awk '$1 == "NEEDED" { print $2 }'); do
  holder "$library"; done; echo libpng16-16; echo fonts-dejavu-core) | sort -u)"
depends="$(field Depends)"
named="$(echo "$depends" | tr ',' '\n' | awk '{ print $1 }' | sort -u)"
[ -n "$linked" ] && [ "$named" = "$linked" ] ||
  fail "Depends ($depends) is not the packages of the linked libraries ($(echo $linked))"

contents="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print substr($1, 1, 10), $6 }' | sort -k 2)"
id=io.github.wendril.wendril
expected="-rwxr-xr-x ./usr/games/wendril
-rwxr-xr-x ./usr/games/wendril-book
-rwxr-xr-x ./usr/libexec/wendril/wendril-launch
-rw-r--r-- ./usr/share/applications/$id.desktop
-rw-r--r-- ./usr/share/doc/wendril/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/wendril/copyright
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/wendril.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/wendril.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/wendril.png
-rw-r--r-- ./usr/share/man/man6/wendril-book.6.gz
-rw-r--r-- ./usr/share/man/man6/wendril.6.gz
-rw-r--r-- ./usr/share/metainfo/$id.metainfo.xml"
[ "$contents" = "$expected" ] || fail "package contents differ:$(diff <(echo "$expected") <(echo "$contents"))"
owners="$(dpkg-deb --contents "$deb" | awk '{ print $2 }' | sort -u)"
[ "$owners" = root/root ] || fail "files owned by $owners"

# Every tag, down to the pedantic and informational ones (hardening, unneeded sections, the
# copyright file's format): none is accepted,
lintian --pedantic -I --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian failed: $(cat "$work/lintian.log")"
# Save one: a first upload closes its ITP bug, and no such bug exists until the package goes to Debian.
tags="$(grep -E '^[EWIPX]: ' "$work/lintian.log" | grep -v ': initial-upload-closes-no-bugs ')"
[ -z "$tags" ] || fail "lintian --pedantic -I: $tags"

dpkg-deb -x "$deb" "$work/root"
draws_hello packaged "$work/root/usr/games/wendril"
problems="$(desktop-file-validate "$work/root/usr/share/applications/$id.desktop" 2>&1)"
[ -z "$problems" ] || fail "desktop-file-validate: $problems"
grep -qx 'Exec="/usr/libexec/wendril/wendril-launch"' "$work/root/usr/share/applications/$id.desktop" &&
  grep -qx "program='/usr/games/wendril'" "$work/root/usr/libexec/wendril/wendril-launch" ||
  fail "the package's desktop entry and launcher do not name the installed paths"
metainfo_valid "$work/root/usr/share/metainfo/$id.metainfo.xml"
grep -qx 'License: MIT' "$work/root/usr/share/doc/wendril/copyright" || fail "the copyright file names no MIT licence"
# Debian's hardening: read-only relocations bound at start, a position-independent program, the
# fortified functions.
elf="$(readelf -dlsW --dyn-syms "$work/root/usr/games/wendril")"
grep -q 'FLAGS.*BIND_NOW' <<<"$elf" || fail "the packaged program is not bound now"
grep -q GNU_RELRO <<<"$elf" || fail "the packaged program has no RELRO"
grep -q '__[a-z]*printf_chk' <<<"$elf" || fail "the packaged program has no fortified functions"

grep -Eq "wendril_${version//./\\.}_[a-z0-9]+\.deb" "$source/README.md" || fail "README.md does not name the package wendril_${version}_ARCH.deb"
grep -q "$homepage" "$source/README.md" || fail "README.md does not name the project's home, $homepage"
grep -q "$homepage" "$source/dist/wendril.6.in" "$work/root/usr/share/doc/wendril/copyright" ||
  fail "the copyright file does not name the project's home"

finish "package $(basename "$deb") (Depends: $depends)"
