#!/usr/bin/env python3
"""Ending a prefix's session ends every process of it: the display, the desktop keeper, Wine's
server and the services Wine started for the desktop, and no longer counts the session alive.
The ways to end one:
  stop           "wine-session.sh stop PREFIX", as a benchmark or the demo ends its session, and
                 as a person at the shell does: without WINE_SESSIOND, which the script then
                 reads from the session;
  end-idle       "wine-session.sh end-idle DIR", the end of a CTest run (the sessions' fixture):
                 a session that a run still holds is left alone, and one that no run holds is
                 ended;
  given-display  stop, of a session on a display it was given (WINE_SESSION_DISPLAY, the demo on
                 the user's display): it runs there, and that display is not its to end.

Runs a program in a fresh prefix (which starts its session), notes the session's processes (its
supervisor's process group and the processes it adopted), ends the session and checks that
none of them is left.

    session_end_test.py stop|end-idle|given-display WINE_RUN_SH SESSION_SCRIPT PROBE_EXE SCRATCH_DIR
"""
import contextlib
import fcntl
import os
import subprocess
import sys

from fresh_prefix import fresh_prefix, verdict


def stat_of(pid):
    """(state, parent, group) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[1]), int(fields[2])
    except (OSError, IndexError, ValueError):
        return None


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def session_processes(supervisor):
    """The supervisor's group and its children (Wine's services lead groups of their own)."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        st = stat_of(pid)
        if st and int(pid) != supervisor and supervisor in (st[1], st[2]):
            found[int(pid)] = command_of(pid)
    return found


def alive(session_script, prefix):
    return subprocess.run(["bash", session_script, "alive", prefix], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, check=True).stdout.strip()


def session_script_run(session_script, *args, env=None):
    subprocess.run(["bash", session_script, *args], stdin=subprocess.DEVNULL, check=True,
                   timeout=300, env=env)


def end_by_end_idle(session_script, prefix, failures):
    """end-idle of the prefix's folder while a run holds the session, then once none does."""
    with open(os.path.join(prefix + ".session", "lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_SH)  # as wine-session.sh run holds it while a program runs
        session_script_run(session_script, "end-idle", os.path.dirname(prefix))
        if alive(session_script, prefix) != os.path.realpath(prefix):
            failures.append("end-idle ended a session that a run holds")
    session_script_run(session_script, "end-idle", os.path.dirname(prefix))


@contextlib.contextmanager
def own_display():
    """A virtual display of the test's own, ended afterwards: (its name, its process)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()  # written once it accepts clients
        if not number.isdigit():
            raise RuntimeError("Xvfb did not start")
        yield ":" + number, xvfb
    finally:
        xvfb.kill()
        xvfb.wait()


def check(how, wine_run, session_script, probe, scratch, given, given_xvfb):
    """Starts the session (on the display given, if one is), ends it `how`, and checks."""
    failures = []
    # end-idle ends every idle session of a folder: each case's prefix is in a folder of its own.
    folder = os.path.join(scratch, how)
    os.makedirs(folder, exist_ok=True)
    with fresh_prefix(folder, "ending-prefix", session_script) as prefix:
        env = dict(os.environ, WINE_RUN_PREFIX=prefix)
        if given:
            env["WINE_SESSION_DISPLAY"] = given
        run = subprocess.run([wine_run, probe], stdin=subprocess.DEVNULL, capture_output=True,
                             env=env, timeout=600)
        if run.returncode != 0 or b"probe: done" not in run.stdout:
            failures.append(f"the program did not run: exit code {run.returncode}, {run.stdout!r}")
        with open(os.path.join(prefix + ".session", "owner")) as f:
            supervisor = int(f.read().strip())
        before = session_processes(supervisor)
        commands = " ".join(before.values())
        for part in ("desktop_keeper.exe", "wineserver") + (() if given else ("Xvfb",)):
            if part not in commands:
                failures.append(f"no {part} among the session's processes: {before}")
        if given:
            if "Xvfb" in commands:
                failures.append(f"a display of its own among the session's processes: {before}")
            shown = subprocess.run(["bash", session_script, "display", prefix],
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True)
            if shown.stdout.strip() != given:
                failures.append(f"the session is on display {shown.stdout.strip()!r}, not on "
                                f"the given {given}: {shown.stderr.strip()}")
        if alive(session_script, prefix) != os.path.realpath(prefix):
            failures.append("the running session is not listed as alive")

        if how == "end-idle":
            end_by_end_idle(session_script, prefix, failures)
        else:
            unnamed = {k: v for k, v in os.environ.items() if k != "WINE_SESSIOND"}
            session_script_run(session_script, "stop", prefix,
                               env=unnamed if how == "stop" else None)
        left = [f"{pid}: {command}" for pid, command in before.items()
                if (stat_of(pid) or ("X",))[0] not in ("X", "Z")]
        if left:
            failures.append(f"still running after {how}:\n  " + "\n  ".join(left))
        if alive(session_script, prefix):
            failures.append(f"the session is still listed as alive after {how}")
        if given_xvfb and given_xvfb.poll() is not None:
            failures.append("the display the session was given was ended with it")
    return verdict(failures, f"{how} ended all {len(before)} processes of the session")


def main():
    how, wine_run, session_script, probe, scratch = sys.argv[1:6]
    if how == "given-display":
        with own_display() as (given, xvfb):
            return check(how, wine_run, session_script, probe, scratch, given, xvfb)
    return check(how, wine_run, session_script, probe, scratch, None, None)


if __name__ == "__main__":
    sys.exit(main())
