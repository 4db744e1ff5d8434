#!/usr/bin/env bash
# hundred_runs.sh WENDRIL SEEDS DIR: what a script makes without the book, one headless run of
# WENDRIL per seed line of SEEDS, each in a directory of its own under DIR, saving its plan and
# its .png screen.
set -eu
wendril="$1" seeds="$2" dir="$3"
rm -rf "$dir"
mkdir -p "$dir"
n=0
while IFS= read -r seed; do
    n=$((n + 1))
    mkdir "$dir/$n"
    (cd "$dir/$n" && printf '%s\nx' "$seed" |
        WENDRIL_DISPLAY=none WENDRIL_SCREEN=maze.png WENDRIL_PLAN=maze.svg "$wendril" >/dev/null)
done <"$seeds"
