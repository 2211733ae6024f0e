#!/usr/bin/env python3
"""Write the built entry points of the export table as X-macro lines, in table order:

    TAVRO_ENTRY_POINT(TAVRO_Serial_Abrir_Porta, "X")

one a line with the entry point's frame, so that a test can call each one typed by the public
header's declaration (decltype of the name).

Usage: entry_point_list.py TABLE API_DIR OUT
"""

from __future__ import annotations

import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import gen_exports  # noqa: E402


def main(argv: list[str]) -> int:
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    table, api_dir, out = Path(argv[0]), Path(argv[1]), Path(argv[2])
    try:
        entries = gen_exports.load_table(table)
    except (gen_exports.TableError, OSError) as error:
        print(f"entry_point_list: {error}", file=sys.stderr)
        return 1
    built = gen_exports.find_built(api_dir)
    lines = [f'TAVRO_ENTRY_POINT({e.canonical}, "{e.frame}")\n'
             for e in entries if e.canonical in built]
    out.parent.mkdir(parents=True, exist_ok=True)
    gen_exports.write_if_changed(out, "".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
