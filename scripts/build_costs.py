#!/usr/bin/env python3
"""What a build folder's targets cost to build and their tests to run.

Usage: build_costs.py BUILD_DIR [--top N]

Build: the seconds of every step of the folder's last full build (.ninja_log),
summed per target (library, test program, benchmark), heaviest first, with the
slowest single steps. Tests: CTest's mean seconds per entry
(Testing/Temporary/CTestCostData.txt, written by every ctest run), summed per
program. Step times are wall seconds of each step; on a loaded machine
compare them with each other, not with another machine's.
"""

import argparse
import collections
import os
import re
import sys


def build_steps(build_dir):
    """(seconds, output) of every step of the log's last build; a step rebuilt
    later counts once, with its latest time."""
    path = os.path.join(build_dir, ".ninja_log")
    if not os.path.exists(path):
        sys.exit(f"build_costs: no {path}: build the folder first")
    latest = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            start, end, _, output, _ = line.rstrip("\n").split("\t")
            latest[output] = (int(end) - int(start)) / 1000.0
    return [(seconds, output) for output, seconds in latest.items()]


def target_of(output):
    """The target a step belongs to: <folder>/CMakeFiles/<target>.dir/... names
    it; a linked file is its own target."""
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if match:
        return match.group(1)
    return os.path.basename(output)


def test_costs(build_dir):
    path = os.path.join(build_dir, "Testing", "Temporary", "CTestCostData.txt")
    per_program = collections.Counter()
    if not os.path.exists(path):
        return per_program
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 3 or parts[0] == "---":
                continue
            name, _, cost = parts
            # A shard is <program>[:<run>]/shard-i-of-n; an SQL file test is sql/<path>.
            program = "sql" if name.startswith("sql/") else name.split("/")[0]
            per_program[program] += float(cost)
    return per_program


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--top", type=int, default=15)
    options = parser.parse_args()

    steps = build_steps(options.build_dir)
    per_target = collections.Counter()
    for seconds, output in steps:
        per_target[target_of(output)] += seconds
    print(f"build: {sum(s for s, _ in steps):.0f} s in {len(steps)} steps")
    for target, seconds in per_target.most_common(options.top):
        print(f"  {seconds:8.1f} s  {target}")
    print("slowest steps:")
    for seconds, output in sorted(steps, reverse=True)[: options.top]:
        print(f"  {seconds:8.1f} s  {output}")

    tests = test_costs(options.build_dir)
    if tests:
        print(f"tests: {sum(tests.values()):.0f} s (sum of the entries' mean times)")
        for program, seconds in tests.most_common(options.top):
            print(f"  {seconds:8.1f} s  {program}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
