#!/usr/bin/env python3
"""The bus emulator started as in the background (its input closed, or from /dev/null) serves
until a signal stops it: the end of its input ends only its commands. Each signal ends it with
0 and removes its terminal's link.

    runs_until_stopped.py EMULATOR
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

SERVING_TIMEOUT = 30  # s until it says it serves
STILL_RUNNING = 1.5   # s it must outlive the end of its input
STOP_TIMEOUT = 10     # s to end after the signal


def run(emulator, folder, stdin, sig):
    link = os.path.join(folder, "bus")
    proc = subprocess.Popen([emulator, "--pty", link, "--demo"], stdin=stdin,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if stdin == subprocess.PIPE:
        proc.stdin.close()  # the end of the input, as at the end of a script's here-document
    try:
        deadline = time.monotonic() + SERVING_TIMEOUT
        said = b""
        while b" on " + link.encode() not in said:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                return f"said no serving line within {SERVING_TIMEOUT} s: {said!r}"
            chunk = os.read(proc.stdout.fileno(), 4096)
            if not chunk:
                return f"ended before it served ({proc.wait()}): {said!r}"
            said += chunk
        try:
            code = proc.wait(STILL_RUNNING)
            return f"ended with {code} when its input ended"
        except subprocess.TimeoutExpired:
            pass
        if not os.path.islink(link):
            return "serves without its link"
        proc.send_signal(sig)
        try:
            code = proc.wait(STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            return f"did not end within {STOP_TIMEOUT} s of {sig.name}"
        if code != 0:
            return f"ended with {code} after {sig.name}"
        if os.path.lexists(link):
            return f"left its link after {sig.name}"
        return None
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    emulator = sys.argv[1]
    failures = []
    cases = (("input closed, SIGTERM", subprocess.PIPE, signal.SIGTERM),
             ("input from /dev/null, SIGINT", subprocess.DEVNULL, signal.SIGINT),
             ("input closed, SIGHUP", subprocess.PIPE, signal.SIGHUP))
    for name, stdin, sig in cases:
        with tempfile.TemporaryDirectory(prefix="zt620-emu-") as folder:
            failure = run(emulator, folder, stdin, sig)
        print(f"{name}: {failure or 'ok'}", flush=True)
        if failure:
            failures.append(name)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
