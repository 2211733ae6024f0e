#!/usr/bin/env python3
"""What tools/windows/compare_days.py lets pass between two days' folders and what it reports:
only the host's moments are masked, a signed file's EAD line must sign each side's bytes, the
journal's seal must hold each side's journal and a change record's tag each side's path.
   compare_days_test.py <compare_days.py>"""
import hashlib
import hmac
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

COMPARE = sys.argv[1]
MOMENT, LATER = b"20261215101500", b"20261215101503"
KEY_BLOCK = b"E11TV081500000000001234 QX-K28 LMIII        "


def counters(crz=b"000001"):
    return crz + b"000000000004000001000001" + b"0" * 30 + b"0" * 14 + b"1700"


def cotepe(moment, crz=b"000001"):
    return (b"E01TV081500000000001234\r\n" + KEY_BLOCK + counters(crz) + moment + b"\r\n" +
            b"E12TV081500000000001234 15122026\r\n")


def day_log(time, printer_date=b"15/12/2026"):
    return (b"Arquivo criado em 15/12/2026 \n" + time + b"  HLI TAVRO_RelatorioFiscal_LeituraX\n" +
            b"\t048: 3A 20 31 35 2F 31 32  : " + printer_date + b".Ger\n" + time +
            b"  Exec: 0.012 seg\n")


MASK = bytes.fromhex("1032547698BADCFE0123456789ABCDEF0F1E2D3C")
WINDOWS_FOLDER = "C:\\Tavro\\DataFiles\\"
TEMP = "TV081500000000001234/Temp/"
JOURNAL = b"MFD_IND\x0004.01.00" + bytes(range(256)) * 4


def seal(journal, filler, mask=MASK):
    """A seal of the journal: the SHA-1 under the mask at [150, 170), filler around it."""
    digest = bytes(a ^ b for a, b in zip(hashlib.sha1(journal).digest(), mask))
    return filler * 150 + digest + filler * 86


def archive(journal, when):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo("temp_ctp.dat", date_time=when)
        info.external_attr = 0o100600 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, journal)
    return out.getvalue()


def change_record(folder, separator, written=b"CUPOM", stale=b""):
    """A lock file whose change record was applied (length 0): one write of the given bytes over
    as many blanks, tagged for the journal's path on that side; then an earlier, longer record's
    remains."""
    body = (b"TVJCHG02" + struct.pack("<QQ", 4096, 4096) + b"\x11" * 20 + b"\x22" * 20 +
            struct.pack("<I", 1) + struct.pack("<QI", 300, len(written)) + written +
            b" " * len(written))
    path = (folder + TEMP + "temp_ctp.dat").replace("/", separator).encode()
    tag = hmac.new(MASK, struct.pack("<I", len(path)) + path + body, hashlib.sha1).digest()
    return b"\0" * 4 + body + tag + hashlib.sha1(body + tag).digest() + stale


class Key:
    def __init__(self, folder):
        private = os.path.join(folder, "private.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt",
                        "rsa_keygen_bits:1024", "-out", private], check=True, capture_output=True)
        self.public = subprocess.run(["openssl", "pkey", "-in", private, "-pubout"], check=True,
                                     capture_output=True).stdout
        text = subprocess.run(["openssl", "pkey", "-in", private, "-noout", "-text"], check=True,
                              capture_output=True, text=True).stdout

        def number(label):
            found = re.search(label + r":\s*((?:[0-9a-f]{2}:?\s*)+)", text, re.IGNORECASE)
            return int(re.sub(r"[:\s]", "", found.group(1)), 16)
        self.modulus, self.private_exponent = number("modulus"), number("privateExponent")

    def sign(self, data):
        block = b"\x10" + hashlib.md5(data).digest() + b" " * 111
        signature = pow(int.from_bytes(block, "big"), self.private_exponent, self.modulus)
        return data + b"EAD" + b"%0256X" % signature


def run_case(root, key, linux_files, windows_files):
    sides = []
    for side, files in (("linux", linux_files), ("windows", windows_files)):
        folder = os.path.join(root, side)
        os.makedirs(folder)
        with open(os.path.join(folder, "ead_publica.pem"), "wb") as f:
            f.write(key.public)
        for name, data in files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data(folder + "/") if callable(data) else data)
        sides.append(folder)
    done = subprocess.run([sys.executable, COMPARE, sides[0], sides[1], sides[0] + "/",
                           WINDOWS_FOLDER, MASK.hex().upper()], capture_output=True, text=True)
    return done.returncode, done.stdout


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        key = Key(scratch)
        signed = key.sign(cotepe(MOMENT))
        # name, the Linux side's files, the Windows side's files, the words of the difference
        # that must be reported (none: the folders compare equal)
        cases = [
            ("the position's moment differs, each side signed", {"d_CTP.txt": signed},
             {"d_CTP.txt": key.sign(cotepe(LATER))}, None),
            ("a counter of the position differs", {"d_CTP.txt": signed},
             {"d_CTP.txt": key.sign(cotepe(LATER, crz=b"000002"))}, "d_CTP.txt line 2"),
            ("the moment differs, the other side's signature kept", {"d_CTP.txt": signed},
             {"d_CTP.txt": cotepe(LATER) + signed[-259:]},
             "the Windows EAD line does not sign the file"),
            ("the same bytes, another signature", {"d_CTP.txt": signed},
             {"d_CTP.txt": signed[:-1] + (b"0" if signed[-1:] != b"0" else b"1")},
             "d_CTP.txt line 4"),
            ("a moment-like field of another record", {"d_CTP.txt": cotepe(MOMENT)},
             {"d_CTP.txt": cotepe(MOMENT).replace(b"15122026", b"16122026")},
             "d_CTP.txt line 3"),
            ("a date in a mirror", {"d_ESP.txt": b"REDUCAO Z\r\n15/12/2026 10:15:00\r\n"},
             {"d_ESP.txt": b"REDUCAO Z\r\n15/12/2026 10:15:03\r\n"}, "d_ESP.txt line 2"),
            ("the day log's times and durations", {"tvlog_15.txt": day_log(b"10:15:00")},
             {"tvlog_15.txt": day_log(b"10:15:03").replace(b"0.012", b"0.090")}, None),
            ("a printer date in a frame of the day log", {"tvlog_15.txt": day_log(b"10:15:00")},
             {"tvlog_15.txt": day_log(b"10:15:00", b"16/12/2026")}, "tvlog_15.txt line 3"),
        ]
        # The sales journal's files: the seal beside the journal or beside its archive, the lock
        # file's change record, the archive. A callable is given the side's folder text.
        journal = {TEMP + "temp_ctp.dat": JOURNAL}
        archived = "TV081500000000001234/TVDAT01234FCQ.zip"
        other = JOURNAL[:-1] + b"\x01"
        lock = TEMP + "temp_ctp.dat.lck"
        stale = b"remains of an earlier record" + b"\x33" * 40

        def linux_lock(**kw):
            return lambda folder: change_record(folder, "/", **kw)

        def windows_lock(**kw):
            return lambda folder: change_record(WINDOWS_FOLDER, "\\", **kw)
        cases += [
            ("the seal's filler differs, each seal holds its journal",
             dict(journal, **{TEMP + "temp_jornal_info.dat": seal(JOURNAL, b"a")}),
             dict(journal, **{TEMP + "temp_jornal_info.dat": seal(JOURNAL, b"b")}), None),
            ("the same seal bytes, of another journal",
             dict(journal, **{TEMP + "temp_jornal_info.dat": seal(other, b"a")}),
             dict(journal, **{TEMP + "temp_jornal_info.dat": seal(other, b"a")}),
             "the Linux seal does not hold its journal"),
            ("a seal under another mask",
             dict(journal, **{TEMP + "temp_jornal_info.dat": seal(JOURNAL, b"a")}),
             dict(journal, **{TEMP + "temp_jornal_info.dat": seal(JOURNAL, b"a", MASK[::-1])}),
             "the Windows seal does not hold its journal"),
            ("the seal of the archived journal, the archives' times differ",
             {archived: archive(JOURNAL, (2026, 12, 15, 10, 15, 0)),
              TEMP + "temp_jornal_info.dat": seal(JOURNAL, b"a")},
             {archived: archive(JOURNAL, (2026, 12, 15, 10, 15, 4)),
              TEMP + "temp_jornal_info.dat": seal(JOURNAL, b"b")}, None),
            ("the archived journals differ",
             {archived: archive(JOURNAL, (2026, 12, 15, 10, 15, 0))},
             {archived: archive(other, (2026, 12, 15, 10, 15, 0))},
             "TVDAT01234FCQ.zip:temp_ctp.dat"),
            ("an archive entry's attributes differ",
             {archived: archive(JOURNAL, (2026, 12, 15, 10, 15, 0))},
             {archived: archive(JOURNAL, (2026, 12, 15, 10, 15, 0)).replace(
                 b"\x80\x81", b"\xb6\x81")}, "the archives differ at byte"),
            ("the change records' tags differ with each side's path, remains too",
             {lock: linux_lock(stale=stale)}, {lock: windows_lock(stale=stale[:-1] + b"\x44")},
             None),
            ("a change record's written bytes differ", {lock: linux_lock()},
             {lock: windows_lock(written=b"CUPOX")}, "temp_ctp.dat.lck: differs at byte"),
            ("a change record tagged for the other side's path", {lock: linux_lock()},
             {lock: linux_lock()}, "the Windows change record's tag does not hold"),
            ("the remains of an earlier record differ before their tag",
             {lock: linux_lock(stale=stale)},
             {lock: windows_lock(stale=b"R" + stale[1:])}, "temp_ctp.dat.lck: differs at byte"),
        ]
        for number, (name, linux, windows, reported) in enumerate(cases):
            rc, out = run_case(os.path.join(scratch, str(number)), key, linux, windows)
            ok = rc == 0 if reported is None else rc == 1 and reported in out
            if not ok:
                failures += 1
                print("FAILED: %s (exit %d)\n%s" % (name, rc, out))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
