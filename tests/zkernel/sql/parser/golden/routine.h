// Golden trees of routine parameters, characteristics and option lists: the text, the rule that reads it and
// the tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kRoutineTrees[] = {
    {"function_parameter_list", "(a LONG, b VARCHAR(20) = 'x')",
     "a ( NODE_PREDEFINED_TYPE TypeValue ) b ( NODE_PREDEFINED_TYPE TypeValue 20 ) x"},
    {"function_parameter_list", "()", ""},
    {"sql_parameter_declaration_list", "(IN a LONG, OUT b DOUBLE, INOUT c STRING = NULL)",
     "IN a ( NODE_PREDEFINED_TYPE TypeValue ) OUT b ( NODE_PREDEFINED_TYPE TypeValue ) INOUT c ( "
     "NODE_PREDEFINED_TYPE TypeValue 20 ) NULL"},
    {"sql_parameter_declaration_list", "(a LONG)", "a ( NODE_PREDEFINED_TYPE TypeValue )"},
    {"returns_clause", "RETURNS LONG", "RETURNS ( NODE_PREDEFINED_TYPE TypeValue )"},
    {"routine_characteristics", "LANGUAGE SQL IMMUTABLE", "LANGUAGE SQL IMMUTABLE"},
    {"routine_characteristics", "CONST STABLE VOLATILE LANGUAGE ZARQUINE_JS",
     "CONST STABLE VOLATILE LANGUAGE ZARQUINE_JS"},
    {"routine_characteristics", "LANGUAGE ZARQUINE_PYTHON", "LANGUAGE ZARQUINE_PYTHON"},
    {"option_assignment_list", "(opt1 = name1, opt2 = -1, opt3 = 'x')",
     "( = opt1 name1 ) ( = opt2 1 ) ( = opt3 x )"},
    {"option_assignment_list", "(n = 1.5)", "( = n 1.5 )"},
    {"statements", "create function f(a long) returns long language sql immutable begin return a; end",
     "( NODE_SQL_STATEMENT ( create f a ( NODE_PREDEFINED_TYPE TypeValue ) returns ( NODE_PREDEFINED_TYPE "
     "TypeValue ) language sql immutable ( begin return ( NODE_EXPR ( NODE_COLUMN_REFERENCE a ) ) ) ) )"},
};

inline constexpr RefusedText kRoutineRefused[] = {
    {"routine_characteristics", "LANGUAGE c"}, {"option_assignment_list", "(opt4 = LONG)"},
    {"function_parameter_list", "(a)"},        {"sql_parameter_declaration_list", "(IN a)"},
    {"option_assignment_list", "(opt)"},
};

}  // namespace tqr::zsql::golden
