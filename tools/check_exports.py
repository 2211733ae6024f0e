#!/usr/bin/env python3
"""Check that a built libInterfaceTavro exports exactly the expected names.

Usage: check_exports.py <libInterfaceTavro.so> <exported_names.txt>

The defined dynamic symbols (nm -D --defined-only) must be exactly the names
listed, one per line: nothing missing, and nothing more, in particular no C++
(mangled) symbol and no symbol of a linked library. The version script leaves
the toolchain nothing of its own to add, so nothing is ignored.
"""

from __future__ import annotations

import subprocess
import sys
from pathlib import Path


def defined_dynamic_symbols(library: Path) -> set[str]:
    result = subprocess.run(["nm", "-D", "--defined-only", str(library)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"nm failed on {library}: {result.stderr.strip()}")
    names = set()
    for line in result.stdout.splitlines():
        fields = line.split()
        if not fields:
            continue
        # "<value> <type> <name>"; the name may carry a version ("name@@V").
        name = fields[-1].split("@", 1)[0]
        names.add(name)
    return names


def main(argv: list[str]) -> int:
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    library, names_file = Path(argv[1]), Path(argv[2])
    try:
        expected = {line.strip() for line in names_file.read_text(encoding="utf-8").splitlines() if line.strip()}
        found = defined_dynamic_symbols(library)
    except (OSError, RuntimeError) as error:
        print(f"check_exports: {error}", file=sys.stderr)
        return 1

    missing = sorted(expected - found)
    extra = sorted(found - expected)
    mangled = [name for name in extra if name.startswith("_Z")]
    if not missing and not extra:
        print(f"{library}: exports exactly the {len(expected)} expected names")
        return 0
    if missing:
        print(f"check_exports: {library} does not export {len(missing)} expected name(s):", file=sys.stderr)
        for name in missing:
            print(f"  missing: {name}", file=sys.stderr)
    if mangled:
        print(f"check_exports: {library} leaks {len(mangled)} C++ symbol(s):", file=sys.stderr)
        for name in mangled:
            print(f"  c++: {name}", file=sys.stderr)
    others = [name for name in extra if not name.startswith("_Z")]
    if others:
        print(f"check_exports: {library} exports {len(others)} name(s) not in {names_file}:", file=sys.stderr)
        for name in others:
            print(f"  unexpected: {name}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
