"""Ctrl-C under Wine, through the tools' Ctrl-C driver (tests/support/ctrl_c.py):
brindlow-store exports a generated tree, Ctrl-C is typed once the first rows are out,
and the tool must have stopped at a safe point: exit 130, its closing line, fewer copies
exported than match, every exported .eml whole and identical to its copy, and no
.partial file left anywhere. Then brindlow-store report over a tree of larger copies,
Ctrl-C typed once its page has begun (its .partial file is there): exit 130, and neither
page nor partial left.
Usage: ctrl_c_test.py WINE_RUN BRINDLOW_STORE_EXE WORK_DIR (WINEPREFIX set by CTest)."""
import datetime
import os
import shutil
import sys

import ctrl_c

WEEKS, PER_WEEK, BODY = 100, 50, 2000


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


def export_case(wine_run, exe, work, checks):
    tree, out = os.path.join(work, "tree"), os.path.join(work, "out")
    copies = make_tree(tree)
    result = ctrl_c.run(wine_run, [exe, "export", ctrl_c.windows_path(tree), "--spam", "--eml",
                                   ctrl_c.windows_path(out)],
                        lambda output: output.count(b"S-i") >= 60, work=work)
    checks.exit_interrupted(result, "export")
    exported = sorted(os.listdir(out)) if os.path.isdir(out) else []
    partial = [name for root, _, names in os.walk(work) for name in names if name.endswith(".partial")]
    checks.expect(not partial, "export: partial files left: %s" % partial, result)
    checks.expect(0 < len(exported) < len(copies),
                  "export: %d of %d copies exported: the stop did not fall inside the export"
                  % (len(exported), len(copies)), result)
    for name in exported:
        with open(os.path.join(out, name), "rb") as f:
            checks.expect(name.endswith(".eml") and f.read() == copies.get(name[:-len(".eml")]),
                          "export: %s is not its copy whole" % name, result)
    return "stopped with 130 after %d of %d copies, each whole, nothing partial" % (len(exported), len(copies))


def report_case(wine_run, exe, work, checks):
    tree, page = os.path.join(work, "report-tree"), os.path.join(work, "report.html")
    make_tree(tree, weeks=20, per_week=50, body=40000)
    result = ctrl_c.run(wine_run, [exe, "report", ctrl_c.windows_path(tree), "--out", ctrl_c.windows_path(page)],
                        lambda output: os.path.exists(page + ".partial"), poll=0.005, work=work)
    checks.exit_interrupted(result, "report")
    for left in (page, page + ".partial"):
        checks.expect(not os.path.exists(left), "report: %s is left" % os.path.basename(left), result)
    return "the report stopped with 130 while writing its page, and left nothing"


def main(wine_run, exe, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    checks = ctrl_c.Checks("ctrl_c_test")
    passed = [export_case(wine_run, exe, work, checks), report_case(wine_run, exe, work, checks)]
    code = checks.finish("; ".join(passed))
    if code == 0:
        shutil.rmtree(work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
