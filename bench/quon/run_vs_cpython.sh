#!/usr/bin/env bash
# Runs the object benchmarks of bench_quon and the same work in CPython in one
# go, and prints both times and their ratio per benchmark (below 1: quon is
# faster). Each side reports the median of its repetitions, a repetition being
# the mean of three runs, in CPU time of the running thread: on a shared
# machine that counts the work rather than the waits for a core. Build first
# with `make build`.
#
#   bench/quon/run_vs_cpython.sh [repetitions]     (default 5)
#
# BENCH_QUON names another bench_quon program; PYTHON another interpreter.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
program=${BENCH_QUON:-$root/build/bench/quon/bench_quon}
python=${PYTHON:-python3}
repetitions=${1:-5}
filter='^BM_(Floats|LargeIntegers|SmallIntegers|Utf8Strings|Utf16Strings|EmptyLists|ListAppend|MapInsert|MapLookup|SetMembership)/'

if [[ ! -x $program ]]; then
  echo "run_vs_cpython: $program is missing (make build)" >&2
  exit 1
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$program" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$report"

"$python" - "$report" "$repetitions" <<'EOF'
import gc
import json
import statistics
import sys
import time

N = 1_000_000
RUNS = 3  # per repetition, as the Google Benchmark programs do


def floats():
    held = [0.5 + i for i in range(N)]
    copies = held.copy()
    del copies, held


def large_integers():
    held = [1000 + i for i in range(N)]
    copies = held.copy()
    del copies, held


def small_integers():
    held = [i & 0x7F for i in range(N)]
    copies = held.copy()
    del copies, held


def utf8_strings():
    held = ["key%07d" % i for i in range(N)]
    copies = held.copy()
    del copies, held


def utf16_strings():
    # CPython has one string kind: four characters, made anew each time.
    held = ["key%d" % (i % 10) for i in range(N)]
    copies = held.copy()
    del copies, held


def empty_lists():
    held = [[] for _ in range(N)]
    copies = held.copy()
    del copies, held


ITEMS = list(range(1000, 1000 + N))
KEYS = ["key%07d" % i for i in range(N)]


def list_append():
    made = []
    append = made.append
    for item in ITEMS:
        append(item)
    del made


def map_of(keys):
    made = {}
    for k in keys:
        made[k] = k
    return made


def map_insert():
    made = map_of(KEYS)
    del made


FULL = map_of(KEYS)


def map_lookup():
    found = 0
    for k in KEYS:
        found += FULL.get(k) is not None
    assert found == N


FULL_SET = set(KEYS)


def set_membership():
    found = 0
    for k in KEYS:
        found += k in FULL_SET
    assert found == N


WORK = {
    "BM_Floats": floats,
    "BM_LargeIntegers": large_integers,
    "BM_SmallIntegers": small_integers,
    "BM_Utf8Strings": utf8_strings,
    "BM_Utf16Strings": utf16_strings,
    "BM_EmptyLists": empty_lists,
    "BM_ListAppend": list_append,
    "BM_MapInsert": map_insert,
    "BM_MapLookup": map_lookup,
    "BM_SetMembership": set_membership,
}


def median_ms(work, repetitions):
    means = []
    for _ in range(repetitions):
        gc.disable()  # as timeit does
        start = time.thread_time()
        for _ in range(RUNS):
            work()
        means.append((time.thread_time() - start) / RUNS * 1000)
        gc.enable()
    return statistics.median(means)


report_path, repetitions = sys.argv[1], int(sys.argv[2])
with open(report_path) as f:
    report = json.load(f)
quon = {}
for b in report["benchmarks"]:
    if b.get("aggregate_name") == "median":
        quon[b["run_name"].split("/")[0]] = (b["cpu_time"], b.get("bytes_per_object"))

print(f"{'benchmark':<18}{'quon ms':>10}{'CPython ms':>12}{'ratio':>8}{'bytes/object':>14}")
for name, work in WORK.items():
    if name not in quon:
        continue
    ours, per_object = quon[name]
    theirs = median_ms(work, repetitions)
    per_object = "" if per_object is None else f"{per_object:.0f}"
    print(f"{name:<18}{ours:>10.1f}{theirs:>12.1f}{ours / theirs:>8.2f}{per_object:>14}")
EOF
