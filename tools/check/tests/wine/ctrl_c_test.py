"""Ctrl-C under Wine while brindlow-check reads a long settings file, through the tools'
Ctrl-C driver (tests/support/ctrl_c.py): the check only reads, so it finishes its report
(the settings table and the closing count are there, whole), then says it was
interrupted and exits with 130.
Usage: ctrl_c_test.py WINE_RUN BRINDLOW_CHECK_EXE WORK_DIR (WINEPREFIX set by CTest)."""
import os
import shutil
import sys

import ctrl_c

# Enough lines that the reading takes a few seconds under Wine, long after the report's
# first line shows; one of them draws a warning, so the count shows it was all read.
LINES = 4000000


def main(wine_run, exe, work):
    shutil.rmtree(work, ignore_errors=True)
    config = os.path.join(work, "config")
    os.makedirs(config)
    with open(os.path.join(config, "config.dat"), "w", newline="") as f:
        f.write("LOG_SPAM\r\n" * (LINES // 2) + "LOG_SAPM\r\n" + "LOG_SPAM\r\n" * (LINES // 2 - 1))
    result = ctrl_c.run(wine_run, [exe, ctrl_c.windows_path(config)],
                        lambda output: b"settings file: " in output, work=work)
    checks = ctrl_c.Checks("ctrl_c_test")
    checks.exit_interrupted(result, "check")
    text = result.text
    checks.expect("\nWIDTH_FULL_SUBJECT " in text, "the settings table is not whole", result)
    checks.expect("  line %d: \"LOG_SAPM\": draws" % (LINES // 2 + 1) in text,
                  "the warning of the line past the middle is missing: the file was not read to its end", result)
    checks.expect("\n1 line would draw a warning box; 0 findings of lines or files that may not do what they seem to.\nbrindlow-check: interrupted by Ctrl-C\n" in text,
                  "the report does not end with its count and the interrupted line", result)
    code = checks.finish("the check read to its end, finished its report and exited with 130")
    if code == 0:
        shutil.rmtree(work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
