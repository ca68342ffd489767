#!/usr/bin/env python3
"""Rewrites the generated grammar parser in place after the tool has made it.

Every rule action that sets the rule's tree (`## = ...`) is followed in the
tool's output by seven lines that make the tree the rule's root and walk to the
last of its children through the runtime's virtual calls and handle copies.
Those lines become one call of the parser's node linker, `setRoot`, which does
the same. A test of the next token against one of the tool's token sets calls
the runtime's set out of line; it becomes the parser's `inTokenSet` over the
same table (32 bits to a word, as the runtime reads it). A labelled token
whose own node the rule drops (`x:TOKEN!`, its node made by the action if at
all) still gets a node from the tool that nothing reads; where a rule never
names that node, it is not made. Before an action that sets the rule's tree
the tool copies the rule's root into the tree; where the action's first step
sets the tree from something else and the action reads it nowhere, the copy
is dropped. A node made of the next token (`create(LT(1))`) becomes the
linker's `createNext`, which makes it from the token's record without a
token of the runtime's; where that node only goes into a temporary handle
that is added as a child or made the root, the linker makes and links it in
one call (`addNextChild`, `makeNextRoot`). The tree a rule hands back is
moved, not copied: its caller's `addReturned` takes it over as a child (no
caller reads it after that, but for a caller whose action returns early),
the rule's end moves its tree into it
(`setReturned`), and a rule's start lets go of the last one
(`clearReturned`); the runtime's empty handle is not copied into a handle
that starts empty. Where a rule's last step sets its tree and hands it back
at once, no child follows: the root is set without a look for the next
child's place (`setFinalRoot`), and an action that only puts a node of a type
over the rule's children (`## = makeRoot(TYPE, ##)`) makes it over them in
place, without a copy of their handle (`makeFinalRoot`). Each rewrite is checked: the source must
hold the generated form at least once and no unrewritten copy of it may
remain.

Usage: finish_grammar_parser.py <ZSQL_Parser.cpp>
"""
import re
import sys

ROOT_STEPS = re.compile(
    r"(?P<indent>[ \t]*)currentAST\.root = (?P<name>\w+);\n"
    r"[ \t]*if \( (?P=name)!=ANTLR_USE_NAMESPACE\(antlr\)nullAST &&\n"
    r"[ \t]*(?P=name)->getFirstChild\(\) != ANTLR_USE_NAMESPACE\(antlr\)nullAST \)\n"
    r"[ \t]*currentAST\.child = (?P=name)->getFirstChild\(\);\n"
    r"[ \t]*else\n"
    r"[ \t]*currentAST\.child = (?P=name);\n"
    r"[ \t]*currentAST\.advanceChildToEnd\(\);\n"
)


TOKEN_SET = re.compile(r"ZSQL_Parser::_tokenSet_(\d+)\(_tokenSet_\1_data_,(\d+)\);")
SET_TEST = re.compile(r"\b_tokenSet_(\d+)\.member\(")


def fold_set_tests(text: str) -> str:
    words = {number: count for number, count in TOKEN_SET.findall(text)}
    if not words:
        raise ValueError("no token sets")

    def call(match: re.Match) -> str:
        number = match.group(1)
        return f"inTokenSet(_tokenSet_{number}_data_, {words[number]}, "

    rewritten, count = SET_TEST.subn(call, text)
    if count == 0 or ".member(" in rewritten:
        raise ValueError("token set tests")
    return rewritten


RULE_START = re.compile(r"^\S[^\n]*ZSQL_Parser::\w+\([^\n]*\{$", re.MULTILINE)
LABEL_NODE = re.compile(
    r"^[ \t]*if \( inputState->guessing == 0 \) \{\n[ \t]*(?P<label>\w+)_AST = astFactory->create\((?P=label)\);\n[ \t]*\}\n",
    re.MULTILINE,
)


def drop_unread_label_nodes(text: str) -> str:
    starts = [found.start() for found in RULE_START.finditer(text)]
    if not starts:
        raise ValueError("rules")
    pieces = [text[: starts[0]]]
    dropped = 0
    for begin, end in zip(starts, starts[1:] + [len(text)]):
        rule = text[begin:end]
        for label in sorted({found.group("label") for found in LABEL_NODE.finditer(rule)}):
            node = label + "_AST"
            declaration = f"\tANTLR_USE_NAMESPACE(antlr)RefAST {node} = ANTLR_USE_NAMESPACE(antlr)nullAST;\n"
            made = re.compile(
                r"^[ \t]*if \( inputState->guessing == 0 \) \{\n[ \t]*" + node + r" = astFactory->create\(" + label + r"\);\n[ \t]*\}\n",
                re.MULTILINE,
            )
            rest = made.sub("", rule).replace(declaration, "", 1)
            if re.search(r"\b" + node + r"\b", rest):
                continue
            dropped += 1
            rule = rest
        pieces.append(rule)
    if dropped == 0:
        raise ValueError("unread label nodes")
    return "".join(pieces)


ROOT_COPY = re.compile(
    r"^[ \t]*(?P<tree>\w+_AST) = ANTLR_USE_NAMESPACE\(antlr\)RefAST\(currentAST\.root\);\n"
    r"(?P<action>#line \d+ \"zsql\.g\"\n.*?\n#line \d+ \"ZSQL_Parser\.cpp\"\n)",
    re.MULTILINE | re.DOTALL,
)


def drop_overwritten_root_copies(text: str) -> str:
    dropped = 0

    def fold(found: re.Match) -> str:
        nonlocal dropped
        tree = found.group("tree")
        code = found.group("action").split("\n", 1)[1].rsplit("\n#line", 1)[0]
        if not code.strip().startswith(tree + " = ") or len(re.findall(r"\b" + tree + r"\b", code)) != 1:
            return found.group(0)
        dropped += 1
        return found.group("action")

    rewritten = ROOT_COPY.sub(fold, text)
    if dropped == 0:
        raise ValueError("root copies")
    return rewritten


NEXT_NODE = "astFactory->create(LT(1))"


def fold_next_token_nodes(text: str) -> str:
    rewritten = text.replace(NEXT_NODE, "astFactory->createNext()")
    if rewritten == text:
        raise ValueError("next-token nodes")
    return rewritten


NEXT_TOKEN_NODE = re.compile(
    r"^[ \t]*ANTLR_USE_NAMESPACE\(antlr\)RefAST (?P<node>tmp\d+_AST) = ANTLR_USE_NAMESPACE\(antlr\)nullAST;\n"
    r"(?P<guard>[ \t]*if \( inputState->guessing == 0 \) \{\n)"
    r"(?P<indent>[ \t]*)(?P=node) = astFactory->createNext\(\);\n"
    r"[ \t]*astFactory->(?P<step>addASTChild|makeASTRoot)\(currentAST, (?P=node)\);\n",
    re.MULTILINE,
)
NEXT_TOKEN_STEPS = {"addASTChild": "addNextChild", "makeASTRoot": "makeNextRoot"}


def fold_next_token_steps(text: str) -> str:
    folded = 0

    def fold(found: re.Match) -> str:
        nonlocal folded
        folded += 1
        step = NEXT_TOKEN_STEPS[found.group("step")]
        return f"{found.group('guard')}{found.group('indent')}astFactory->{step}(currentAST);\n"

    rewritten = NEXT_TOKEN_NODE.sub(fold, text)
    if folded == 0 or re.search(r"\btmp\d+_AST\b", rewritten):
        raise ValueError("next-token steps")
    return rewritten


# Every read of the rule's returned tree, and each write but the rule's
# own: a rule called resets it, sets it at its end, and its caller either
# takes it as a label or adds it as a child, reading it no more after that
# unless an action of the caller returns before the caller's end.
RETURNED_FORMS = re.compile(
    r"^\treturnAST = ANTLR_USE_NAMESPACE\(antlr\)nullAST;$"
    r"|^\t+\w+_AST = returnAST;$"
    r"|^\t+astFactory->addASTChild\( currentAST, returnAST \);$"
    r"|^\treturnAST = \w+_AST;$",
    re.MULTILINE,
)
RULE_END = re.compile(
    r"^(?:\t(?P<tree>\w+_AST) = currentAST\.root;\n)?\treturnAST = (?P<last>\w+_AST);\n"
    r"(?P<end>(?:\treturn \w+;\n)?\}\n)",
    re.MULTILINE,
)


def move_returned_trees(text: str) -> str:
    lines = [line for line in text.split("\n") if re.search(r"\breturnAST\b", line)]
    if not lines or any(not RETURNED_FORMS.fullmatch(line) for line in lines):
        raise ValueError("returned trees")
    rewritten, resets = re.subn(
        r"^\treturnAST = ANTLR_USE_NAMESPACE\(antlr\)nullAST;$",
        "\tastFactory->clearReturned(returnAST);",
        text,
        flags=re.MULTILINE,
    )
    # A rule whose action returns early hands back the tree its last rule
    # handed back, so there the tree is copied as before.
    starts = [found.start() for found in RULE_START.finditer(rewritten)]
    pieces = [rewritten[: starts[0]]]
    added = 0
    for begin, end in zip(starts, starts[1:] + [len(rewritten)]):
        rule = rewritten[begin:end]
        if not re.search(r"\breturn;", rule):
            rule, count = re.subn(
                r"astFactory->addASTChild\( currentAST, returnAST \);",
                "astFactory->addReturned(currentAST, returnAST);",
                rule,
            )
            added += count
        pieces.append(rule)
    rewritten = "".join(pieces)

    def hand_back(found: re.Match) -> str:
        tree = found.group("last")
        if found.group("tree") == tree:
            tree = "currentAST.root"
        elif found.group("tree"):
            return found.group(0)
        return f"\tastFactory->setReturned(returnAST, {tree});\n{found.group('end')}"

    rewritten, ends = RULE_END.subn(hand_back, rewritten)
    if resets == 0 or added == 0 or ends != resets or re.search(r"^\treturnAST = ", rewritten, re.MULTILINE):
        raise ValueError("returned trees")
    # The runtime's empty handle stays empty: a handle starts empty without
    # copying it.
    return re.sub(
        r"(ANTLR_USE_NAMESPACE\(antlr\)RefAST \w+) = ANTLR_USE_NAMESPACE\(antlr\)nullAST;", r"\1;", rewritten
    )


# A rule whose last step sets its tree and hands it back at once: the
# guessing block that sets it closes, and the rule ends.
FINAL_ROOT = re.compile(
    r"^(?P<indent>[ \t]*)astFactory->setRoot\(currentAST, (?P<tree>\w+_AST)\);\n"
    r"(?P<end>\t\}\n\tastFactory->setReturned\(returnAST, currentAST\.root\);\n(?:\treturn (?P<value>\w+);\n)?\}\n)",
    re.MULTILINE,
)
FINAL_MADE_ROOT = re.compile(
    r"^(?P<indent>[ \t]*)(?P<tree>\w+_AST) = ANTLR_USE_NAMESPACE\(antlr\)RefAST\(currentAST\.root\);\n"
    r"(?P<source>#line \d+ \"zsql\.g\"\n)[ \t]*(?P=tree) = makeRoot\((?P<type>\w+), (?P=tree)\);\n"
    r"(?P<back>#line \d+ \"ZSQL_Parser\.cpp\"\n)[ \t]*astFactory->setFinalRoot\(currentAST, (?P=tree)\);\n",
    re.MULTILINE,
)


def fold_final_roots(text: str) -> str:
    finals = 0

    def final(found: re.Match) -> str:
        nonlocal finals
        if found.group("value") == found.group("tree"):
            return found.group(0)
        finals += 1
        return f"{found.group('indent')}astFactory->setFinalRoot(currentAST, {found.group('tree')});\n{found.group('end')}"

    rewritten = FINAL_ROOT.sub(final, text)

    def made(found: re.Match) -> str:
        indent = found.group("indent")
        return (
            f"{found.group('source')}{indent}astFactory->makeFinalRoot(currentAST, {found.group('type')});\n"
            f"{found.group('back')}"
        )

    rewritten, folded = FINAL_MADE_ROOT.subn(made, rewritten)
    if finals == 0 or folded == 0:
        raise ValueError("final roots")
    return rewritten


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, encoding="utf-8") as source:
        text = source.read()
    rewritten, count = ROOT_STEPS.subn(r"\g<indent>astFactory->setRoot(currentAST, \g<name>);\n", text)
    if count == 0 or "currentAST.advanceChildToEnd();" in rewritten:
        print(f"{path}: the generated root steps are not in the form expected", file=sys.stderr)
        return 1
    try:
        rewritten = fold_final_roots(move_returned_trees(
            fold_next_token_steps(
                fold_next_token_nodes(
                    drop_overwritten_root_copies(drop_unread_label_nodes(fold_set_tests(rewritten)))
                )
            )
        ))
    except (KeyError, ValueError) as error:
        print(f"{path}: the generated {error} are not in the form expected", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as target:
        target.write(rewritten)
    return 0


if __name__ == "__main__":
    sys.exit(main())
