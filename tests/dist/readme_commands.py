#!/usr/bin/env python3
"""README.txt's commands, run as written: the zip's files installed where README.txt's
"Installing" puts them (the tools beside brindlow.dll in Korvane's plug-in folder),
then every command of its "The three tools" section in order, each in a fresh cmd.exe
that first goes where the section says to go, with the folders its steps make and a
few messages saved as .eml files where step 3 puts them. Each command's exit code and
the first line it prints are checked against the table below. Runs under Wine.
    readme_commands.py SOURCE_DIR DLL REPLAY_EXE CHECK_EXE STORE_EXE WORK"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import wine_prefix  # noqa: E402

# Each command README.txt shows, in its order, with the exit code it must end with, a
# pattern its first line of output must match and one for its last line (None: not
# looked at; cmd's own commands print what the Windows version prints).
EXPECTED = [
    ('cd /d "C:\\Program Files\\Korvane\\plugins"', 0, None, None),
    ('mkdir C:\\Brindlow\\trial', 0, None, None),
    ('mkdir C:\\Brindlow\\mail', 0, None, None),
    ('mkdir C:\\Mail', 0, None, None),
    ('copy default_config.dat C:\\Brindlow\\trial\\config.dat', 0, None, None),
    ('brindlow-check C:\\Brindlow\\trial', 0, r'^configuration folder: C:\\Brindlow\\trial\\$', r'^0 lines would draw'),
    ('brindlow-replay --config C:\\Brindlow\\trial --spam C:\\Brindlow\\mail', 0,
     r'^plug-in: Brindlow plugin 0\.0\.9 \(C:\\Program Files\\Korvane\\plugins\\brindlow\.dll\)$', None),
    ('brindlow-store verify C:\\Brindlow\\trial', 0, r'^settings: C:\\Brindlow\\trial\\config\.dat', r'whole'),
    ('brindlow-store search C:\\Brindlow\\trial --spam', 0, r'^WEEK +STAMP +FLAGS +COPY +FROM', r'4 '),
    ('brindlow-store export C:\\Brindlow\\trial --spam --mbox C:\\Mail\\spam.mbox', 0, r'^WEEK +STAMP',
     r'^exported 4 of 4 matching messages'),
    ('brindlow-store report C:\\Brindlow\\trial --out C:\\Mail\\report.html', 0,
     r'^wrote C:\\Mail\\report\.html: 4 messages, 4 of 4 quarantine copies', None),
    ('brindlow-store prune C:\\Brindlow\\trial --older-than 26w', 0, r'^prune: .*\(dry run: nothing is deleted\)$', None),
    ('brindlow-store prune C:\\Brindlow\\trial --older-than 26w --delete', 0, r'^prune: .*always kept$', None),
    ('brindlow-check C:\\Brindlow\\trial', 0, r'^configuration folder: ', None),
    ('brindlow-replay --config C:\\Brindlow\\trial --spam C:\\Brindlow\\mail', 0, r'^plug-in: Brindlow ', None),
    ('brindlow-store search C:\\Brindlow\\trial --spam --csv > C:\\Mail\\spam.csv', 0, None, None),
    ('brindlow-store export C:\\Brindlow\\trial --not-spam --eml C:\\Mail', 0, r'^WEEK +STAMP', r'^exported 0 of 0'),
    ('brindlow-store prune C:\\Brindlow\\trial --older-than 8w --dry-run', 0, r'^prune: .*\(dry run', None),
]
COMMAND = re.compile(r'^    ((?:cd /d|mkdir|copy|brindlow-)\S*.*)$')
MAIL = ['01-newsletter.eml', '02-blist-from.eml', '11-body-match.eml', '13-no-subject.eml']


def commands_of(readme):
    text = open(readme, 'rb').read().decode('ascii').replace('\r\n', '\n')
    section = text[text.index('The three tools\n---------------'):text.index('Nothing is recorded?\n')]
    return [m.group(1) for line in section.split('\n') for m in [COMMAND.match(line)] if m]


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    src, dll, replay, check, store, work = sys.argv[1:]
    prefix = os.environ['WINEPREFIX']
    # A prefix of this test's own, hard-linked from the shared one, so that the C:
    # folders it makes touch no other test.
    wine_prefix.link_prefix(prefix, work)
    env = dict(os.environ, WINEPREFIX=work)
    drive = os.path.join(work, 'drive_c')
    plugins = os.path.join(drive, 'Program Files', 'Korvane', 'plugins')
    os.makedirs(plugins)
    for f in (dll, replay, check, store, os.path.join(src, 'tools', 'dist', 'default_config.dat')):
        shutil.copy(f, plugins)

    got = commands_of(os.path.join(src, 'tools', 'dist', 'README.txt'))
    want = [c for c, _, _, _ in EXPECTED]
    if got != want:
        sys.exit('README.txt\'s commands are not the ones this test knows:\n  got  %s\n  want %s' % (got, want))

    failures = []
    going = EXPECTED[0][0]
    for command, code, first, last in EXPECTED:
        mail = os.path.join(drive, 'Brindlow', 'mail')
        if os.path.isdir(mail) and not os.listdir(mail):
            # Step 3, once its folder is there: messages saved from a mail program.
            for name in MAIL:
                shutil.copy(os.path.join(src, 'samples', name), mail)
        batch = os.path.join(drive, 'readme-step.bat')
        with open(batch, 'w', newline='\r\n') as f:
            f.write('@echo off\n' + going + '\n' + command + '\nexit /b %errorlevel%\n')
        run = subprocess.run([os.path.join(src, 'scripts', 'wine-run'), 'cmd', '/c', 'C:\\readme-step.bat'],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        lines = [l for l in run.stdout.decode('utf-8', 'replace').replace('\r\n', '\n').split('\n') if l.strip()]
        shown = lines[0] if lines else ''
        final = lines[-1] if lines else ''
        print('%s\n  exit %d: %s\n          %s' % (command, run.returncode, shown, final))
        if run.returncode != code:
            failures.append('%s: exit %d, want %d; it printed:\n%s' % (command, run.returncode, code, '\n'.join(lines)))
        if first is not None and not re.search(first, shown.strip()):
            failures.append('%s: first line %r does not match %r; it printed:\n%s' % (command, shown, first, '\n'.join(lines)))
        if last is not None and not re.search(last, final.strip()):
            failures.append('%s: last line %r does not match %r; it printed:\n%s' % (command, final, last, '\n'.join(lines)))
    # What the commands said they wrote is there.
    for name, start in (('spam.mbox', b'From '), ('report.html', b'<!DOCTYPE html>'), ('spam.csv', b'"week"')):
        path = os.path.join(drive, 'Mail', name)
        if not os.path.isfile(path) or not open(path, 'rb').read().startswith(start):
            failures.append('C:\\Mail\\%s is missing or does not begin with %r' % (name, start))
    # This prefix's own server goes with the test.
    subprocess.run(['wineserver', '-k'], env=env, stderr=subprocess.DEVNULL)
    if failures:
        sys.exit('FAIL:\n' + '\n'.join(failures))
    print('README.txt: %d commands run as written' % len(EXPECTED))


main()
