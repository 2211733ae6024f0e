#!/usr/bin/env python3
"""Compares the data folders that the same scripted day left on Linux and on Windows:
   compare_days.py <linux folder> <windows folder> <linux folder text> <windows folder text>
Both must hold the same files (names relative to the folder), each with the same bytes once the
moments of the run are masked (the two runs are seconds apart): dates and times in texts, the
download time in an image's header, the modification times inside ZIP archives (only the
entries' bytes are compared); and once each system's text of its data folder, which the day log
shows, is put as "<DataFiles>". Prints each difference; exits 1 when there is one."""
import io
import os
import re
import sys
import zipfile

# dd/mm/yyyy, hh:mm:ss and hh:mm, as the logs and the reports write them.
MOMENTS = [re.compile(rb"\d{2}/\d{2}/\d{4}"), re.compile(rb"\d{2}:\d{2}(:\d{2})?"),
           # how long each call took, and the host's clock beside the printer's
           re.compile(rb"(?<=Exec: )\d+\.\d+"), re.compile(rb"(?<=PcT )\d+")]
# A path below the data folder, as each system joins it (the log doubles a '\\').
BELOW_FOLDER = re.compile(rb"<DataFiles>[^\"\s]*")
FOLDERS = []


def mask(data):
    for folder in FOLDERS:
        data = data.replace(folder, b"<DataFiles>")
        data = data.replace(folder.replace(b"\\", b"\\\\"), b"<DataFiles>")
    data = BELOW_FOLDER.sub(lambda m: m.group(0).replace(b"\\\\", b"/").replace(b"\\", b"/"), data)
    for pattern in MOMENTS:
        data = pattern.sub(lambda m: b"#" * len(m.group(0)), data)
    return data


def listing(root):
    names = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            names[os.path.relpath(os.path.join(folder, name), root) + "/"] = None
        for name in files:
            path = os.path.join(folder, name)
            names[os.path.relpath(path, root)] = path
    return names


def zip_entries(path):
    with zipfile.ZipFile(path) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist()}


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def compare(name, a, b, problems):
    if a == b:
        return
    ma, mb = mask(a), mask(b)
    if ma == mb:
        return
    la, lb = ma.split(b"\n"), mb.split(b"\n")
    if len(la) > 1 and len(la) == len(lb):
        # A text: every line that differs.
        for number, (x, y) in enumerate(zip(la, lb), 1):
            if x != y:
                problems.append("%s line %d: %r / %r" % (name, number, x[:160], y[:160]))
        return
    at = first_difference(ma, mb)
    problems.append("%s: differs at byte %d (%d and %d bytes): %r / %r" % (
        name, at, len(a), len(b), ma[max(0, at - 40):at + 40], mb[max(0, at - 40):at + 40]))


def main():
    linux, windows = listing(sys.argv[1]), listing(sys.argv[2])
    FOLDERS.extend(arg.encode("cp1252") for arg in sys.argv[3:5])
    problems = []
    for name in sorted(set(linux) ^ set(windows)):
        problems.append("%s: only in the %s folder" % (name, "Linux" if name in linux else "Windows"))
    for name in sorted(set(linux) & set(windows)):
        if linux[name] is None:
            continue  # a folder: being on both sides is all
        with open(linux[name], "rb") as f:
            a = f.read()
        with open(windows[name], "rb") as f:
            b = f.read()
        if name.endswith(".zip"):
            ea, eb = zip_entries(linux[name]), zip_entries(windows[name])
            if sorted(ea) != sorted(eb):
                problems.append("%s: entries %s and %s" % (name, sorted(ea), sorted(eb)))
                continue
            for entry in sorted(ea):
                compare(name + ":" + entry, ea[entry], eb[entry], problems)
        else:
            compare(name, a, b, problems)
    for p in problems:
        print(p)
    print("%d names compared, %d differences" % (len(set(linux) & set(windows)), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
