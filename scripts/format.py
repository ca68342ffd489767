#!/usr/bin/env python3
"""Formats every C and C++ source of the tree with the repository's .clang-format.

  scripts/format.py           rewrite the files that are not formatted
  scripts/format.py --check   list them and fail instead

Generated sources live in the build folders and are never visited.
"""
import argparse
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")


def sources():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, check=True, capture_output=True, text=True).stdout.split("\n")
    return [p for p in listed if p.endswith(SUFFIXES) and (ROOT / p).is_file()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true", help="fail on a file that is not formatted")
    args = parser.parse_args()
    tool = shutil.which("clang-format")
    if tool is None:
        sys.exit("format: clang-format is not installed (scripts/setup.sh installs it)")
    files = sources()
    if args.check:
        result = subprocess.run([tool, "--dry-run", "-Werror", *files], cwd=ROOT, capture_output=True, text=True)
        if result.returncode != 0:
            bad = sorted({line.split(":", 1)[0] for line in result.stderr.splitlines() if ": error:" in line})
            print("format: not formatted (run `make format`):", *bad, sep="\n  ", file=sys.stderr)
            sys.exit(1)
    else:
        subprocess.run([tool, "-i", *files], cwd=ROOT, check=True)


if __name__ == "__main__":
    main()
