#!/usr/bin/env python3
"""What tools/windows/compare_days.py lets pass between two days' folders and what it reports:
only the host's moments are masked, and a signed file's EAD line must sign each side's bytes.
   compare_days_test.py <compare_days.py>"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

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
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        sides.append(folder)
    done = subprocess.run([sys.executable, COMPARE, sides[0], sides[1], sides[0] + "/",
                           "C:\\Tavro\\DataFiles\\"], capture_output=True, text=True)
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
        for number, (name, linux, windows, reported) in enumerate(cases):
            rc, out = run_case(os.path.join(scratch, str(number)), key, linux, windows)
            ok = rc == 0 if reported is None else rc == 1 and reported in out
            if not ok:
                failures += 1
                print("FAILED: %s (exit %d)\n%s" % (name, rc, out))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
