#!/usr/bin/env bash
# The man page's examples, taken from the page as a reader sees them and run with the built program
# as `wendril`: each must do what its sentence says.
#   man_examples_test.sh PROGRAM PAGE SOURCE
program="$1" page="$2" source="$3"
source "$(dirname "$0")/common.sh"

# The text of each .EX block, roff escapes undone, one file per example.
awk -v out="$work/example" '
  /^\.EX/ { n++; inside = 1; next }
  /^\.EE/ { inside = 0; next }
  inside { gsub(/\\\(aq/, "\047"); gsub(/\\e/, "\\"); gsub(/\\&/, ""); print > (out n) }
' "$page"
count="$(ls "$work"/example* 2>/dev/null | wc -l)"
[ "$count" -eq 5 ] || fail "the man page has $count examples; this test knows 5"

mkdir -p "$work/bin"
ln -s "$(realpath "$program")" "$work/bin/wendril"
export PATH="$work/bin:$PATH"
# example N [INPUT]: runs example N in a fresh folder of its own, INPUT typed on a terminal.
example() {
  local dir="$work/run$1"
  mkdir -p "$dir"
  if [ $# -ge 2 ]; then
    (cd "$dir" && printf '%s' "$2" | TERM=xterm-256color script -qec "bash $work/example$1" /dev/null) \
      >"$dir/output" 2>&1
  else
    (cd "$dir" && bash "$work/example$1") >"$dir/output" 2>&1
  fi
}

# 1: the maze in the terminal, the seed typed, S, a key to end.
example 1 $'hello\nSx' || fail "example 1 failed: $(tail -c 300 "$work/run1/output")"
grep -q 'Random number seed?' "$work/run1/output" || fail "example 1 asked no seed"
grep -q '[▀▄█▌▐]' "$work/run1/output" || fail "example 1 drew no picture in the terminal"

# 2: the solution, black on white: every pixel the inverse of hello's solution picture, whose
# digest tests/e2e/test_pictures.cpp holds, and most of them white, as the sentence says.
grep -q 'with its solution drawn over it, black on white, to' "$page" || fail "example 2 does not say black on white"
example 2 || fail "example 2 failed: $(cat "$work/run2/output")"
black="$(tail -c +12 "$work/run2/maze.pbm" | perl -0777 -ne 'print unpack("%32b*", $_)')"
[ "${black:-0}" -lt $((640 * 200 / 2)) ] || fail "example 2's picture is mostly black ($black of $((640 * 200)) pixels)"
inverse="$( { head -c 11 "$work/run2/maze.pbm"; tail -c +12 "$work/run2/maze.pbm" |
  perl -0777 -pe '$_ = ~$_'; } | sha256sum | cut -d ' ' -f 1)"
[ "$(head -c 11 "$work/run2/maze.pbm")" = "$(printf 'P4\n640 200\n')" ] || fail "example 2 saved no 640 x 200 PBM"
[ "$inverse" = e0278450f1a42dadb7757e6198e7ee997112883de15bc72e1f522e95faeca929 ] ||
  fail "example 2 saved something else than hello's solution inverted"

# 3: maze and solution as plans and pictures in one run: the pictures are the README's.
example 3 || fail "example 3 failed: $(cat "$work/run3/output")"
for k in 1 2; do
  xmllint --noout "$work/run3/maze-$k.svg" 2>/dev/null || fail "example 3's maze-$k.svg is no well-formed plan"
done
grep -q 'class="solution"' "$work/run3/maze-1.svg" && fail "example 3's first plan shows the solution"
grep -q 'class="solution"' "$work/run3/maze-2.svg" || fail "example 3's second plan has no solution"
differ="$(compare -metric AE "$work/run3/maze-1.png" "$source/docs/hello.png" null: 2>&1)"
[ "$differ" = 0 ] || fail "example 3's maze-1.png is not the maze of hello ($differ pixels differ)"
differ="$(compare -metric AE "$work/run3/maze-2.png" "$source/docs/hello-solution.png" null: 2>&1)"
[ "$differ" = 0 ] || fail "example 3's maze-2.png is not the solution of hello ($differ pixels differ)"

# 4: the maze alone as a person sees it: the README's picture.
example 4 || fail "example 4 failed: $(cat "$work/run4/output")"
differ="$(compare -metric AE "$work/run4/hello.png" "$source/docs/hello.png" null: 2>&1)"
[ "$differ" = 0 ] || fail "example 4's hello.png is not the maze of hello ($differ pixels differ)"

# 5: two seeds, one maze.
example 5 || fail "example 5 failed: $(cat "$work/run5/output")"
grep -qx 'one maze' "$work/run5/output" || fail "example 5 did not say one maze"

for k in 1 2 3 4 5; do
  [ ! -e "$work/run$k/WENDRIL.MEM" ] || fail "example $k left WENDRIL.MEM"
done
finish "the man page's $count examples"
