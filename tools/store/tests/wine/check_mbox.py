"""Reads the mbox that brindlow-store exported with Python's mailbox module and checks
that it holds one message per exported copy, each identical to its copy once the mboxrd
'>From ' quoting is undone. Called by run_store_wine_tests with the folder it kept."""
import glob
import mailbox
import os
import re
import sys


def main(folder):
    box = mailbox.mbox(os.path.join(folder, "export.mbox"), create=False)
    copies = sorted(glob.glob(os.path.join(folder, "copy*.eml")))
    keys = list(box.keys())
    if not copies or len(keys) != len(copies):
        print("check_mbox: got %d messages, want %d" % (len(keys), len(copies)))
        return 1
    for key, path in zip(keys, copies):
        got = re.sub(rb"(?m)^>(>*From )", rb"\1", box.get_bytes(key))
        with open(path, "rb") as f:
            want = f.read()
        if got != want:
            print("check_mbox: message %s differs from %s:\n got %r\nwant %r" % (key, path, got, want))
            return 1
        if box[key]["Subject"] is None:
            print("check_mbox: message %s has no Subject header as the email package reads it" % key)
            return 1
    print("check_mbox: %d messages, each identical to its copy" % len(keys))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
