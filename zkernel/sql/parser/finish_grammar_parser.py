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
token of the runtime's. Each rewrite is checked: the source must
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
        rewritten = fold_next_token_nodes(
            drop_overwritten_root_copies(drop_unread_label_nodes(fold_set_tests(rewritten)))
        )
    except (KeyError, ValueError) as error:
        print(f"{path}: the generated {error} are not in the form expected", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as target:
        target.write(rewritten)
    return 0


if __name__ == "__main__":
    sys.exit(main())
