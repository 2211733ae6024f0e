#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer may not reach (tools/layers.txt)."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
allowed = {}
for line in (root / "tools" / "layers.txt").read_text().splitlines():
    line = line.split("#", 1)[0].strip()
    if not line:
        continue
    layer, _, deps = line.partition(":")
    allowed[layer.strip()] = set(deps.split()) | {layer.strip()}

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
problems = []
sources = [p for p in (root / "src").rglob("*") if p.suffix in (".h", ".cpp")]
for dump in ("DUMP_III", "DUMP_IV"):
    sources += [p for p in (root / dump).rglob("*") if p.suffix in (".h", ".cpp")]
for path in sorted(sources):
    rel = path.relative_to(root)
    layer = rel.parts[1] if rel.parts[0] == "src" else rel.parts[0]
    if layer not in allowed:
        problems.append(f"{rel}: folder '{layer}' has no line in tools/layers.txt")
        continue
    for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(text)
        if not m or "/" not in m.group(1):
            continue
        target = m.group(1).split("/", 1)[0]
        if target not in allowed:
            # Generated or system headers reached by a path of their own (none today).
            problems.append(f"{rel}:{number}: includes '{m.group(1)}' of unknown folder '{target}'")
        elif target not in allowed[layer]:
            problems.append(f"{rel}:{number}: layer '{layer}' may not include '{m.group(1)}'")

for p in problems:
    print(p)
if problems:
    sys.exit(1)
print(f"{len(sources)} files keep to their layers")
