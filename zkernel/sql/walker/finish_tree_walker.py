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
any, taken between). A root kept for that step alone is kept as a pointer,
not a counted handle: the tree being walked holds it, and its count went up
and down again for every tree the walker entered. Each root must be named
nowhere but where it is kept and stepped past.

After a rule call the caller takes the position the rule left
(`_t = _retTree;`), and nothing reads it there again before the next rule
sets it: the handle is moved, not copied (`MoveHandle`). Every rule must end
by setting it, so that no read finds it moved away. For the same reason the
caller's position goes into the rule it calls (`TakeHandle`) instead of a
copy of it: the rule takes it by value, and the caller reads its own again
only once the rule has set it. A call whose other arguments name the
position keeps its copy.

Before each choice the tool puts the null tree in place of an empty position,
testing the position against the runtime's empty handle, a global read
through its own handle at every choice (hundreds of times a statement): the
position itself is tested instead, which says the same. A label's handle that
the tool starts from a copy of that empty handle starts empty.

Usage: finish_tree_walker.py <ZSQL_TreeParser.cpp>
"""
import re
import sys
from collections import Counter

UNREAD_COPY = re.compile(r"^[ \t]*ANTLR_USE_NAMESPACE\(antlr\)RefAST (\w+_AST_in) = [^;\n]*;\n", re.MULTILINE)
MATCHED_STEP = re.compile(
    r"^(?P<indent>[ \t]*)(?P<match>match\(_t,\w+\);)\n[ \t]*_t = _t->get(?P<link>FirstChild|NextSibling)\(\);\n",
    re.MULTILINE,
)
ROOT_STEP = re.compile(r"^(?P<indent>[ \t]*)_t = (?P<root>__t\d+);\n[ \t]*_t = _t->getNextSibling\(\);\n", re.MULTILINE)
KEPT_DECLARATION = re.compile(r"ANTLR_USE_NAMESPACE\(antlr\)RefAST (?P<root>__t\d+) = _t;")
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
    rewritten = ROOT_STEP.sub(r"\g<indent>StepPast(_t, \g<root>);\n", rewritten)
    names = Counter(re.findall(r"\b__t\d+\b", rewritten))
    elsewhere = sorted(root for root in kept if names[root] != 2)
    if elsewhere:
        raise ValueError(", ".join(elsewhere[:3]))

    def pointer(found: re.Match) -> str:
        root = found.group("root")
        return f"antlr::AST* const {root} = _t.get();" if root in kept else found.group(0)

    return KEPT_DECLARATION.sub(pointer, rewritten)


RETURNED_READ = "_t = _retTree;"
RETURNED_SET = "_retTree = _t;"
RULE = re.compile(r"^\S[^\n]* ZSQL_TreeParser::\w+\(ANTLR_USE_NAMESPACE\(antlr\)RefAST _t\b", re.MULTILINE)


RULE_CALL = re.compile(
    r"^(?P<head>[ \t]*(?:[\w.>-]+\s*=\s*)?\w+\()_t(?P<rest>(?:,[^;\n]*)?\);\n[ \t]*"
    + re.escape(RETURNED_READ)
    + r"\n)",
    re.MULTILINE,
)


def move_returned_positions(text: str) -> str:
    reads = text.count(RETURNED_READ)
    rules = len(RULE.findall(text))
    if reads == 0 or rules == 0 or text.count(RETURNED_SET) != rules:
        raise ValueError("returned positions")

    def handed(found: re.Match) -> str:
        if re.search(r"\b_t\b", found.group("rest").split(");\n", 1)[0]):
            return found.group(0)
        return f"{found.group('head')}tqr::zsql::TakeHandle(_t){found.group('rest')}"

    text, calls = RULE_CALL.subn(handed, text)
    if calls == 0:
        raise ValueError("rule calls")
    return text.replace(RETURNED_READ, "tqr::zsql::MoveHandle(_t, _retTree);")


EMPTY_TEST = re.compile(
    r"^(?P<indent>[ \t]*)if \(_t == ANTLR_USE_NAMESPACE\(antlr\)nullAST \)\n(?P<then>[ \t]*_t = ASTNULL;\n)", re.MULTILINE
)


EMPTY_START = re.compile(
    r"^(?P<indent>[ \t]*)ANTLR_USE_NAMESPACE\(antlr\)RefAST (?P<name>\w+) = ANTLR_USE_NAMESPACE\(antlr\)nullAST;\n",
    re.MULTILINE,
)


def test_positions_directly(text: str) -> str:
    rewritten, tests = EMPTY_TEST.subn(r"\g<indent>if (!_t)\n\g<then>", text)
    rewritten, starts = EMPTY_START.subn(r"\g<indent>ANTLR_USE_NAMESPACE(antlr)RefAST \g<name>;\n", rewritten)
    if tests == 0 or starts == 0:
        raise ValueError("empty position tests")
    return rewritten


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
        rewritten = test_positions_directly(rewritten)
        rewritten = move_returned_positions(rewritten)
    except ValueError as error:
        print(f"{path}: the generated {error} are not in the form expected", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as target:
        target.write(rewritten)
    return 0


if __name__ == "__main__":
    sys.exit(main())
