// Golden trees of record lists and key-value lists: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kRecordKeyValueListTrees[] = {
    {"statements", "LINK RECORDS (1, 2, LAST) OF a WITH RECORD (x) OF b",
     "( NODE_SQL_STATEMENT ( LINK 1 2 LAST a ( NODE_COLUMN_REFERENCE x ) b ) )"},
    {"record_list", "(SELECT RecID FROM t WHERE a = 1)",
     "( NODE_QUERY_EXPRESSION ( SELECT ( NODE_SELECT_LIST ( NODE_SELECT_ELEM_LIST ( NODE_EXPR ( "
     "NODE_COLUMN_REFERENCE RecID ) ) ) ) ( FROM ( NODE_NON_JOIN_TABLE t ) ) ( WHERE ( NODE_PRED_BOOL_OR ( "
     "NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE ( "
     "NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) = ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 "
     ") ) ) ) ) ) ) ) ) )"},
    {"record_list", "(x)", "( NODE_COLUMN_REFERENCE x )"},
    {"record_list", "(NEW.id, ?, :2)", "( NODE_COLUMN_REFERENCE NEW id ) 1 2"},
    {"kv_pair_list", "'a': 1, 'b': TRUE, ? : FALSE", "a 1 b 1 1 0"},
    {"kv_pair_list", "k : 'v', :1 : -2", "k v 1 2"},
    {"kv_key_list", "ALL", "ALL"},
    {"kv_key_list", "'a', b, ?", "a b 1"},
    {"kv_record_list", "(5, 6)", "( NODE_KV_LIST_KV 5 6 )"},
};

inline constexpr RefusedText kRecordKeyValueListRefused[] = {
    {"kv_key_list", "'a', ALL"},
    {"record_list", "()"},
    {"record_list", "(4294967296)"},
    {"kv_pair_list", "'a' 1"},
};

}  // namespace tqr::zsql::golden
