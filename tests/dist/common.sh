# Sourced by the install checks: failures counted, a work folder removed at exit, and the picture
# an installed program draws.
set -uo pipefail
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work="$(mktemp -d "${TMPDIR:-/tmp}/wendril-dist-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# draws_hello WHAT PROGRAM: PROGRAM, run from a folder of the user's, draws the maze of seed "hello"
# (the reference of tests/e2e/pictures_test.cpp) and leaves nothing behind.
draws_hello() {
  local run
  run="$(mktemp -d "$work/run-XXXXXX")"
  (cd "$run" && printf 'hello\nx' | WENDRIL_DISPLAY=none WENDRIL_SCREEN=h.pbm "$2" >/dev/null 2>&1) ||
    fail "the $1 program failed"
  local digest
  digest="$(sha256sum "$run/h.pbm" 2>/dev/null | cut -d ' ' -f 1)"
  [ "$digest" = 78cf43faa1ff34e175262d4f9b143819eb2949d3a286e8d7d06f80d52b3d05e1 ] ||
    fail "the $1 program drew ${digest:-nothing} for hello"
  [ ! -e "$run/WENDRIL.MEM" ] || fail "the $1 program left WENDRIL.MEM"
}

# metainfo_valid FILE: appstreamcli validate --pedantic passes FILE and has nothing to say, but for
# AppStream before 1.0 (Debian 12), which does not know <developer> yet and notes it as unknown.
metainfo_valid() {
  appstreamcli validate --pedantic --no-net "$1" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
  local notes
  notes="$(grep '^[EWIP]:' "$work/appstream.log")"
  if appstreamcli --version | grep -q 'AppStream version: 0\.'; then
    notes="$(grep -v '^I: [^ ]*:[0-9]*: unknown-tag developer$' <<<"$notes")"
  fi
  [ -z "$notes" ] || fail "appstreamcli validate --pedantic: $(cat "$work/appstream.log")"
}

# finish WHAT: the summary line and the status.
finish() {
  [ "$failures" -eq 0 ] && echo "$1: as expected"
  exit $((failures > 0))
}
