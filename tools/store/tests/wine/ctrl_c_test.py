"""Ctrl-C under Wine: brindlow-store exports a generated tree on a pseudo-terminal, the
test types Ctrl-C once the first rows are out (the terminal turns it into SIGINT,
which Wine delivers as CTRL_C_EVENT), and checks that the tool stopped at a safe
point: exit 130, a message saying so, fewer copies exported than match, every
exported .eml whole and identical to its copy, and no .partial file left anywhere.
Then brindlow-store report over a tree of larger copies, Ctrl-C typed once its page
has begun (its .partial file is there): exit 130, and neither page nor partial left.
Usage: ctrl_c_test.py BRINDLOW_STORE_EXE WORK_DIR (WINEPREFIX set by CTest)."""
import datetime
import os
import pty
import select
import shutil
import signal
import sys
import time

WEEKS, PER_WEEK, BODY = 100, 50, 2000
TIMEOUT = 90


def windows(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def make_tree(root, weeks=WEEKS, per_week=PER_WEEK, body=BODY):
    """Week folders of spam lines (stamp and markers; the widths are negative, so the
    columns are not looked at) and their copies."""
    os.makedirs(root)
    with open(os.path.join(root, "config.dat"), "w") as f:
        f.write("LOG_SPAM\nQUARANTINE_SPAM\nWIDTH_FROM -1\n")
    copies = {}
    for w in range(1, weeks + 1):
        day = datetime.date(2003, 1, 1) + datetime.timedelta(days=7 * w - 3)
        week = "%04d%02d" % (day.year, ((day - datetime.date(day.year, 1, 1)).days + 6) // 7)
        folder = os.path.join(root, week)
        os.makedirs(folder)
        lines = []
        for i in range(per_week):
            stamp = day.strftime("%y%m%d") + "-00%02d%02d00" % (i // 60, i % 60)
            lines.append(stamp + " S-i x\r\n")
            copy = b"Subject: %d\r\n\r\n" % i + b"x" * body + b"\r\n"
            with open(os.path.join(folder, stamp + ".txt"), "wb") as f:
                f.write(copy)
            copies[stamp] = copy
        with open(os.path.join(folder, "spamlog.log"), "w", newline="") as f:
            f.write("".join(lines))
    return copies


def run(exe, tree, out):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["WINEDEBUG"] = "-all"
        os.execvp("wine", ["wine", exe, "export", windows(tree), "--spam", "--eml", windows(out)])
    output, typed, start = b"", False, time.time()
    while True:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            output += data
        if not typed and output.count(b"S-i") >= 60:
            os.write(fd, b"\x03")
            typed = True
        if time.time() - start > TIMEOUT:
            os.kill(pid, signal.SIGKILL)
            print("ctrl_c_test: the tool did not end within %d s" % TIMEOUT)
            break
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), output.decode("utf-8", "replace"), typed


def run_report(exe, tree, page):
    """The report, Ctrl-C typed as soon as its page is being written."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["WINEDEBUG"] = "-all"
        os.execvp("wine", ["wine", exe, "report", windows(tree), "--out", windows(page)])
    output, typed, start = b"", False, time.time()
    while True:
        ready, _, _ = select.select([fd], [], [], 0.005)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            output += data
        if not typed and os.path.exists(page + ".partial"):
            os.write(fd, b"\x03")
            typed = True
        if time.time() - start > TIMEOUT:
            os.kill(pid, signal.SIGKILL)
            print("ctrl_c_test: the report did not end within %d s" % TIMEOUT)
            break
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), output.decode("utf-8", "replace"), typed


def report_case(exe, work):
    tree, page = os.path.join(work, "report-tree"), os.path.join(work, "report.html")
    make_tree(tree, weeks=20, per_week=50, body=40000)
    code, output, typed = run_report(exe, tree, page)
    failures = []
    if not typed:
        failures.append("report: the page was never begun, or ended before Ctrl-C could be typed")
    if code != 130:
        failures.append("report: exit code %d, want 130" % code)
    if "interrupted by Ctrl-C" not in output:
        failures.append("report: no word of the stop in the output")
    for left in (page, page + ".partial"):
        if os.path.exists(left):
            failures.append("report: %s is left" % os.path.basename(left))
    return failures, output


def main(exe, work):
    shutil.rmtree(work, ignore_errors=True)
    tree, out = os.path.join(work, "tree"), os.path.join(work, "out")
    copies = make_tree(tree)
    code, output, typed = run(exe, tree, out)
    failures = []
    if not typed:
        failures.append("the tool ended before Ctrl-C could be typed")
    if code != 130:
        failures.append("exit code %d, want 130" % code)
    if "interrupted by Ctrl-C" not in output:
        failures.append("no word of the stop in the output")
    exported = sorted(os.listdir(out)) if os.path.isdir(out) else []
    partial = [name for root, _, names in os.walk(work) for name in names if name.endswith(".partial")]
    if partial:
        failures.append("partial files left: %s" % partial)
    if not 0 < len(exported) < len(copies):
        failures.append("%d of %d copies exported: the stop did not fall inside the export" % (len(exported), len(copies)))
    for name in exported:
        stamp = name[:-len(".eml")]
        with open(os.path.join(out, name), "rb") as f:
            if not name.endswith(".eml") or f.read() != copies.get(stamp):
                failures.append("%s is not its copy whole" % name)
    report_failures, report_output = report_case(exe, work)
    if failures or report_failures:
        print("ctrl_c_test: " + "\nctrl_c_test: ".join(failures + report_failures))
        print("output:\n" + output[-2000:])
        if report_failures:
            print("report output:\n" + report_output[-2000:])
        return 1
    print("ctrl_c_test: stopped with 130 after %d of %d copies, each whole, nothing partial" % (len(exported), len(copies)))
    print("ctrl_c_test: the report stopped with 130 while writing its page, and left nothing")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
