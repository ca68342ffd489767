#!/usr/bin/env python3
"""Writes the calls between the libraries' hot functions by which the
optimised build lays their code out (cmake/LibraryOptimization.cmake), from
callgrind profiles of the SQL benchmark.

A short statement runs through several hundred small functions scattered over
the kernel's code. Given how often each function calls each other one, lld
places a caller and the callees it calls most side by side, the hottest runs
first: the code of a statement shares cache lines and pages, and the
processor fetches it far fewer times. Each line is a caller, a callee and the
number of calls, summed over the profiles given; a profile named with @PERCENT
gives only the calls of the costliest functions that make up that share of
its cost (a profile of a whole run also passes once through opening and
loading). A name the code no longer has is passed over by the linker: a stale
list costs speed, never a build.

  valgrind --tool=callgrind --demangle=no --collect-atstart=no \\
      --toggle-collect='*ZarquineSide*Query*' --callgrind-out-file=text.out \\
      build-rel/bench/sql/bench_sql --rows=10000 --only=Zarquine --steps=text-point
  valgrind --tool=callgrind --demangle=no --callgrind-out-file=oltp.out \\
      build-rel/bench/sql/bench_sql --rows=10000 --only=Zarquine \\
      --steps=point,range,text-range,update,delete,commit
  scripts/hot_calls.py cmake/hot_calls.txt text.out oltp.out@99.9
"""
import argparse
import re
import shutil
import subprocess
import sys
from pathlib import Path

# callgrind_annotate's line of a calling tree: cost, '*' for a caller or '>'
# for one of its callees, file:function, the callee's call count, and the
# [object], which a callee in its caller's object may go without.
LINE = re.compile(r"^\s*[\d,]+\s+\([^)]*\)\s+([*>])\s+\S*?:(\S+)(?:\s+\(([\d,]+)x\))?(?:\s+\[(\S+)\])?\s*$")
LIBRARIES = ("libzkernel.so", "libzshared.so")


def symbol(name):
    name = re.sub(r"'\d+$", "", name)  # a recursion level, not a symbol
    return name if name.startswith("_Z") or name.isidentifier() else None


def add_calls(profile, annotate, calls):
    path, _, share = profile.partition("@")
    report = subprocess.run(
        [annotate, f"--threshold={share or 100}", "--show=Ir", "--inclusive=yes", "--tree=calling", path],
        check=True, capture_output=True, text=True).stdout
    caller = None
    for line in report.splitlines():
        match = LINE.match(line)
        if not match:
            if not line.strip():
                caller = None
            continue
        kind, name, count, library = match.groups()
        name = symbol(name) if library is None or library.endswith(LIBRARIES) else None
        if kind == "*":
            caller = name
        elif caller and name and count and name != caller:
            calls[(caller, name)] = calls.get((caller, name), 0) + int(count.replace(",", ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output", type=Path)
    parser.add_argument("profiles", nargs="+", help="callgrind profiles made with --demangle=no, each [@PERCENT]")
    args = parser.parse_args()
    annotate = shutil.which("callgrind_annotate")
    if annotate is None:
        sys.exit("hot_calls: callgrind_annotate (valgrind) is not installed")
    calls = {}
    for profile in args.profiles:
        add_calls(profile, annotate, calls)
    if not calls:
        sys.exit("hot_calls: the profiles name no call between the libraries' functions (made with --demangle=no?)")
    ranked = sorted(calls.items(), key=lambda item: (-item[1], item[0]))
    args.output.write_text("".join(f"{caller} {callee} {count}\n" for (caller, callee), count in ranked))
    print(f"hot_calls: {len(ranked)} calls", file=sys.stderr)


if __name__ == "__main__":
    main()
