#!/usr/bin/env python3
"""Ctrl-C during a replay, under Wine, through the tools' Ctrl-C driver
(tests/support/ctrl_c.py).

usage: ctrl_c_test.py WINE_RUN REPLAY_EXE DLL WORKDIR

brindlow-replay replays an mbox of a few thousand tiny messages generated here; once its
progress bar shows, Ctrl-C is typed. Then: the exit code is 130, the summary says
"interrupted", the log on disk holds exactly as many lines as the summary says messages
were handed over (no half message), fewer than all of them, and the terminal's settings
are as they were before the run.
"""
import os
import re
import shutil
import sys

import ctrl_c

MESSAGES = 4000


def main(wine_run, replay, dll, work):
    os.makedirs(work, exist_ok=True)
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

    progress = re.compile(rb"\] [1-9][0-9]*/%d" % MESSAGES)
    result = ctrl_c.run(wine_run, [replay, "--dll", ctrl_c.windows_path(dll), "--config",
                                   ctrl_c.windows_path(config), "--spam", ctrl_c.windows_path(mbox)],
                        lambda output: progress.search(output) is not None, work=work)
    checks = ctrl_c.Checks("ctrl-c")
    checks.exit_interrupted(result, "replay")
    text = result.text
    match = re.search(r"messages handed over: (\d+) of %d \(interrupted by Ctrl-C\)" % MESSAGES, text)
    handed = int(match.group(1)) if match else -1
    checks.expect(match is not None, "no summary that says interrupted", result)
    checks.expect(0 < handed < MESSAGES,
                  "%d of %d messages handed over: the stop came too late to test" % (handed, MESSAGES), result)
    checks.expect("brindlow-replay: interrupted by Ctrl-C: %d of %d messages handed over, the configuration "
                  "released" % (handed, MESSAGES) in text,
                  "no closing line that names the released configuration", result)
    lines = 0
    for root, _, files in os.walk(config):
        for name in files:
            if name.lower() == "spamlog.log":
                with open(os.path.join(root, name), "rb") as f:
                    lines += f.read().count(b"\n")
    checks.expect(lines == handed, "%d log lines on disk for %d messages handed over" % (lines, handed), result)
    checks.expect("log lines written: %d (spamlog.log %d)" % (handed, handed) in text,
                  "the summary's log lines are not the log's", result)
    # The progress line was ended: the summary starts on a line of its own.
    checks.expect(re.search(r"(^|\n)messages handed over:", text) is not None,
                  "the summary runs on from the progress line", result)
    checks.expect(result.terminal_before == result.terminal_after,
                  "the terminal's settings changed: %r, then %r" % (result.terminal_before, result.terminal_after),
                  result)
    return checks.finish("%d of %d messages handed over, %d log lines, exit 130" % (handed, MESSAGES, lines))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
