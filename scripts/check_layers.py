#!/usr/bin/env python3
"""Fails when an include runs from a lower layer up to a higher one.

Layers, lowest first; a file may include its own layer and any lower one.
The values and the object system share a rank: neither includes the other.
"""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LAYERS = [  # (folder prefix, rank)
    ("zshared/foundation/", 0),
    ("zshared/values/", 1),
    ("zshared/quon/", 1),
    ("zkernel/", 2),
    ("zserver/", 3),
    ("tools/", 4),
    ("plugins/", 5),
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    for prefix, rank in LAYERS:
        if path.startswith(prefix):
            return prefix, rank
    return None


def main():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, check=True, capture_output=True, text=True).stdout.split("\n")
    faults = []
    for path in listed:
        own = layer_of(path)
        if own is None or not path.endswith((".h", ".hpp", ".c", ".cpp", ".g")):
            continue
        text = (ROOT / path).read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = layer_of(match.group(1))
            if target is None:
                continue
            if target[1] > own[1] or (target[1] == own[1] and target[0] != own[0]):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{path}:{line}: {own[0]} may not include {match.group(1)}")
    if faults:
        print("layers: includes that run back up:", *faults, sep="\n  ", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
