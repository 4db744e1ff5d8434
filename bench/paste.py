#!/usr/bin/env python3
"""A 1 MB paste at the seed prompt, on a pseudo-terminal, against a plain reader of the same paste
in raw mode, in turns (A B A B ...): the time from the first byte written until the line's end is
taken. The plain reader reads a byte at a time (dd bs=1), as the seed line is read; --bulk makes
it read as much as it can at once (head -c).

  bench/paste.py PAIRS PROGRAM [--bulk]
"""
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

pairs, program = int(sys.argv[1]), os.path.abspath(sys.argv[2])
bulk = "--bulk" in sys.argv[3:]
paste = b"A" * (1 << 20) + b"\r"


def session(argv, env, ready, done):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(tempfile.mkdtemp(dir="/var/tmp"))
        os.execve(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    tail = b""

    def pump(timeout):
        nonlocal tail
        if select.select([fd], [], [], timeout)[0]:
            try:
                tail = (tail + os.read(fd, 65536))[-256:]
            except OSError:
                pass

    while ready not in tail:
        pump(0.05)
    time.sleep(0.2)
    pump(0)
    tail = b""
    os.set_blocking(fd, False)
    start, sent = time.perf_counter(), 0
    while sent < len(paste):
        try:
            sent += os.write(fd, paste[sent:sent + 65536])
        except BlockingIOError:
            pass
        pump(0)
    while done not in tail:
        pump(0.01)
    elapsed = time.perf_counter() - start
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return elapsed


env = dict(os.environ, TERM="xterm-256color", WENDRIL_DISPLAY="none", WENDRIL_SCREEN="")
reader = f"head -c {len(paste)} > /dev/null" if bulk else f"dd bs=1 count={len(paste)} of=/dev/null status=none"
plain = ["/bin/sh", "-c", f"stty raw -echo; echo READY; {reader}; echo DONE"]
ratios = []
for _ in range(pairs):
    a = session([program], env, b"Random number seed?", b"\r\n")
    b = session(plain, env, b"READY", b"DONE")
    ratios.append(a / b)
    print(f"paste {a * 1000:.0f} ms, plain reader {b * 1000:.0f} ms, ratio {a / b:.2f}", flush=True)
print(f"median ratio {statistics.median(ratios):.2f} over {pairs} pairs")
