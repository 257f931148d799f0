"""Ctrl-C typed into a Windows tool under Wine, as a person at a console would press it:
the one driver of the tools' Ctrl-C tests (tools/*/tests/wine/ctrl_c_test.py, which
CTest runs with this folder on PYTHONPATH).

The tool runs on a pseudo-terminal, so that Wine gives it a console (with pipes there is
none); once the test's trigger says so, Ctrl-C (0x03) is typed into the terminal, which
Wine delivers to the console process as CTRL_C_EVENT.

Every run has a wineserver of its own, on a hard-linked copy of the test prefix: under
Wine 8, once a tool has taken a Ctrl-C, a process whose wineserver an earlier process
started reports exit code 0 to Linux although the program ends with ExitProcess(130) (a
line written just before that call shows 130); with a wineserver of its own the code
comes through. Other tests share the prefix at the same time, so its server is never
stopped here, only the copy's.

    import ctrl_c
    result = ctrl_c.run(wine_run, [exe, "verify", tree], lambda out: b"200301" in out)
    result.code, result.text, result.typed
"""
import collections
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import termios
import time

import wine_prefix

Result = collections.namedtuple("Result", "code output text typed terminal_before terminal_after")
Result.__doc__ = """code: the exit code (-1 when the tool was killed at the time limit); output: the
bytes the terminal showed; text: the same as text, Wine's escape sequences and carriage
returns taken out; typed: whether Ctrl-C was typed; terminal_before, terminal_after: the
terminal's settings before the run and after it."""


def windows_path(path):
    """The path as a Windows program under Wine names it (drive Z: is the Linux root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _private_prefix(shared, path):
    """A copy of the prefix that shares its files by hard links: its own wineserver, at
    almost no cost."""
    return wine_prefix.link_prefix(shared, path)


def _stop_server(prefix):
    server = shutil.which("wineserver")
    if server:
        subprocess.run([server, "-k"], env=dict(os.environ, WINEPREFIX=prefix), stderr=subprocess.DEVNULL)


def _read(fd, timeout):
    """What the terminal has for us within timeout seconds: bytes, b"" when nothing came,
    or None once the terminal is closed."""
    if not select.select([fd], [], [], timeout)[0]:
        return b""
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        return None
    return chunk or None


def run(wine_run, argv, trigger, timeout=90, poll=0.05, work=None):
    """Runs argv (the exe first) through scripts/wine-run on a pseudo-terminal, types Ctrl-C
    once trigger(output so far) is true (trigger may look at files too), and waits for the
    end, at most timeout seconds. The prefix copy lives in work (default: beside the test
    prefix) and goes when the run ends."""
    shared = os.environ["WINEPREFIX"]
    prefix = os.path.join(work or os.path.dirname(os.path.abspath(shared)),
                          "ctrl-c-prefix-%d" % os.getpid())
    _private_prefix(shared, prefix)
    try:
        return _run(wine_run, argv, trigger, timeout, poll, prefix)
    finally:
        _stop_server(prefix)
        shutil.rmtree(prefix, ignore_errors=True)


def _run(wine_run, argv, trigger, timeout, poll, prefix):
    pid, master = pty.fork()
    if pid == 0:
        # Wide enough that Wine's console does not wrap a closing line.
        fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
        os.environ["WINEPREFIX"] = prefix
        os.execv(wine_run, [wine_run] + list(argv))
    # The terminal's settings as the shell would leave them, to compare after the run.
    before = termios.tcgetattr(master)
    output, typed, status = b"", False, None
    deadline = time.time() + timeout
    while status is None:
        if time.time() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            return Result(-1, output, _text(output), typed, before, before)
        chunk = _read(master, poll)
        if chunk:
            output += chunk
        if not typed and trigger(output):
            os.write(master, b"\x03")
            typed = True
        done, waited = os.waitpid(pid, os.WNOHANG)
        if done:
            status = waited
        elif chunk is None:
            _, status = os.waitpid(pid, 0)
    # Whatever the program wrote last is still in the terminal.
    while True:
        chunk = _read(master, 0.2)
        if not chunk:
            break
        output += chunk
    after = termios.tcgetattr(master)
    os.close(master)
    return Result(os.waitstatus_to_exitcode(status), output, _text(output), typed, before, after)


def _text(output):
    # Wine's console draws with escape sequences (the cursor hidden and shown, a line
    # cleared); the words are what a test looks at.
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", output.decode("utf-8", "replace")).replace("\r", "")


class Checks:
    """The failures of a test, each said once, with the output of the run it was about."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def expect(self, ok, message, result=None):
        if not ok:
            self.failures.append((message, result))
        return ok

    def exit_interrupted(self, result, what):
        """What every tool does on Ctrl-C: it was typed, the exit code is 130, and the last
        word on the terminal is the tool's "interrupted by Ctrl-C" line."""
        self.expect(result.typed, "%s: the tool ended before Ctrl-C could be typed" % what, result)
        self.expect(result.code == 130, "%s: exit code %d after Ctrl-C, want 130" % (what, result.code), result)
        self.expect(re.search(r": interrupted by Ctrl-C(: [^\n]*)?\n*$", result.text) is not None,
                    "%s: no closing \"interrupted by Ctrl-C\" line" % what, result)

    def finish(self, passed):
        """Prints the failures (with the tail of each run's output) or passed; the exit code."""
        if not self.failures:
            print("%s: %s" % (self.name, passed))
            return 0
        shown = set()
        for message, result in self.failures:
            print("%s: FAIL: %s" % (self.name, message))
            if result is not None and id(result) not in shown:
                shown.add(id(result))
                print("--- output on the terminal ---\n" + result.text[-3000:])
        return 1
