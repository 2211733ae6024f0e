#!/usr/bin/env python3
"""Static checks of a built InterfaceTavro.dll, read with objdump -p (no Windows needed).

  check_dll.py --dll DLL --objdump OBJDUMP --table src/api/exports.tsv --names NAMES

NAMES lists the names the Linux library exports, one per line (the generated
exported_names.txt, or the dynamic symbols of libInterfaceTavro.so). The DLL must
export exactly those names, undecorated, each other name at its canonical entry
point's address, and import from Windows system DLLs only.
"""

from __future__ import annotations

import argparse
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from gen_exports import load_table  # noqa: E402

# DLLs every Windows installation has: the DLL may import from these and nothing else (no
# runtime of the compiler, no third-party library).
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "advapi32.dll", "setupapi.dll", "ws2_32.dll", "crypt32.dll",
    "bcrypt.dll", "msvcrt.dll", "gdi32.dll", "ole32.dll", "shell32.dll", "shlwapi.dll",
}

EXPORT_RVA = re.compile(r"^\s*\[\s*(\d+)\] \+base\[\s*\d+\]\s+([0-9a-fA-F]+) Export RVA")
NAME_POINTER = re.compile(r"^\s*\[\s*(\d+)\] (\S+)\s*$")
DLL_NAME = re.compile(r"^\s*DLL Name: (\S+)")


def read_pe(objdump: str, dll: Path) -> tuple[dict[str, int], list[str]]:
    """The exported names with their addresses, and the imported DLLs."""
    text = subprocess.run([objdump, "-p", str(dll)], check=True, capture_output=True,
                          text=True).stdout
    addresses: dict[int, int] = {}
    exports: dict[str, int] = {}
    imports: list[str] = []
    section = None
    for line in text.splitlines():
        if line.startswith("Export Address Table --"):
            section = "addresses"
            continue
        if line.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
            continue
        if section == "addresses":
            m = EXPORT_RVA.match(line)
            if m:
                addresses[int(m.group(1))] = int(m.group(2), 16)
                continue
            if line.strip():
                section = None
        elif section == "names":
            m = NAME_POINTER.match(line)
            if m:
                # The index is the name's ordinal less the ordinal base: its slot in the
                # address table.
                exports[m.group(2)] = addresses[int(m.group(1))]
                continue
            if line.strip():
                section = None
        m = DLL_NAME.match(line)
        if m:
            imports.append(m.group(1))
    return exports, imports


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dll", required=True, type=Path)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--table", required=True, type=Path)
    parser.add_argument("--names", required=True, type=Path)
    args = parser.parse_args(argv)

    expected = {line.strip() for line in args.names.read_text().splitlines() if line.strip()}
    exports, imports = read_pe(args.objdump, args.dll)
    problems = []
    if not exports:
        problems.append("no export table")
    for name in sorted(set(exports) - expected):
        why = " (decorated)" if "@" in name else ""
        problems.append(f"exports {name}{why}, which the Linux library does not")
    for name in sorted(expected - set(exports)):
        problems.append(f"does not export {name}")
    for entry in load_table(args.table):
        if entry.canonical not in exports:
            continue
        for other in entry.others:
            if other in exports and exports[other] != exports[entry.canonical]:
                problems.append(f"{other} is not at the address of {entry.canonical}")
    for dll in imports:
        if dll.lower() not in SYSTEM_DLLS:
            problems.append(f"imports from {dll}, which is not a Windows system DLL")
    for problem in problems:
        print(f"{args.dll.name}: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"{args.dll}: {len(exports)} names as the Linux library exports them; "
          f"imports from {', '.join(sorted(imports))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
