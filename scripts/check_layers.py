#!/usr/bin/env python3
"""Fails when an include runs from a lower layer up to a higher one.

Layers, lowest first; a file may include its own layer and any lower one.
The values and the object system share a rank: neither includes the other.
Inside the kernel the same holds for its wings (the README's layout table):
a kernel file includes its own wing and the wings below it, apart from the
includes that ALLOWED_UPWARD names with their reasons. An entry that no
include uses any more is a fault too, so that the list only shrinks.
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
# The kernel's wings, lowest first.
WINGS = ["base", "text", "storage", "faces", "access", "catalog", "sql", "maintenance", "startup"]
# Includes that still run from a lower wing up to a higher one, grouped by the
# pair of path prefixes they run between (the including file's, the included
# file's), each with the reason it stays.
ALLOWED_UPWARD = [
    ("zkernel/text/calendar/calendar_facilities.h", "zkernel/faces/schema/i_field_ex.h",
     "an event's next run time is read from the fields of its record"),
    ("zkernel/faces/schema/trigger_kinds.cpp", "zkernel/catalog/database/i_database_ex.h",
     "the trigger face's default put_OwnerDatabase takes the whole database face"),
    ("zkernel/catalog/constraints/", "zkernel/sql/",
     "a check constraint compiles its condition and evaluates it for each record"),
    ("zkernel/catalog/database/database_imp_schema_objects.cpp", "zkernel/sql/functions/builtin_functions.h",
     "a database registers its user functions with the built-ins' creator"),
    ("zkernel/catalog/database/database_dump.cpp", "zkernel/maintenance/dump/",
     "without an installed XML table engine a database writes and reads the kernel's own XML form"),
    ("zkernel/catalog/fields/", "zkernel/sql/",
     "a calculated field's method is compiled SQL, a rename rewrites the formula texts that name it, "
     "and the column scans test values through the field predicates and searching formulas"),
    ("zkernel/catalog/links/link_on_predicate.cpp", "zkernel/sql/",
     "a link on a predicate compiles its condition against the two tables"),
    ("zkernel/catalog/tables/", "zkernel/sql/expressions/",
     "expression columns, tables on values and calculated fields evaluate compiled formulas"),
    ("zkernel/catalog/tables/table_exchange.cpp", "zkernel/maintenance/exchange/",
     "a table's export and import run through the registered exporters and importers"),
    ("zkernel/catalog/value_links/value_condition.cpp", "zkernel/sql/",
     "a link on values finds its records through a tree of comparison predicates"),
    ("zkernel/maintenance/exchange/exchange.cpp", "zkernel/startup/kernel_globals.h",
     "the exporter and importer registries exist from the library's load, before any start"),
    ("zkernel/sql/", "zkernel/startup/kernel_globals.h",
     "the tables of operand kinds exist from the library's load, before any start"),
    ("zkernel/sql/sessions/cursor.cpp", "zkernel/maintenance/exchange/",
     "a cursor's export and import run through the registered exporters and importers, as a table's do"),
    ("zkernel/sql/functions/numeric/enode_func_round.cpp", "zkernel/startup/kernel_start.h",
     "rounding reads the table of powers of ten while the start has filled it"),
]
SOURCES = (".h", ".hpp", ".c", ".cpp", ".g")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    for prefix, rank in LAYERS:
        if path.startswith(prefix):
            return prefix, rank
    return None


def wing_of(path):
    """The rank of a kernel path's wing, or None for a path outside every wing."""
    parts = path.split("/")
    if len(parts) < 3 or parts[1] not in WINGS:
        return None
    return WINGS.index(parts[1])


def allowance(source, target, allowed):
    for entry in allowed:
        if source.startswith(entry[0]) and target.startswith(entry[1]):
            return entry
    return None


def layer_faults(files, read, allowed=None):
    """The faults of the files (repository paths) whose text read(path) gives."""
    allowed = ALLOWED_UPWARD if allowed is None else allowed
    faults, used = [], set()
    for path in files:
        own = layer_of(path)
        if own is None or not path.endswith(SOURCES):
            continue
        if own[0] == "zkernel/" and wing_of(path) is None:
            faults.append(f"{path}: not in a wing of the kernel ({', '.join(WINGS)})")
            continue
        text = read(path)
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            target = layer_of(included)
            if target is None:
                continue
            line = text.count("\n", 0, match.start()) + 1
            if target[1] > own[1] or (target[1] == own[1] and target[0] != own[0]):
                faults.append(f"{path}:{line}: {own[0]} may not include {included}")
            elif own[0] == target[0] == "zkernel/":
                source_wing, target_wing = wing_of(path), wing_of(included)
                if target_wing is None or target_wing <= source_wing:
                    continue
                entry = allowance(path, included, allowed)
                if entry is None:
                    faults.append(f"{path}:{line}: the {WINGS[source_wing]} wing may not include {included}"
                                  f" of the {WINGS[target_wing]} wing")
                else:
                    used.add(entry[:2])
    for entry in allowed:
        if entry[:2] not in used:
            faults.append(f"allowed upward include {entry[0]} -> {entry[1]} is no longer used: remove it")
    return faults


def main():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, check=True, capture_output=True, text=True).stdout.split("\n")
    listed = [path for path in listed if (ROOT / path).is_file()]
    faults = layer_faults(listed, lambda path: (ROOT / path).read_text(encoding="utf-8", errors="replace"))
    if faults:
        print("layers: includes that run back up:", *faults, sep="\n  ", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
