#!/usr/bin/env bash
# The Debian package: its control fields and contents, lintian without errors, and the packaged
# program's picture; the README names the package of this version.
#   test_package.sh BUILD SOURCE VERSION
build="$1" source="$2" version="$3"
source "$(dirname "$0")/common.sh"

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; exit 1; }
deb="$work/wendril_${version}_amd64.deb"
[ -f "$deb" ] || { fail "no $(basename "$deb"): $(ls "$work")"; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = wendril ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Recommends)" = "libsdl2-2.0-0, libchafa0" ] || fail "Recommends: $(field Recommends)"
# Depends is what the program needs: the packages that hold the libraries it links, and libpng's,
# which it may open itself; no more, no fewer.
holder() {
  dpkg -S "*/x86_64-linux-gnu/$1" 2>/dev/null | awk -v l="/$1" \
    '{ split($0, p, ": "); if (substr(p[2], length(p[2]) - length(l) + 1) == l) { sub(/:.*/, "", p[1]); print p[1] } }' |
    head -n 1
}
linked="$( (for library in $(objdump -p "$build/wendril" | awk '$1 == "NEEDED" { print $2 }'); do
  holder "$library"; done; echo libpng16-16) | sort -u)"
depends="$(field Depends)"
named="$(echo "$depends" | tr ',' '\n' | awk '{ print $1 }' | sort -u)"
[ -n "$linked" ] && [ "$named" = "$linked" ] ||
  fail "Depends ($depends) is not the packages of the linked libraries ($(echo $linked))"

contents="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print substr($1, 1, 10), $6 }' | sort -k 2)"
expected="-rwxr-xr-x ./usr/bin/wendril
-rw-r--r-- ./usr/share/applications/wendril.desktop
-rw-r--r-- ./usr/share/doc/wendril/changelog.gz
-rw-r--r-- ./usr/share/doc/wendril/copyright
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/wendril.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/wendril.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/wendril.png
-rw-r--r-- ./usr/share/man/man6/wendril.6.gz"
[ "$contents" = "$expected" ] || fail "package contents differ:$(diff <(echo "$expected") <(echo "$contents"))"
owners="$(dpkg-deb --contents "$deb" | awk '{ print $2 }' | sort -u)"
[ "$owners" = root/root ] || fail "files owned by $owners"

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
grep '^[EW]:' "$work/lintian.log" | sed 's/^/lintian: /'

dpkg-deb -x "$deb" "$work/root"
draws_hello packaged "$work/root/usr/bin/wendril"

grep -q "wendril_${version}_amd64.deb" "$source/README.md" || fail "README.md does not name wendril_${version}_amd64.deb"

finish "package $(basename "$deb") (Depends: $depends)"
