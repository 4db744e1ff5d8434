#!/usr/bin/env bash
# The README's pictures and the desktop icons in the tree are what the program draws now:
# scripts/make-pictures makes them again from the built program, and every pixel must agree.
#   pictures_test.sh PROGRAM SOURCE
set -uo pipefail
program="$1" source="$2"

work="$(mktemp -d "${TMPDIR:-/tmp}/wendril-pictures-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$source/scripts/make-pictures" "$program" "$work" || { echo "FAIL: scripts/make-pictures"; exit 1; }

failures=0
for picture in docs/hello.png docs/hello-solution.png dist/icons/wendril-48.png \
               dist/icons/wendril-128.png dist/icons/wendril-256.png; do
  # Pixels, not bytes: the encoder's choices are not the program's picture.
  differ="$(compare -metric AE "$source/$picture" "$work/$picture" null: 2>&1)"
  if [ "$differ" != 0 ]; then
    echo "FAIL: $picture is not what the program draws now ($differ pixels differ); run scripts/make-pictures"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "the README's pictures and the icons are the program's own"
exit $((failures > 0))
