#!/usr/bin/env python3
"""Rewrites the generated tree walker in place after the tool has made it.

The tool gives every rule, and every token node a rule matches, a copy of the
walker's position (`..._AST_in`) that its output never reads again; each copy
adds to a node's count and takes it off when the rule returns. Those
declarations are dropped. The rewrite is checked: the source must hold such
copies, and each dropped name must appear nowhere else in it.

Usage: finish_tree_walker.py <ZSQL_TreeParser.cpp>
"""
import re
import sys

UNREAD_COPY = re.compile(r"^[ \t]*ANTLR_USE_NAMESPACE\(antlr\)RefAST (\w+_AST_in) = [^;\n]*;\n", re.MULTILINE)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, encoding="utf-8") as source:
        text = source.read()
    names = UNREAD_COPY.findall(text)
    rewritten = UNREAD_COPY.sub("", text)
    read = [name for name in names if re.search(r"\b" + name + r"\b", rewritten)]
    if not names or read:
        what = ", ".join(read[:3]) if read else "none"
        print(f"{path}: the generated position copies are not in the form expected ({what})", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as target:
        target.write(rewritten)
    return 0


if __name__ == "__main__":
    sys.exit(main())
