#!/usr/bin/env python3
"""Ctrl-C during a replay, under Wine, as a person at a console would press it.

usage: replay_ctrl_c_test.py WINE_RUN REPLAY_EXE DLL WORKDIR

brindlow-replay runs on a pseudo-terminal (so that Wine gives it a console; with pipes
there is none), replaying an mbox of a few thousand tiny messages generated here. Once
its progress bar shows, SIGINT is sent from Linux, which Wine delivers to the console
process as CTRL_C_EVENT. Then: the exit code is 130, the summary says "interrupted",
the log on disk holds exactly as many lines as the summary says messages were handed
over (no half message), fewer than all of them, and the terminal's settings are as they
were before the run.

The run has a wineserver of its own, on a hard-linked copy of the test prefix: under
Wine 8, once a replay has taken a Ctrl-C, a process whose wineserver an earlier process
started reports exit code 0 to Linux although the program ends with ExitProcess(130)
(a line written just before that call shows 130); with a wineserver of its own the code
comes through. Other tests share the prefix at the same time, so its server is never
stopped here.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

MESSAGES = 4000
TIMEOUT = 90  # seconds for the whole run


def fail(message, output=b""):
    print("FAIL: " + message, file=sys.stderr)
    if output:
        print("--- output on the terminal ---", file=sys.stderr)
        print(output.decode("utf-8", "replace"), file=sys.stderr)
    sys.exit(1)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def private_prefix(shared, path):
    """A copy of the prefix that shares its files by hard links (the registry files, which
    Wine rewrites, are copied): its own wineserver, at almost no cost."""
    shutil.rmtree(path, ignore_errors=True)
    subprocess.run(["cp", "-al", shared, path], check=True)
    for name in os.listdir(path):
        full = os.path.join(path, name)
        if os.path.isfile(full):
            os.unlink(full)
            shutil.copy2(os.path.join(shared, name), full)
    return path


def main():
    wine_run, replay, dll, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    os.environ["WINEPREFIX"] = private_prefix(os.environ["WINEPREFIX"], os.path.join(work, "prefix"))
    try:
        run(wine_run, replay, dll, work)
    finally:
        # The private prefix's own server (no other test uses it).
        server = shutil.which("wineserver")
        if server:
            subprocess.run([server, "-k"], stderr=subprocess.DEVNULL)
        shutil.rmtree(os.environ["WINEPREFIX"], ignore_errors=True)


def run(wine_run, replay, dll, work):
    config = os.path.join(work, "config")
    shutil.rmtree(config, ignore_errors=True)
    os.makedirs(config)
    with open(os.path.join(config, "config.dat"), "w") as f:
        f.write("LOG_SPAM\n")
    mbox = os.path.join(work, "many.mbox")
    with open(mbox, "w", newline="") as f:
        for i in range(MESSAGES):
            f.write("From sender@example.org Mon Mar  2 10:00:00 2026\n"
                    "From: Sender <sender@example.org>\nSubject: message %d\n\nbody %d\n\n" % (i, i))

    pid, master = pty.fork()
    if pid == 0:
        # Wide enough that Wine's console does not wrap the closing line.
        fcntl.ioctl(sys.stdout.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
        os.execv(wine_run, [wine_run, replay, "--dll", windows_path(dll), "--config",
                            windows_path(config), "--spam", windows_path(mbox)])
    # The terminal's settings as the shell would leave them, to compare after the run.
    before = termios.tcgetattr(master)
    output = b""
    interrupted_at = None
    deadline = time.time() + TIMEOUT
    status = None
    while time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            output += chunk
        if interrupted_at is None and re.search(rb"\] [1-9][0-9]*/%d" % MESSAGES, output):
            os.kill(pid, signal.SIGINT)
            interrupted_at = time.time()
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            # Whatever the program wrote last is still in the terminal.
            while select.select([master], [], [], 0.2)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                output += chunk
            break
    else:
        os.kill(pid, signal.SIGKILL)
        fail("no end within %d seconds" % TIMEOUT, output)
    if status is None or not os.WIFEXITED(status):
        _, status = os.waitpid(pid, 0)
    after = termios.tcgetattr(master)

    # Wine's console draws with escape sequences (the cursor hidden and shown, a line
    # cleared); the words are what is checked.
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", output.decode("utf-8", "replace")).replace("\r", "")
    if interrupted_at is None:
        fail("the progress bar never showed, so no Ctrl-C was sent", output)
    code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1
    if code != 130:
        fail("exit code %d after Ctrl-C, want 130" % code, output)
    match = re.search(r"messages handed over: (\d+) of %d \(interrupted by Ctrl-C\)" % MESSAGES, text)
    if not match:
        fail("no summary that says interrupted", output)
    handed = int(match.group(1))
    if not 0 < handed < MESSAGES:
        fail("%d of %d messages handed over: the stop came too late to test" % (handed, MESSAGES), output)
    if "interrupted by Ctrl-C: %d of %d messages handed over, the configuration released" % (
            handed, MESSAGES) not in text:
        fail("no closing line that names the released configuration", output)
    lines = 0
    for root, _, files in os.walk(config):
        for name in files:
            if name.lower() == "spamlog.log":
                with open(os.path.join(root, name), "rb") as f:
                    lines += f.read().count(b"\n")
    if lines != handed:
        fail("%d log lines on disk for %d messages handed over" % (lines, handed), output)
    if "log lines written: %d (spamlog.log %d)" % (handed, handed) not in text:
        fail("the summary's log lines are not the log's", output)
    # The progress line was ended: the summary starts on a line of its own.
    if not re.search(r"(^|\n)messages handed over:", text):
        fail("the summary runs on from the progress line", output)
    if before != after:
        fail("the terminal's settings changed: %r, then %r" % (before, after), output)
    print("ctrl-c: %d of %d messages handed over, %d log lines, exit 130" % (handed, MESSAGES, lines))


if __name__ == "__main__":
    main()
