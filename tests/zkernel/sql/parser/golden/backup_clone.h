// Golden trees of BACKUP, RESTORE and CLONE: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kBackupCloneTrees[] = {
    {"statements", "backup database db to 'f' with diagnose",
     "( NODE_SQL_STATEMENT ( backup db f diagnose ) )"},
    {"statements", "backup database", "( NODE_SQL_STATEMENT backup )"},
    {"statements", "backup database to 'f'", "( NODE_SQL_STATEMENT ( backup f ) )"},
    {"statements", "backup project p with diagnose", "( NODE_SQL_STATEMENT ( backup p diagnose ) )"},
    {"statements", "backup project p to path", "( NODE_SQL_STATEMENT ( backup p path ) )"},
    {"statements", "backup sqlite database db", "( NODE_SQL_STATEMENT ( backup db ) )"},
    {"statements", "backup duckdb database db", "( NODE_SQL_STATEMENT ( backup db ) )"},
    {"statements", "restore database db from 'f' as db2", "( NODE_SQL_STATEMENT ( restore db f as db2 ) )"},
    {"statements", "restore sqlite database db from 'f'", "( NODE_SQL_STATEMENT ( restore db f ) )"},
    {"statements", "restore duckdb database db from path as db2",
     "( NODE_SQL_STATEMENT ( restore db path as db2 ) )"},
    {"statements", "restore project p from 'f'", "( NODE_SQL_STATEMENT ( restore p f ) )"},
    {"statements", "clone database data to 'f'", "( NODE_SQL_STATEMENT ( clone f ) )"},
    {"statements", "clone database to 'f'", "( NODE_SQL_STATEMENT ( clone f ) )"},
    {"statements", "clone database structure to 'f'", "( NODE_SQL_STATEMENT ( clone structure f ) )"},
    {"statements", "clone database to 'f' with set property p to 1",
     "( NODE_SQL_STATEMENT ( clone f ( set ( NODE_PROPERTY_NAME_LIST p ) to 1 ) ) )"},
    {"statements", "clone project to 'f' with set property p, q to 1, 'x'",
     "( NODE_SQL_STATEMENT ( clone f ( set ( NODE_PROPERTY_NAME_LIST p q ) to 1 x ) ) )"},
};

inline constexpr RefusedText kBackupCloneRefused[] = {
    {"statements", "backup database db 'f'"},
    {"statements", "restore database db 'f'"},
    {"statements", "clone database to 'f' with set property p 1"},
    {"statements", "clone project 'f'"},
};

}  // namespace tqr::zsql::golden
