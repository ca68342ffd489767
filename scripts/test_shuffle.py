#!/usr/bin/env python3
"""Runs every test program of a build shuffled and repeated, once per seed.

A test that passes alone but fails after another one, or on its second run,
leans on state that an earlier test left behind; this finds it. Usage:

    scripts/test_shuffle.py BUILD_DIR [--seeds 1-20] [--jobs N] [--repeat 2]

Each failing run is reported with its program and seed, and the command that
repeats it.
"""
import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def programs(build):
    """The test programs CTest knows of, found as the executables under tests/."""
    found = []
    for path in sorted((build / "tests").rglob("test_*")):
        if path.is_file() and os.access(path, os.X_OK) and path.suffix == "":
            found.append(path)
    return found


def seeds(text):
    out = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        out.extend(range(int(first), int(last or first) + 1))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--seeds", default="1-20", help="seeds to run, e.g. 1-20 or 3,7")
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()

    build = args.build.resolve()
    found = programs(build)
    if not found:
        sys.exit(f"no test program under {build / 'tests'}: build first")
    env = dict(os.environ)
    env.setdefault("ZARQUINE_TEST_TMP", str(build / "test-tmp"))
    env.setdefault("LSAN_OPTIONS", f"suppressions={ROOT / 'tests' / 'lsan.supp'}")
    runs = [(program, seed) for seed in seeds(args.seeds) for program in found]

    def run(job):
        program, seed = job
        command = [str(program), "--gtest_brief=1", "--gtest_shuffle", f"--gtest_repeat={args.repeat}",
                   f"--gtest_random_seed={seed}"]
        try:
            result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    text=True, errors="replace")
        except OSError as error:  # the program vanished, e.g. rebuilt meanwhile
            result = subprocess.CompletedProcess(command, -1, stdout=str(error))
        return job, command, result

    failed = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for (program, seed), command, result in pool.map(run, runs):
            if result.returncode == 0:
                continue
            failed += 1
            print(f"FAILED: {program.name} seed {seed} (exit {result.returncode})")
            print("  " + " ".join(command))
            lines = [l for l in result.stdout.splitlines() if "FAILED" in l or "Failure" in l or "ERROR" in l]
            for line in (lines or result.stdout.splitlines()[-20:])[:40]:
                print("    " + line)
    print(f"{len(runs) - failed} of {len(runs)} shuffled runs passed "
          f"({len(found)} programs, seeds {args.seeds}, repeat {args.repeat})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
