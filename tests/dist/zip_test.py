#!/usr/bin/env python3
"""The Windows zip as `make dist` makes it: cpack over the build's CPack configuration,
into a folder of this test's own. The zip must hold exactly the nine files below, in one
top folder named after the package, the texts byte for byte as in the source (CR LF
kept) and the programs as Windows executables.
    zip_test.py CPACK CPACK_CONFIG SOURCE_DIR PACKAGE WORK"""
import os
import shutil
import subprocess
import sys
import zipfile

TEXTS = {  # each shipped text and where it comes from
    'README.txt': 'tools/dist/README.txt',
    'LICENSE.txt': 'LICENSE.txt',
    'CHANGES.txt': 'tools/dist/CHANGES.txt',
    'THIRD-PARTY-NOTICES.txt': 'tools/dist/THIRD-PARTY-NOTICES.txt',
    'default_config.dat': 'tools/dist/default_config.dat',
}
PROGRAMS = ['brindlow.dll', 'brindlow-replay.exe', 'brindlow-check.exe', 'brindlow-store.exe']


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    cpack, config, source, package, work = sys.argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run = subprocess.run([cpack, '-G', 'ZIP', '--config', config, '-B', work],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    path = os.path.join(work, package + '.zip')
    if run.returncode != 0 or not os.path.exists(path):
        sys.exit('cpack did not make %s (exit %d):\n%s' % (path, run.returncode, run.stdout))
    with zipfile.ZipFile(path) as z:
        entries = sorted(n for n in z.namelist() if not n.endswith('/'))
        want = sorted(package + '/' + n for n in list(TEXTS) + PROGRAMS)
        if entries != want:
            sys.exit('%s holds\n  %s\nbut should hold exactly\n  %s' % (path, '\n  '.join(entries), '\n  '.join(want)))
        faults = []
        for packed, origin in TEXTS.items():
            if z.read(package + '/' + packed) != open(os.path.join(source, origin), 'rb').read():
                faults.append('  %s is not byte for byte %s' % (packed, origin))
        for program in PROGRAMS:
            head = z.read(package + '/' + program)[:2]
            if head != b'MZ':
                faults.append('  %s is not a Windows executable (it begins with %r)' % (program, head))
    if faults:
        sys.exit(path + ':\n' + '\n'.join(faults))
    print(path + ' holds exactly the nine files, the texts as in the source')


main()
