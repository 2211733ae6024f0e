#!/usr/bin/env python3
"""Compares the data folders that the same scripted day left on Linux and on Windows:
   compare_days.py <linux folder> <windows folder> <linux folder text> <windows folder text>
                   [<journal mask>]
Both must hold the same files (names relative to the folder), each with the same bytes once the
moments of the run are masked (the two runs are seconds apart, each on its host's clock; the
printer's clock stands still, so whatever the printer dates must be equal):
- in the day logs (tvlog_*.txt, and the entries of the archived log ZIPs, whose own modification
  times are not compared): the host's moments (LOG_MOMENTS); and each system's text of its data
  folder, put as "<DataFiles>";
- in the tax files, only the fields that hold the moment the file was made, by record and column
  (RECORD_MOMENTS), and an EAD line that signs such a field: each side's line must open, with the
  public key in that side's folder, to the digest of that side's own bytes before it;
- in the sales journal's seal (temp_jornal_info.dat), the filler around the digest, which the
  library draws from the host's clock: the digest field must hold, under the journal mask, the
  SHA-1 of each side's own journal (beside the seal, or archived after the Z);
- in the journal's lock file, the tag and digest that end a change record, which cover each
  system's path of the journal: each side's must be right for its own path;
- in a ZIP archive, each entry's time (the archived file's, on the host's clock).
Everything else (the tax files, the images, the work folder) is compared byte for byte. Prints
each difference; exits 1 when there is one."""
import hashlib
import hmac
import os
import re
import struct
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
# The host's own name of the device a port led to ("/dev/..." or "\\\\.\\COM7").
HOST_DEVICE = re.compile(rb"(?<=: device )\S+(?= (?:not )?opened)")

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


# The sales journal's seal: 256 bytes, the journal's SHA-1 combined (exclusive or) with the
# journal mask at [150, 170), filler before and after it. The library seeds the filler with the
# host's clock (seconds since the epoch) at each sealing, so it differs from run to run; only the
# digest field carries what the journal is.
SEAL_NAME = "temp_jornal_info.dat"
JOURNAL_NAME = "temp_ctp.dat"
SEAL_SIZE = 256
SEAL_DIGEST = (150, 170)
JOURNAL_MASK = []


def seal_holds(seal, journal):
    """True when the seal is 256 bytes whose digest field, under the journal mask, is the SHA-1 of
    the journal's bytes."""
    if len(seal) != SEAL_SIZE or journal is None or not JOURNAL_MASK:
        return False
    field = seal[SEAL_DIGEST[0]:SEAL_DIGEST[1]]
    return bytes(a ^ b for a, b in zip(field, JOURNAL_MASK[0])) == hashlib.sha1(journal).digest()


# The journal's lock file (temp_ctp.dat.lck): the length of the change record being applied (0
# once it was applied), then that record; past its end, what is left of longer, earlier records.
# A record ends with a tag, HMAC-SHA1 under the journal mask of the journal's full path (its
# length first, 4 bytes) and the record, and then the SHA-1 of the record and tag: both carry each
# system's path, so each side's must be right for that side's own path and record, and only those
# 40 bytes are masked. The file's last 40 bytes, when earlier records reached past the last one,
# are the longest one's tag and SHA-1, which can no longer be checked (the later records wrote
# over its start): they are masked too, and any other byte of those remains is compared.
LOCK_NAME = "temp_ctp.dat.lck"
CHANGE_MAGIC = b"TVJCHG02"
TAG_AND_CHECK = 40


def change_record_end(lock):
    """The offset of the tag of the change record at offset 4 (after its length), or None."""
    at = 4
    if lock[at:at + 8] != CHANGE_MAGIC:
        return None
    at += 8 + 8 + 8 + 20 + 20
    if len(lock) < at + 4:
        return None
    writes, = struct.unpack_from("<I", lock, at)
    at += 4
    for _ in range(writes):
        if len(lock) < at + 12:
            return None
        _, length = struct.unpack_from("<QI", lock, at)
        at += 12 + 2 * length  # the bytes written and the bytes they replaced
    return at if len(lock) >= at + TAG_AND_CHECK else None


def change_record_holds(lock, journal_path):
    end = change_record_end(lock)
    if end is None or not JOURNAL_MASK:
        return False
    body = lock[4:end]
    tagged = struct.pack("<I", len(journal_path)) + journal_path + body
    tag = hmac.new(JOURNAL_MASK[0], tagged, hashlib.sha1).digest()
    return (lock[end:end + 20] == tag and
            lock[end + 20:end + TAG_AND_CHECK] == hashlib.sha1(lock[4:end + 20]).digest())


def mask_lock_tags(lock):
    end = change_record_end(lock)
    if end is None:
        return lock
    tail = end + TAG_AND_CHECK
    masked = lock[:end] + b"#" * TAG_AND_CHECK + lock[tail:]
    if len(lock) > tail:
        masked = masked[:-TAG_AND_CHECK] + b"#" * TAG_AND_CHECK
    return masked


def mask_seal_filler(seal):
    if len(seal) != SEAL_SIZE:
        return seal
    start, end = SEAL_DIGEST
    return b"#" * start + seal[start:end] + b"#" * (SEAL_SIZE - end)


def mask_log(data):
    for folder in FOLDERS:
        data = data.replace(folder, b"<DataFiles>")
        data = data.replace(folder.replace(b"\\", b"\\\\"), b"<DataFiles>")
    data = BELOW_FOLDER.sub(lambda m: m.group(0).replace(b"\\\\", b"/").replace(b"\\", b"/"), data)
    for pattern in LOG_MOMENTS:
        data = pattern.sub(lambda m: b"#" * len(m.group(0)), data)
    return HOST_DEVICE.sub(b"<device>", data)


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


# In a ZIP archive, each entry's modification time and date (MS-DOS format, 2 bytes each): the
# source file's on the host's clock. They stand at offset 10 of the entry's local header and at
# offset 12 of its central-directory header; the rest of the archive (attributes, sizes, the
# deflated bytes) is compared.
ZIP_LOCAL_MOMENT = (10, 14)
ZIP_CENTRAL_MOMENT = (12, 16)


def mask_zip_moments(data):
    data = bytearray(data)

    def blank(at, span):
        data[at + span[0]:at + span[1]] = b"#" * (span[1] - span[0])
    end = data.rfind(b"PK\x05\x06")
    if end < 0:
        return bytes(data)
    count, _, central = struct.unpack_from("<HII", data, end + 10)
    at = central
    for _ in range(count):
        if data[at:at + 4] != b"PK\x01\x02":
            break
        names, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        local, = struct.unpack_from("<I", data, at + 42)
        if data[local:local + 4] == b"PK\x03\x04":
            blank(local, ZIP_LOCAL_MOMENT)
        blank(at, ZIP_CENTRAL_MOMENT)
        at += 46 + names + extra + comment
    return bytes(data)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def sealed_journal(seal_path):
    """The journal a seal stands for: the one beside it or, once the reduction Z archived it, the
    one in the archive ("TVDAT*.zip") of the per-printer folder above; None when there is not
    exactly one."""
    beside = os.path.join(os.path.dirname(seal_path), JOURNAL_NAME)
    if os.path.exists(beside):
        with open(beside, "rb") as f:
            return f.read()
    printer = os.path.dirname(os.path.dirname(seal_path))
    archives = [n for n in os.listdir(printer) if n.startswith("TVDAT") and n.endswith(".zip")]
    if len(archives) != 1:
        return None
    return zip_entries(os.path.join(printer, archives[0])).get(JOURNAL_NAME)


def compare(name, a, b, problems, keys=(None, None), journals=(None, None)):
    if os.path.basename(name) == SEAL_NAME:
        # Checked even when the bytes are equal: a seal both sides got wrong alike is a fault.
        for side, seal, journal in (("Linux", a, journals[0]), ("Windows", b, journals[1])):
            if not seal_holds(seal, journal):
                problems.append("%s: the %s seal does not hold its journal" % (name, side))
        ma, mb = mask_seal_filler(a), mask_seal_filler(b)
        if journals[0] != journals[1]:
            # The journals' own difference is reported with them; each seal was checked above.
            ma, mb = ma[:SEAL_DIGEST[0]], mb[:SEAL_DIGEST[0]]
        if ma != mb:
            at = first_difference(ma, mb)
            problems.append("%s: differs at byte %d outside the filler" % (name, at))
        return
    if os.path.basename(name) == LOCK_NAME:
        for side, lock, folder, separator in (("Linux", a, FOLDERS[0], b"/"),
                                               ("Windows", b, FOLDERS[1], b"\\")):
            journal = folder + name[:-len(".lck")].encode().replace(b"/", separator)
            if len(lock) >= 4 and lock[4:12] == CHANGE_MAGIC and not change_record_holds(
                    lock, journal):
                problems.append("%s: the %s change record's tag does not hold" % (name, side))
        a, b = mask_lock_tags(a), mask_lock_tags(b)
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
    if len(sys.argv) > 5:
        JOURNAL_MASK.append(bytes.fromhex(sys.argv[5]))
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
            count = len(problems)
            for entry in sorted(ea):
                compare(name + ":" + entry, ea[entry], eb[entry], problems)
            if len(problems) == count and ea == eb:
                # The same entries: the archives themselves must then be the same bytes but for
                # each entry's time.
                ma, mb = mask_zip_moments(a), mask_zip_moments(b)
                if ma != mb:
                    at = first_difference(ma, mb)
                    problems.append("%s: the archives differ at byte %d, outside the entries' "
                                    "times: %r / %r" % (name, at, ma[max(0, at - 20):at + 20],
                                                        mb[max(0, at - 20):at + 20]))
        else:
            journals = (None, None)
            if os.path.basename(name) == SEAL_NAME:
                journals = (sealed_journal(linux[name]), sealed_journal(windows[name]))
            compare(name, a, b, problems, keys, journals)
    for p in problems:
        print(p)
    print("%d names compared, %d differences" % (len(set(linux) & set(windows)), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
