#!/usr/bin/env python3
"""A caller that reads a Windows program's output through a pipe waits for no more than the
program's own run: once wine-run.sh has ended, no process (Wine's server, its desktop, its
services) holds the pipe open, so the caller reads to the end at once.

Runs in a fresh prefix (copied from the build's template, with no server or desktop alive), the
case where Wine starts all its background processes for this one run.

    pipe_release_test.py WINE_RUN_SH SESSION_SCRIPT PROBE_EXE SCRATCH_DIR
"""
import os
import subprocess
import sys

from fresh_prefix import fresh_prefix, verdict


def holders_of(inode):
    """Processes other than this one that hold a descriptor of the pipe with this inode."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue  # the reading end, ours
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.readlink(f"/proc/{pid}/fd/{fd}") == f"pipe:[{inode}]":
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        command = f.read().replace(b"\0", b" ").decode(errors="replace")
                    found.append(f"{pid}: {command}")
                    break
        except OSError:
            continue  # the process ended while we looked
    return found


def main():
    wine_run, session_script, probe, scratch = sys.argv[1:5]
    failures = []
    with fresh_prefix(scratch, "fresh-prefix", session_script) as prefix:
        env = dict(os.environ, WINE_RUN_PREFIX=prefix)
        read_end, write_end = os.pipe()
        inode = os.fstat(read_end).st_ino
        try:
            caller = subprocess.Popen([wine_run, probe], stdin=subprocess.DEVNULL,
                                      stdout=write_end, stderr=write_end, env=env)
            os.close(write_end)
            try:
                code = caller.wait(timeout=600)
            except subprocess.TimeoutExpired:
                caller.kill()
                failures.append("wine-run.sh did not end within 600 s")
                code = None
            if code is not None:
                # The program has ended: from now on nobody may hold the pipe.
                left = holders_of(inode)
                if left:
                    failures.append("after the program ended, these still hold the caller's "
                                    "pipe:\n  " + "\n  ".join(left))
                os.set_blocking(read_end, False)
                output = b""
                try:
                    while chunk := os.read(read_end, 65536):
                        output += chunk
                except BlockingIOError:
                    failures.append("the pipe was still open for writing after the program ended")
                if code != 0:
                    failures.append(f"exit code {code}")
                if b"probe: done" not in output:
                    failures.append(f"the program's output is missing: {output!r}")
        finally:
            os.close(read_end)
    return verdict(failures, "the caller's pipe was released when the program ended")

if __name__ == "__main__":
    sys.exit(main())
