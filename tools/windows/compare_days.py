#!/usr/bin/env python3
"""Compares the data folders that the same scripted day left on Linux and on Windows:
   compare_days.py <linux folder> <windows folder> <linux folder text> <windows folder text>
Both must hold the same files (names relative to the folder), each with the same bytes once the
moments of the run are masked (the two runs are seconds apart, each on its host's clock; the
printer's clock stands still, so whatever the printer dates must be equal):
- in the day logs (tvlog_*.txt, and the entries of the archived log ZIPs, whose own modification
  times are not compared): the host's moments (LOG_MOMENTS); and each system's text of its data
  folder, put as "<DataFiles>";
- in the tax files, only the fields that hold the moment the file was made, by record and column
  (RECORD_MOMENTS), and an EAD line that signs such a field: each side's line must open, with the
  public key in that side's folder, to the digest of that side's own bytes before it.
Everything else (the tax files, the images, the work folder) is compared byte for byte. Prints
each difference; exits 1 when there is one."""
import hashlib
import os
import re
import subprocess
import sys
import zipfile

# The host's moments in the day log: the time that begins each line, the date the log was
# created on in its heading, how long each call took, and the host's clock beside the printer's.
# The printer's own dates and times (in the frames, frozen on both sides) stay compared.
LOG_MOMENTS = [re.compile(rb"(?m)^\d{2}:\d{2}:\d{2}"),
               re.compile(rb"(?<=Arquivo criado em )\d{2}/\d{2}/\d{4}"),
               re.compile(rb"(?<=Exec: )\d+\.\d+"), re.compile(rb"(?<=PcT )\d+")]
DAY_LOG = re.compile(r"(^|[/:])tvlog_[^/:]*\.txt$")
# A path below the data folder, as each system joins it (the log doubles a '\\').
BELOW_FOLDER = re.compile(rb"<DataFiles>[^\"\s]*")
FOLDERS = []

# The host moments in the tax files, by the end of the file's name, the record's type (its first
# bytes) and the record's width without its line end, as the columns [from, to) of the record.
# A record of another width is left whole, so that a changed layout shows as a difference rather
# than masking a column that now holds something else.
RECORD_MOMENTS = {
    # COTEPE, the current position of the counters (E11): after the key block (44), ten counters
    # of 6 and the grand total (18) come the date YYYYMMDD and the time HHMMSS of the position,
    # which the job takes from the host's clock when it reads the counters after its downloads.
    "_CTP.txt": {b"E11": (136, [(122, 130), (130, 136)])},
}

# The EAD line at a signed file's end: "EAD" and the signature in 256 hexadecimal digits.
EAD_LINE = re.compile(rb"EAD[0-9A-F]{256}\Z")
EAD_LINE_LENGTH = 259


def mask_log(data):
    for folder in FOLDERS:
        data = data.replace(folder, b"<DataFiles>")
        data = data.replace(folder.replace(b"\\", b"\\\\"), b"<DataFiles>")
    data = BELOW_FOLDER.sub(lambda m: m.group(0).replace(b"\\\\", b"/").replace(b"\\", b"/"), data)
    for pattern in LOG_MOMENTS:
        data = pattern.sub(lambda m: b"#" * len(m.group(0)), data)
    return data


def mask_records(name, data):
    for suffix, records in RECORD_MOMENTS.items():
        if not name.endswith(suffix):
            continue
        lines = data.split(b"\n")
        for i, line in enumerate(lines):
            body = line[:-1] if line.endswith(b"\r") else line
            masks = records.get(body[:3])
            if masks is None or len(body) != masks[0]:
                continue
            for start, end in masks[1]:
                body = body[:start] + b"#" * (end - start) + body[end:]
            lines[i] = body + line[len(body):]
        data = b"\n".join(lines)
    return data


def public_key(folder):
    """The modulus and public exponent of the EAD key in a data folder, or None."""
    path = os.path.join(folder, "ead_publica.pem")
    if not os.path.exists(path):
        return None
    text = subprocess.run(["openssl", "pkey", "-pubin", "-in", path, "-noout", "-text"],
                          capture_output=True, check=True, text=True).stdout
    modulus = re.search(r"Modulus:\s*((?:[0-9a-f]{2}:?\s*)+)", text)
    exponent = re.search(r"Exponent: (\d+)", text)
    return int(re.sub(r"[:\s]", "", modulus.group(1)), 16), int(exponent.group(1))


def ead_opens(data, key):
    """True when the EAD line at the end opens, with the public key, to the EAD block of the MD5
    digest of everything before the line: its length (0x10), the 16 bytes and 111 blanks."""
    if key is None:
        return False
    signature = int(data[-EAD_LINE_LENGTH + 3:].decode(), 16)
    block = pow(signature, key[1], key[0]).to_bytes(128, "big")
    return block == b"\x10" + hashlib.md5(data[:-EAD_LINE_LENGTH]).digest() + b" " * 111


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


def compare(name, a, b, problems, keys=(None, None)):
    if a == b:
        return
    if DAY_LOG.search(name):
        ma, mb = mask_log(a), mask_log(b)
    else:
        ma, mb = mask_records(name, a), mask_records(name, b)
        signed = EAD_LINE.search(a) and EAD_LINE.search(b)
        if signed and a[:-EAD_LINE_LENGTH] != b[:-EAD_LINE_LENGTH]:
            # The signature covers the masked moments, so the lines differ with them: each
            # side's line must sign that side's own bytes. Over equal bytes they must be equal.
            for side, data, key in (("Linux", a, keys[0]), ("Windows", b, keys[1])):
                if not ead_opens(data, key):
                    problems.append("%s: the %s EAD line does not sign the file" % (name, side))
            ma, mb = ma[:-EAD_LINE_LENGTH], mb[:-EAD_LINE_LENGTH]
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
    keys = (public_key(sys.argv[1]), public_key(sys.argv[2]))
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
            compare(name, a, b, problems, keys)
    for p in problems:
        print(p)
    print("%d names compared, %d differences" % (len(set(linux) & set(windows)), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
