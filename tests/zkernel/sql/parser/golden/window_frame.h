// Golden trees of window definitions and frames: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kWindowFrameTrees[] = {
    {"window_specifier", "()", ""},
    {"window_specifier", "(w)", "w"},
    {"window_specifier", "(PARTITION BY a, b ORDER BY c DESC)",
     "( PARTITION ( NODE_COLUMN_REFERENCE a ) ( NODE_COLUMN_REFERENCE b ) ) ( ORDER ( NODE_COLUMN_REFERENCE "
     "c ) DESC )"},
    {"window_specifier", "(ROWS 3 PRECEDING)", "ROWS ( PRECEDING 3 )"},
    {"window_specifier", "(ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)",
     "ROWS ( BETWEEN UNBOUNDED CURRENT )"},
    {"window_specifier", "(RANGE BETWEEN ? PRECEDING AND 2 FOLLOWING)",
     "RANGE ( BETWEEN ( PRECEDING 1 ) ( FOLLOWING 2 ) )"},
    {"window_specifier", "(ROWS UNBOUNDED PRECEDING EXCLUDE NO OTHERS)", "ROWS UNBOUNDED ( EXCLUDE NO )"},
    {"window_specifier", "(ROWS CURRENT ROW EXCLUDE CURRENT ROW)", "ROWS CURRENT ( EXCLUDE CURRENT )"},
    {"window_specifier", "(w ORDER BY a ROWS BETWEEN :1 PRECEDING AND UNBOUNDED FOLLOWING EXCLUDE TIES)",
     "w ( ORDER ( NODE_COLUMN_REFERENCE a ) ) ROWS ( BETWEEN ( PRECEDING 1 ) UNBOUNDED ) ( EXCLUDE TIES )"},
    {"window_specifier", "(RANGE 2 PRECEDING EXCLUDE GROUP)", "RANGE ( PRECEDING 2 ) ( EXCLUDE GROUP )"},
};

inline constexpr RefusedText kWindowFrameRefused[] = {
    {"window_specifier", "(ROWS 2 FOLLOWING)"},
    {"window_specifier", "(PARTITION BY a + 1)"},
    {"window_specifier", "(ROWS BETWEEN 1 PRECEDING 2 FOLLOWING)"},
    {"window_specifier", "(ROWS 4294967296 PRECEDING)"},
};

}  // namespace tqr::zsql::golden
