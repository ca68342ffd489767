"""The work of containers_bench.cpp in CPython: a million integer items
appended to a list, inserted into and looked up in a dict, tested in a set.
Prints one line per benchmark: its name and the nanoseconds per item of the
fastest of five rounds."""
import time

N = 1_000_000
keys = list(range(N))

def best(run, setup=lambda: None, rounds=5):
    fastest = None
    for _ in range(rounds):
        state = setup()
        start = time.perf_counter()
        run(state)
        elapsed = time.perf_counter() - start
        fastest = elapsed if fastest is None else min(fastest, elapsed)
    return fastest / N * 1e9

def append_new(_):
    items = []
    for i in range(N):
        items.append(i)

def append_existing(_):
    items = []
    for k in keys:
        items.append(k)

def map_insert(_):
    table = {}
    for k in keys:
        table[k] = k

def map_lookup(table):
    for k in keys:
        table[k]

def set_membership(items):
    for k in keys:
        k in items

print("ListAppendNewIntegers", best(append_new))
print("ListAppendExistingItems", best(append_existing))
print("MapInsert", best(map_insert))
print("MapLookup", best(map_lookup, lambda: {k: k for k in keys}))
print("SetMembership", best(set_membership, lambda: set(keys)))
