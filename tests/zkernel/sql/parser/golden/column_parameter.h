// Golden trees of column references, parameters and other value operands: the text, the rule that reads it
// and the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kColumnParameterTrees[] = {
    {"column_reference", "a", "( NODE_COLUMN_REFERENCE a )"},
    {"column_reference", "t.a", "( NODE_COLUMN_REFERENCE t a )"},
    {"column_reference", "t.l->f->g", "( NODE_COLUMN_REFERENCE t l f g )"},
    {"column_reference", "l->f", "( NODE_COLUMN_REFERENCE l -> f )"},
    {"column_reference", "t.l->*->**", "( NODE_COLUMN_REFERENCE t l * ** )"},
    {"column_reference", "l->**", "( NODE_COLUMN_REFERENCE l -> ** )"},
    {"column_reference", "new.a", "( NODE_COLUMN_REFERENCE new a )"},
    {"column_reference", "old.a", "( NODE_COLUMN_REFERENCE old a )"},
    {"expr", "t.a.b", "( NODE_EXPR ( NODE_COLUMN_REFERENCE t a ) ( NODE_FIELD_REFERENCE b ) )"},
    {"expr", "? + ? + :7 + ?", "( NODE_EXPR ( + ( + ( + 1 2 ) 7 ) 3 ) )"},
    {"dollar_parameter", "$(1, 2)", "$ 1 2"},
    {"truth_value", "unknown", "unknown"},
    {"contextually_typed_value", "array[]", "array"},
    {"contextually_typed_value", "multiset[]", "multiset"},
    {"contextually_typed_value", "null", "null"},
    {"contextually_typed_value", "default", "default"},
    {"unsigned_value_specifier", "'it''s'", "it's"},
    {"unsigned_value_specifier", "x'0F'", "0F"},
    {"unsigned_value_specifier", "date '2024-05-01'", "2024-05-01"},
    {"unsigned_value_specifier", "money '2'", "2"},
    {"unsigned_value_specifier", "1.5", "1.5"},
    {"unsigned_value_specifier", "0x1F", "0x1F"},
    {"unsigned_value_specifier", "current_user", "current_user"},
    {"unsigned_value_specifier", "value", "value"},
};

inline constexpr RefusedText kColumnParameterRefused[] = {
    {"contextually_typed_value", "array[1]"},
    {"column_reference", "new"},
    {"column_reference", "l->1"},
    {"binding", ":x"},
};

}  // namespace tqr::zsql::golden
