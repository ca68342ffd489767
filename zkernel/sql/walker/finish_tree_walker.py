#!/usr/bin/env python3
"""Rewrites the generated tree walker in place after the tool has made it.

The tool gives every rule, and every token node a rule matches, a copy of the
walker's position (`..._AST_in`) that its output never reads again; each copy
adds to a node's count and takes it off when the rule returns. Those
declarations are dropped. The rewrite is checked: the source must hold such
copies, and each dropped name must appear nowhere else in it.

A step from a node the walker has just matched (or from the root of a tree
it matched and walked, which it keeps as `__tN`) to its first child or its
next sibling goes through a virtual call that copies a handle, and an
assignment out of line. Such steps become the walker's own steps, which read
the link in place: a matched node is a node of the parser's, never the null
tree. Steps from any other position stay as the tool wrote them. Each root
kept must be the position a match is made at right after it (its label, if
any, taken between).

After a rule call the caller takes the position the rule left
(`_t = _retTree;`), and nothing reads it there again before the next rule
sets it: the handle is moved, not copied (`MoveHandle`). Every rule must end
by setting it, so that no read finds it moved away.

Usage: finish_tree_walker.py <ZSQL_TreeParser.cpp>
"""
import re
import sys

UNREAD_COPY = re.compile(r"^[ \t]*ANTLR_USE_NAMESPACE\(antlr\)RefAST (\w+_AST_in) = [^;\n]*;\n", re.MULTILINE)
MATCHED_STEP = re.compile(
    r"^(?P<indent>[ \t]*)(?P<match>match\(_t,\w+\);)\n[ \t]*_t = _t->get(?P<link>FirstChild|NextSibling)\(\);\n",
    re.MULTILINE,
)
ROOT_STEP = re.compile(r"^(?P<indent>[ \t]*)_t = (?P<root>__t\d+);\n[ \t]*_t = _t->getNextSibling\(\);\n", re.MULTILINE)
# A root kept, then (for a labelled root) the label taken, then the match.
KEPT_ROOT = re.compile(
    r"ANTLR_USE_NAMESPACE\(antlr\)RefAST (__t\d+) = _t;\n"
    r"(?:[ \t]*\w+ = \(_t == ANTLR_USE_NAMESPACE\(antlr\)RefAST\(ASTNULL\)\) \? ANTLR_USE_NAMESPACE\(antlr\)nullAST : _t;\n)?"
    r"[ \t]*match\(_t,\w+\);\n"
)


def fold_steps(text: str) -> str:
    def matched(found: re.Match) -> str:
        step = "StepDown" if found.group("link") == "FirstChild" else "StepRight"
        return f"{found.group('indent')}{found.group('match')}\n{found.group('indent')}{step}(_t);\n"

    rewritten, steps = MATCHED_STEP.subn(matched, text)
    kept = set(KEPT_ROOT.findall(rewritten))
    roots = ROOT_STEP.findall(rewritten)
    unkept = [root for _, root in roots if root not in kept]
    if steps == 0 or not roots or unkept:
        raise ValueError(", ".join(unkept[:3]) if unkept else "none")
    return ROOT_STEP.sub(r"\g<indent>StepPast(_t, \g<root>);\n", rewritten)


RETURNED_READ = "_t = _retTree;"
RETURNED_SET = "_retTree = _t;"
RULE = re.compile(r"^\S[^\n]* ZSQL_TreeParser::\w+\(ANTLR_USE_NAMESPACE\(antlr\)RefAST _t\b", re.MULTILINE)


def move_returned_positions(text: str) -> str:
    reads = text.count(RETURNED_READ)
    rules = len(RULE.findall(text))
    if reads == 0 or rules == 0 or text.count(RETURNED_SET) != rules:
        raise ValueError("returned positions")
    return text.replace(RETURNED_READ, "tqr::zsql::MoveHandle(_t, _retTree);")


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, encoding="utf-8") as source:
        text = source.read()
    names = UNREAD_COPY.findall(text)
    rewritten = UNREAD_COPY.sub("", text)
    # A name is read where it stands as a whole word; one pass over the
    # source finds every word, where a search per name took seconds.
    words = set(re.findall(r"\w+", rewritten))
    read = [name for name in names if name in words]
    if not names or read:
        what = ", ".join(read[:3]) if read else "none"
        print(f"{path}: the generated position copies are not in the form expected ({what})", file=sys.stderr)
        return 1
    try:
        rewritten = fold_steps(rewritten)
    except ValueError as error:
        print(f"{path}: the generated steps from matched nodes are not in the form expected ({error})", file=sys.stderr)
        return 1
    try:
        rewritten = move_returned_positions(rewritten)
    except ValueError as error:
        print(f"{path}: the generated {error} are not in the form expected", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as target:
        target.write(rewritten)
    return 0


if __name__ == "__main__":
    sys.exit(main())
