#!/usr/bin/env bash
# make install over itself and over an older install, and make uninstall against a manifest and a
# tree that try to lead it elsewhere: one menu entry, nothing left, nothing outside the prefix
# touched. Decoys live in the work folder only.
#   uninstall_test.sh BUILD SOURCE
build="$1" source="$2"
source "$(dirname "$0")/common.sh"
install() { "$source/scripts/install" "$build" "$@" >>"$work/install.log" 2>&1; }
uninstall() { "$source/scripts/uninstall" "$@" >>"$work/uninstall.log" 2>&1; }
entries() { find "$1/share/applications" -name '*.desktop' -printf '%P\n' 2>/dev/null | sort | tr '\n' ' '; }

# Twice, then uninstall: nothing left, not even the folders the first install made.
prefix="$work/twice/p"
install "$prefix" && install "$prefix" || fail "installing twice: $(tail -n 3 "$work/install.log")"
[ "$(entries "$prefix")" = "io.github.wendril.wendril.desktop " ] || fail "installed twice, the menu has: $(entries "$prefix")"
uninstall "$prefix" || fail "uninstall after two installs: $(tail -n 3 "$work/uninstall.log")"
[ ! -e "$work/twice" ] || fail "two installs and an uninstall left: $(cd "$work/twice" && find . | tr '\n' ' ')"

# Over an older install whose entry had another name, and whose manifest counted DESTDIR's folders.
prefix=/usr/local dest="$work/older/stage"
mkdir -p "$dest$prefix/share/applications" "$dest$prefix/share/doc/wendril" "$dest$prefix/bin"
touch "$dest$prefix/share/applications/wendril.desktop" "$dest$prefix/bin/wendril"
printf '%s\n' "file $prefix/bin/wendril" "file $prefix/share/applications/wendril.desktop" \
  "file $prefix/share/doc/wendril/install_manifest.txt" "folder /usr" "folder $prefix" "folder $prefix/bin" \
  "folder $prefix/share" "folder $prefix/share/applications" "folder $prefix/share/doc" \
  "folder $prefix/share/doc/wendril" "destdir-folders 2" >"$dest$prefix/share/doc/wendril/install_manifest.txt"
DESTDIR="$dest" install "$prefix" || fail "installing over an older install: $(tail -n 3 "$work/install.log")"
[ "$(entries "$dest$prefix")" = "io.github.wendril.wendril.desktop " ] ||
  fail "over an older install, the menu has: $(entries "$dest$prefix")"
DESTDIR="$dest" uninstall "$prefix" || fail "uninstall over an older install: $(tail -n 3 "$work/uninstall.log")"
[ -z "$(ls -A "$dest")" ] || fail "after an uninstall over an older install: $(cd "$dest" && find . | tr '\n' ' ')"

# PREFIX=/ (and its spellings) is refused before anything is written.
for root in / // ///; do
  DESTDIR="$work/root" "$source/scripts/install" "$build" "$root" >"$work/root.log" 2>&1 &&
    fail "PREFIX=$root was installed"
  grep -q 'PREFIX=/ is refused' "$work/root.log" || fail "PREFIX=$root said: $(cat "$work/root.log")"
  [ ! -e "$work/root" ] || fail "PREFIX=$root wrote $(cd "$work/root" && find . | tr '\n' ' ')"
done

# A hostile tree and manifest: a folder of the install replaced by a link to elsewhere, lines that
# name files and folders outside the prefix or through the link, a link where a file was. Only the
# install's own files go.
prefix="$work/hostile/p"
install "$prefix" || fail "install for the hostile cases: $(tail -n 3 "$work/install.log")"
decoys="$work/decoys"
mkdir -p "$decoys/empty" "$decoys/full"
echo keep >"$decoys/precious.txt"
echo keep >"$decoys/full/kept.txt"
echo keep >"$decoys/linked.txt"
manifest="$prefix/share/doc/wendril/install_manifest.txt"
rm -rf "$prefix/share/icons/hicolor/48x48/apps"
ln -s "$decoys" "$prefix/share/icons/hicolor/48x48/apps"
rm -f "$prefix/share/metainfo/io.github.wendril.wendril.metainfo.xml"
ln -s "$decoys/linked.txt" "$prefix/share/metainfo/io.github.wendril.wendril.metainfo.xml"
{
  echo "file $prefix/share/icons/hicolor/48x48/apps/precious.txt"
  echo "file $prefix/../decoys/precious.txt"
  echo "file $decoys/precious.txt"
  echo "folder $decoys/empty"
  echo "folder $prefix/share/icons/hicolor/48x48/apps/empty"
  echo "folder $prefix/share/icons/hicolor/48x48/apps"
  echo "destdir-folder $decoys/empty"
  echo "destdir-folders 9"
} >>"$manifest"
uninstall "$prefix" || fail "the hostile uninstall: $(tail -n 3 "$work/uninstall.log")"
for decoy in precious.txt full/kept.txt linked.txt empty; do
  [ -e "$decoys/$decoy" ] || fail "the uninstall removed $decoys/$decoy, outside the prefix"
done
[ -L "$prefix/share/metainfo/io.github.wendril.wendril.metainfo.xml" ] ||
  fail "the uninstall removed a link it did not install"
[ ! -e "$prefix/bin/wendril" ] && [ ! -e "$manifest" ] || fail "the hostile uninstall left the install's own files"
# The manifest itself reached through a link out of the prefix: nothing is removed.
prefix="$work/linked/p"
install "$prefix" || fail "install for the linked manifest: $(tail -n 3 "$work/install.log")"
mkdir -p "$work/outside"
mv "$prefix/share/doc/wendril" "$work/outside/wendril"
ln -s "$work/outside/wendril" "$prefix/share/doc/wendril"
uninstall "$prefix" && fail "an uninstall went on with a manifest outside the prefix"
[ -e "$prefix/bin/wendril" ] || fail "an uninstall with a manifest outside the prefix removed files"

finish "make install twice and over an older one, make uninstall held to the prefix"
