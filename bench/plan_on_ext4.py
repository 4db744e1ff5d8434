#!/usr/bin/env python3
"""What the plan costs a run that shows the solution too ("S"): for each program given, runs with
WENDRIL_PLAN and without it in turns (A B A B ...), each in a folder of its own under /var/tmp
(ext4 on the build machines; the folder's file system is what is measured), and prints the median
of the per-pair ratios.

  bench/plan_on_ext4.py PAIRS PROGRAM [PROGRAM ...]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

pairs = int(sys.argv[1])
programs = [os.path.abspath(p) for p in sys.argv[2:]]
without = dict(os.environ, WENDRIL_DISPLAY="none", WENDRIL_SCREEN="out.pbm")
without.pop("WENDRIL_PLAN", None)
with_plan = dict(without, WENDRIL_PLAN="plan.svg")
folders = [tempfile.mkdtemp(dir="/var/tmp") for _ in programs]


def seconds(program, env, folder):
    start = time.perf_counter()
    subprocess.run([program], input=b"hello\nS\nx", env=env, cwd=folder, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


ratios = [[] for _ in programs]
# The first round only brings the programs and the files into the caches.
for k in range(pairs + 1):
    for i, program in enumerate(programs):
        ratio = seconds(program, with_plan, folders[i]) / seconds(program, without, folders[i])
        if k > 0:
            ratios[i].append(ratio)
for i, program in enumerate(programs):
    print(f"{program}: with the plan / without, median of {pairs} pairs: {statistics.median(ratios[i]):.4f}")
