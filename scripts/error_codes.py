#!/usr/bin/env python3
"""Writes the list of named error codes from the kernel's error catalogue.

  scripts/error_codes.py           rewrite zshared/foundation/errors/error_code_list.h
  scripts/error_codes.py --check   fail when that file is not what the catalogue gives

The catalogue (zkernel/base/errors/error_table_kernel.cpp, then error_table_sql.cpp)
is the one source of the codes and their names: add or change a row there, then
run this script. The list holds one TQR_ERROR_CODE(name, code) line per row, in
catalogue order; zshared/foundation/errors/error_codes.h makes the enumeration
tqr::ErrorCode of it, and the kernel's error tests check that both agree.
"""
import argparse
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLES = ["zkernel/base/errors/error_table_kernel.cpp", "zkernel/base/errors/error_table_sql.cpp"]
OUTPUT = "zshared/foundation/errors/error_code_list.h"
ROW = re.compile(r'\{\s*0x([0-9A-Fa-f]{5})\s*,\s*"(ERR_[A-Z0-9_]+)"')

HEAD = """\
// Every code of the kernel's error catalogue with its catalogue
// name: one TQR_ERROR_CODE(name, code) line per row, the kernel table first,
// then the SQL table, each in code order. Made by scripts/error_codes.py from
// zkernel/base/errors/error_table_kernel.cpp and error_table_sql.cpp: change the
// catalogue and run the script, never this file. No include guard: an includer
// defines TQR_ERROR_CODE, includes the list and undefines it.
"""


def rows():
    found = []
    for table in TABLES:
        text = (ROOT / table).read_text(encoding="utf-8")
        found += [(name, code.upper()) for code, name in ROW.findall(text)]
    names = [name for name, _ in found]
    codes = [code for _, code in found]
    if len(set(names)) != len(names) or len(set(codes)) != len(codes):
        sys.exit("error_codes: a name or a code appears twice in the catalogue")
    return found


def render():
    lines = [HEAD]
    lines += [f"TQR_ERROR_CODE({name}, 0x{code})" for name, code in rows()]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true", help="fail when the list is out of date")
    args = parser.parse_args()
    target = ROOT / OUTPUT
    text = render()
    if args.check:
        if not target.is_file() or target.read_text(encoding="utf-8") != text:
            sys.exit(f"error_codes: {OUTPUT} is out of date (run scripts/error_codes.py)")
        return
    target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
