"""What the harness's Python checks share: a fresh Wine prefix of their own, and their verdict."""
import contextlib
import os
import shutil
import subprocess


def _remove(prefix):
    shutil.rmtree(prefix, ignore_errors=True)
    shutil.rmtree(prefix + ".session", ignore_errors=True)


@contextlib.contextmanager
def fresh_prefix(scratch, name, session_script):
    """A prefix under scratch that no earlier run left anything in; its session is stopped and
    the prefix removed afterwards, however the check ends."""
    prefix = os.path.join(scratch, name)
    _remove(prefix)
    try:
        yield prefix
    finally:
        subprocess.run(["bash", session_script, "stop", prefix], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _remove(prefix)


def verdict(failures, success):
    """Prints each failure (or the success line) and gives the exit code."""
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print(success)
    return 1 if failures else 0
