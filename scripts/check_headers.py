#!/usr/bin/env python3
"""Every header compiles on its own: a unit that includes nothing but the
header is parsed (-fsyntax-only) with the flags a library source of its layer
gets, without the precompiled header that hides a missing include in a build.

Usage: check_headers.py BUILD_DIR [--jobs N] [PATH_PREFIX ...]
BUILD_DIR is a configured build folder (its compile_commands.json gives the
flags); the prefixes narrow the headers checked (default: every header of
zshared, zkernel, tests/support, bench and fuzz). Exit status 1 names every
header that does not compile alone, with the compiler's first error.
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PREFIXES = ["zshared", "zkernel", "tests/support", "bench", "fuzz"]


def library_flags(build_dir):
    """The compile flags of one zkernel source (zkernel sees every include folder
    zshared does), less the output, the dependency file and the precompiled header."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        commands = json.load(f)
    for entry in commands:
        if "/zkernel/CMakeFiles/zkernel.dir/" in entry.get("output", entry["command"]):
            args = shlex.split(entry["command"])
            break
    else:
        sys.exit("check_headers: no zkernel source in compile_commands.json; configure the build first")
    # The compiler, after any launcher (cmake -E env ... ccache c++).
    start = next(i for i, a in enumerate(args) if a.endswith(("c++", "g++", "clang++")) and "ccache" not in a)
    args = args[start:]
    flags, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-include"):
            skip = True
            continue
        if a in ("-MD", "-Winvalid-pch") or a.startswith("-fsanitize") or a.endswith((".cpp", ".cxx")):
            continue
        flags.append(a)
    return args[0], flags


def headers(prefixes):
    found = []
    for prefix in prefixes:
        for folder, _, names in os.walk(os.path.join(ROOT, prefix)):
            found += [os.path.relpath(os.path.join(folder, n), ROOT) for n in names if n.endswith((".h", ".hpp"))]
    # A file without an include guard is a list an includer expands (an X-macro
    # table), not a header of its own.
    return sorted(h for h in found if "#pragma once" in open(os.path.join(ROOT, h), errors="replace").read())


def check(compiler, flags, header, scratch):
    unit = os.path.join(scratch, header.replace("/", "__") + ".cpp")
    with open(unit, "w") as f:
        f.write(f'#include "{header}"\n')
    extra = ["-I" + os.path.join(ROOT, "tests")] if header.startswith(("tests/", "bench/", "fuzz/")) else []
    result = subprocess.run([compiler, *flags, *extra, "-fsyntax-only", unit], capture_output=True, text=True)
    if result.returncode == 0:
        return None
    first = next((line for line in result.stderr.splitlines() if "error" in line), result.stderr.strip()[:300])
    return f"{header}: {first}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("prefixes", nargs="*", default=DEFAULT_PREFIXES)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    options = parser.parse_intermixed_args()
    compiler, flags = library_flags(options.build_dir)
    todo = headers(options.prefixes)
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        failures = [r for r in pool.map(lambda h: check(compiler, flags, h, scratch), todo) if r]
    for failure in failures:
        print(failure)
    print(f"check_headers: {len(todo) - len(failures)} of {len(todo)} headers compile alone")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
