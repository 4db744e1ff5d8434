# Sourced by scripts/install and scripts/uninstall: the install's manifest and which of its lines
# may be acted on. The manifest is a file in the install's own tree that anyone who can write
# there can change, so nothing is removed because the manifest says so alone: a file or folder
# must also resolve, after every link in its path, inside the install's prefix.

manifest_name=/share/doc/wendril/install_manifest.txt

# start_dir_destdir DESTDIR: DESTDIR made absolute from the folder make was started in
# (WENDRIL_START_DIR), as the user wrote it.
start_dir_destdir() {
  local start="${WENDRIL_START_DIR:-$PWD}"
  [ -d "$start" ] || start="$PWD"
  case "$1" in "" | /*) printf '%s' "$1" ;; *) printf '%s' "$start/$1" ;; esac
}

# plain_path PATH: true when PATH is absolute and has no empty, "." or ".." part, so that the text
# says where it leads before any link is followed.
plain_path() {
  case "$1" in /*) ;; *) return 1 ;; esac
  case "$1/" in *//* | */./* | */../*) return 1 ;; esac
  return 0
}

# inside PATH ROOT: PATH is ROOT or below it (both resolved already).
inside() {
  [ "$1" = "$2" ] || case "$1" in "${2%/}"/*) return 0 ;; *) return 1 ;; esac
}

# resolved_here PATH: PATH with every link on the way followed, its last part kept as it is
# (a link there is the thing itself, never followed); fails when the folder it is in is missing.
resolved_here() {
  local parent
  parent="$(realpath -e -- "$(dirname -- "$1")" 2>/dev/null)" || return 1
  printf '%s/%s' "${parent%/}" "$(basename -- "$1")"
}

# manifest_lines MANIFEST PREFIX: the manifest's lines that name paths of this install, as
# "KIND PATH" (file or folder inside PREFIX, a folder also one of PREFIX's parents, destdir-folder
# any plain path, held to DESTDIR by the caller); the rest is left out.
manifest_lines() {
  local kind path
  while IFS= read -r line || [ -n "$line" ]; do
    kind="${line%% *}" path="${line#* }"
    plain_path "$path" || continue
    case "$kind" in
      file) case "$path" in "$2"/?*) printf 'file %s\n' "$path" ;; esac ;;
      folder)
        if inside "$path" "$2" || inside "$2" "$path"; then printf 'folder %s\n' "$path"; fi ;;
      destdir-folder) printf 'destdir-folder %s\n' "$path" ;;
    esac
  done <"$1"
}

# remove_file TARGET ROOT: removes TARGET when it is a regular file (not a link) that resolves
# inside ROOT.
remove_file() {
  local here
  here="$(resolved_here "$1")" || return 0
  if [ -L "$1" ] || [ ! -f "$1" ]; then return 0; fi
  if ! inside "$here" "$2"; then
    echo "-- Kept (it resolves outside the prefix): $1"
    return 0
  fi
  rm -f -- "$1" && echo "-- Removed: $1"
}

# remove_folder TARGET ROOT: removes TARGET when it is an empty folder, not a link, that resolves
# inside ROOT or is one of ROOT's parents.
remove_folder() {
  local here
  here="$(resolved_here "$1")" || return 0
  if [ -L "$1" ] || [ ! -d "$1" ]; then return 0; fi
  inside "$here" "$2" || inside "$2" "$here" || return 0
  rmdir -- "$1" 2>/dev/null && echo "-- Removed: $1/"
  return 0
}
