#!/usr/bin/env python3
"""Runs every test program of a build shuffled and repeated, once per seed.

A test that passes alone but fails after another one, or on its second run,
leans on state that an earlier test left behind; this finds it. Usage:

    scripts/test_shuffle.py BUILD_DIR [--seeds 1-20] [--jobs N] [--repeat 2]

Each failing run is reported with its program and seed, and the command that
repeats it.
"""
import argparse
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def programs(build):
    """The test programs CTest runs, each with its own settings, as (name, path, environment).

    A program registered twice with different settings (test_quon and
    test_quon:unpooled) is run in both; the shard variables are dropped, so
    that each run holds every case of its program.
    """
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    found = {}
    for test in json.loads(listing).get("tests", []):
        command = test.get("command") or []
        if not command or not Path(command[0]).is_file():
            continue  # a placeholder for a program not built yet
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        settings = tuple(item for item in properties.get("ENVIRONMENT", [])
                         if not item.startswith("GTEST_"))
        name = (properties.get("LABELS") or [test["name"].split("/")[0]])[0]
        if name == "sql" or test["name"] == "sql-corpus":
            continue  # SQL test files, each on a fresh database: no cases to shuffle
        found.setdefault(name, (name, Path(command[0]), dict(item.split("=", 1) for item in settings)))
    return sorted(found.values())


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
        sys.exit(f"CTest lists no built test program in {build}: build first")
    base = dict(os.environ)
    base.setdefault("ZARQUINE_TEST_TMP", str(build / "test-tmp"))
    base.setdefault("LSAN_OPTIONS", f"suppressions={ROOT / 'tests' / 'lsan.supp'}")
    runs = [(entry, seed) for seed in seeds(args.seeds) for entry in found]

    def run(job):
        (_, program, settings), seed = job
        env = dict(base, **settings)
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
        for ((name, _, settings), seed), command, result in pool.map(run, runs):
            if result.returncode == 0:
                continue
            failed += 1
            print(f"FAILED: {name} seed {seed} (exit {result.returncode})")
            print("  " + " ".join([f"{k}={v}" for k, v in settings.items()] + command))
            lines = [l for l in result.stdout.splitlines() if "FAILED" in l or "Failure" in l or "ERROR" in l]
            for line in (lines or result.stdout.splitlines()[-20:])[:40]:
                print("    " + line)
    print(f"{len(runs) - failed} of {len(runs)} shuffled runs passed "
          f"({len(found)} programs, seeds {args.seeds}, repeat {args.repeat})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
