#!/usr/bin/env bash
# The menu's launch, as installed: the desktop entry names the launcher by its installed path and
# the launcher the program, so neither needs PATH; every ending removes the launch's directory (the
# terminal closed, Ctrl-C, SIGTERM at the prompt); a start that fails keeps its message until a key.
#   launcher_test.sh BUILD SOURCE
build="$1" source="$2"
source "$(dirname "$0")/common.sh"

prefix="$work/the prefix"
"$source/scripts/install" "$build" "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "scripts/install"; exit 1; }
entry="$prefix/share/applications/io.github.wendril.wendril.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
eval "set -- ${exec_line//\\\\/\\}"
[ "$1" = "$prefix/libexec/wendril/wendril-launch" ] || fail "the desktop entry runs '$1', not the installed launcher"
launch=("$@")
mkdir -p "$work/runtime" "$work/home"
# The menu's environment: no folder of WENDRIL's on PATH.
no_runtime=(env -i PATH=/usr/bin:/bin HOME="$work/home" WENDRIL_DISPLAY=none)
menu=("${no_runtime[@]}" XDG_RUNTIME_DIR="$work/runtime")

out="$(printf 'hello\nx' | "${menu[@]}" WENDRIL_SCREEN="$work/hello.pbm" "${launch[@]}" 2>&1)" ||
  fail "a launch from the menu without WENDRIL on PATH failed: $out"
[ -s "$work/hello.pbm" ] || fail "a launch from the menu drew nothing"
[ -z "$(ls -A "$work/runtime")" ] || fail "a normal launch left $(ls -A "$work/runtime")"

# 50 launches, eight at a time, each in a directory of its own under XDG_RUNTIME_DIR.
mkdir -p "$work/screens"
seq 50 | xargs -P 8 -I '{}' "${menu[@]}" WENDRIL_SCREEN="$work/screens/{}.pbm" sh -c \
  'printf "hello\nx" | "$@" >/dev/null 2>&1 || echo "$0" >>"${0%/*}/failed"' "$work/screens/{}" "${launch[@]}"
[ ! -e "$work/screens/failed" ] || fail "launches from the menu failed: $(tr '\n' ' ' <"$work/screens/failed")"
[ "$(find "$work/screens" -name '*.pbm' | wc -l)" = 50 ] || fail "not every launch saved its picture"
[ -z "$(ls -A "$work/runtime")" ] || fail "launches left behind: $(ls -A "$work/runtime")"
# Without XDG_RUNTIME_DIR, under the user's state directory, left empty.
out="$(printf 'hello\nx' | "${no_runtime[@]}" "${launch[@]}" 2>&1)" ||
  fail "a launch without XDG_RUNTIME_DIR failed: $out"
[ -d "$work/home/.local/state" ] && [ -z "$(ls -A "$work/home/.local/state")" ] ||
  fail "the state directory was not used, or not left empty"

# started_at_prompt NAME: a launch in its own session, waiting at the prompt with its scratch file
# made, its input a FIFO held open here; sets pid.
started_at_prompt() {
  mkfifo "$work/$1.in"
  exec 7<>"$work/$1.in"
  # A job of this script starts with SIGINT and SIGQUIT ignored; a terminal's job has them as they are.
  setsid perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die' -- "${menu[@]}" "${launch[@]}" \
    <"$work/$1.in" >"$work/$1.out" 2>&1 &
  pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    compgen -G "$work/runtime/wendril.*/WENDRIL.MEM" >/dev/null && grep -q . "$work/$1.out" && return 0
    sleep 0.05
  done
  fail "$1: the launch never reached the prompt: $(cat "$work/$1.out")"
}

# An ending signal to the launch's whole process group, as the terminal sends it: the terminal
# closed (HUP), Ctrl-C (INT), or a kill (TERM).
for row in "HUP 129" "INT 130" "TERM 143"; do
  read -r signal expected <<<"$row"
  started_at_prompt "$signal"
  kill -"$signal" -- -"$pid"
  { wait "$pid"; } 2>/dev/null   # not the shell's note of a job ended by a signal
  status=$?
  exec 7>&-
  [ "$status" = "$expected" ] || fail "SIG$signal at the prompt: status $status, not $expected"
  [ -z "$(ls -A "$work/runtime")" ] || fail "SIG$signal at the prompt left $(ls -A "$work/runtime")"
  rm -rf "$work/runtime"/*
done

# waits_for_key NAME ENV...: the launch, given ENV, prints its message and is still waiting for a
# key until one comes; then it ends with status 1.
waits_for_key() {
  local name="$1"
  shift
  mkfifo "$work/$name.in"
  exec 7<>"$work/$name.in"
  "$@" "${launch[@]}" <"$work/$name.in" >"$work/$name.out" 2>&1 &
  pid=$!
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "$name: the launch ended before a key: $(cat "$work/$name.out")"
  printf 'k' >&7
  wait "$pid"
  status=$?
  exec 7>&-
  [ "$status" = 1 ] || fail "$name: status $status, not 1"
  grep -q 'Press any key to close.' "$work/$name.out" || fail "$name: no 'Press any key': $(cat "$work/$name.out")"
}

# No directory to run in: the runtime directory's name starts with "-", HOME is a file, TMPDIR is
# missing.
touch "$work/a-file"
waits_for_key nowhere env -i PATH=/usr/bin:/bin HOME="$work/a-file" XDG_RUNTIME_DIR=-x TMPDIR="$work/missing"
grep -q 'no directory to run in' "$work/nowhere.out" || fail "no directory: said $(cat "$work/nowhere.out")"
# A fatal setting: the program's own message stays.
waits_for_key fatal "${menu[@]}" WENDRIL_DISPLAY=bogus
grep -q 'WENDRIL_DISPLAY' "$work/fatal.out" || fail "a fatal setting: said $(cat "$work/fatal.out")"
[ -z "$(ls -A "$work/runtime")" ] || fail "a fatal launch left $(ls -A "$work/runtime")"
# The program gone from where it was installed.
mv "$prefix/bin/wendril" "$work/wendril.away"
waits_for_key gone "${menu[@]}"
grep -q "$prefix/bin/wendril cannot be run" "$work/gone.out" || fail "a missing program: said $(cat "$work/gone.out")"
[ -z "$(ls -A "$work/runtime")" ] || fail "a launch without its program left $(ls -A "$work/runtime")"

finish "the menu's launcher: installed paths, every ending clean, failures kept until a key"
