"""A Wine prefix of a test's own, made from the shared one by hard links, for a test that
needs its own wineserver or its own C: folders. Other tests run in the shared prefix at
the same time and make and remove their temporary folders there, so the copy leaves the
temporary folders out and passes over a file that is gone by the time it is reached
(cp -al failed on such a file, and with it the test)."""

import os
import shutil

# Folders whose contents belong to the programs running now, not to the prefix.
_TEMPORARY = ('temp', 'tmp')


def _is_temporary(relative):
    parts = relative.lower().split(os.sep)
    return parts[-1] in _TEMPORARY and (
        parts[:1] == ['drive_c'] and (parts[1:2] == ['windows'] or parts[1:2] == ['users']))


def link_prefix(shared, path):
    """Makes path a copy of the prefix shared: folders made, files hard-linked, links
    copied as links, the registry files at its top (which Wine rewrites) copied; the
    temporary folders are made empty."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for folder, subfolders, files in os.walk(shared):
        relative = os.path.relpath(folder, shared)
        target = path if relative == '.' else os.path.join(path, relative)
        if relative != '.':
            os.makedirs(target, exist_ok=True)
        if relative != '.' and _is_temporary(relative):
            subfolders[:] = []
            continue
        for name in subfolders[:]:
            source = os.path.join(folder, name)
            if os.path.islink(source):
                subfolders.remove(name)
                os.symlink(os.readlink(source), os.path.join(target, name))
        for name in files:
            source, copy = os.path.join(folder, name), os.path.join(target, name)
            try:
                if os.path.islink(source):
                    os.symlink(os.readlink(source), copy)
                elif relative == '.':
                    shutil.copy2(source, copy)
                else:
                    os.link(source, copy)
            except FileNotFoundError:
                pass  # removed by its program while the copy was made
    return path
