#!/usr/bin/env bash
# Runs the container benchmarks of the object system and the same work in
# CPython in one run, and prints nanoseconds per item and their ratio
# (object system / CPython; below 1 is faster). Build first with `make build`;
# BUILD_DIR and PYTHON choose another build folder or interpreter.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
python=${PYTHON:-python3}
bench=$build/bench/quon/bench_quon_containers
if [ ! -x "$bench" ]; then
  echo "run_vs_cpython.sh: $bench is missing; run make build first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  > "$work/quon.json"
"$python" "$here/containers_cpython.py" > "$work/cpython.txt"
"$python" - "$work/quon.json" "$work/cpython.txt" <<'REPORT'
import json
import sys

quon = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        quon[b["run_name"].removeprefix("BM_")] = b["ns_per_item"]
cpython = {}
for line in open(sys.argv[2]):
    name, value = line.split()
    cpython[name] = float(value)
print(f"{'benchmark':28} {'quon ns':>10} {'CPython ns':>11} {'ratio':>7}")
for name, ns in quon.items():
    if name in cpython:
        print(f"{name:28} {ns:10.1f} {cpython[name]:11.1f} {ns / cpython[name]:7.2f}")
REPORT
