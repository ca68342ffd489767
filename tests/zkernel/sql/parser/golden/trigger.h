// Golden trees of trigger times, events and bodies: the text, the rule that reads it and the
// tree as toStringList writes it; then texts the rule must refuse.
#pragma once

#include "zkernel/sql/parser/golden/golden_tree.h"

namespace tqr::zsql::golden {

inline constexpr GoldenTree kTriggerTrees[] = {
    {"statements",
     "create trigger tr AFTER INSERT OR UPDATE OF a, b ON t FOR EACH ROW WHEN (NEW.a > 0) set x = 1",
     "( NODE_SQL_STATEMENT ( create tr AFTER ( NODE_TRIGGER_DML INSERT UPDATE ( NODE_COLUMN_NAME_LIST a b ) "
     "t FOR ROW ( NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( "
     "NODE_PRED_BOOL_OR ( NODE_PRED_BOOL_AND ( NODE_PRED_BOOL_NOT ( NODE_PRED_BOOL_TEST ( NODE_PRED_COMPARE "
     "( NODE_ROW_VALUE_EXPR ( NODE_EXPR ( NODE_COLUMN_REFERENCE NEW a ) ) ) > ( NODE_ROW_VALUE_EXPR ( "
     "NODE_EXPR 0 ) ) ) ) ) ) ) ) ) ) ) ) ( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE x ) ( NODE_EXPR "
     "1 ) ) ) )"},
    {"statements", "create trigger tr BEFORE DELETE ON t REFERENCING OLD AS o FOR EACH STATEMENT set x = 1",
     "( NODE_SQL_STATEMENT ( create tr BEFORE ( NODE_TRIGGER_DML DELETE t REFERENCING OLD o FOR ) ( "
     "NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "create trigger tr BEFORE UPDATE ON t REFERENCING NEW n OLD o FOR EACH ROW set x = 1",
     "( NODE_SQL_STATEMENT ( create tr BEFORE ( NODE_TRIGGER_DML UPDATE t REFERENCING NEW n OLD o FOR ROW ) "
     "( NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "create trigger tr INSTEAD OF LINK, UNLINK ON l set x = 1",
     "( NODE_SQL_STATEMENT ( create tr INSTEAD ( NODE_TRIGGER_DML_LINK LINK UNLINK l ) ( "
     "NODE_ASSIGN_SIMPLE_LIST ( NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "create trigger tr AFTER LOGON OR STARTUP ON DATABASE set x = 1",
     "( NODE_SQL_STATEMENT ( create tr AFTER ( NODE_TRIGGER_DB LOGON STARTUP ) ( NODE_ASSIGN_SIMPLE_LIST ( "
     "NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "create trigger tr BEFORE CREATE, DROP ON DATABASE set x = 1",
     "( NODE_SQL_STATEMENT ( create tr BEFORE ( NODE_TRIGGER_DDL CREATE DROP ) ( NODE_ASSIGN_SIMPLE_LIST ( "
     "NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "create trigger tr AFTER SHUTDOWN, LOGOFF ON DATABASE set x = 1",
     "( NODE_SQL_STATEMENT ( create tr AFTER ( NODE_TRIGGER_DB SHUTDOWN LOGOFF ) ( NODE_ASSIGN_SIMPLE_LIST ( "
     "NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "create trigger tr BEFORE ALTER OR GRANT OR DDL ON DATABASE set x = 1",
     "( NODE_SQL_STATEMENT ( create tr BEFORE ( NODE_TRIGGER_DDL ALTER GRANT DDL ) ( NODE_ASSIGN_SIMPLE_LIST "
     "( NODE_COLUMN_REFERENCE x ) ( NODE_EXPR 1 ) ) ) )"},
    {"statements", "create trigger tr AFTER INSERT ON t FOR EACH ROW INSERT INTO lg VALUES (1)",
     "( NODE_SQL_STATEMENT ( create tr AFTER ( NODE_TRIGGER_DML INSERT t FOR ROW ) ( INSERT lg ( VALUES ( "
     "NODE_ROW_VALUE_EXPR_LIST ( NODE_ROW_VALUE_EXPR ( NODE_EXPR 1 ) ) ) ) ) ) )"},
    {"statements", "create trigger tr AFTER INSERT ON t FOR EACH ROW BEGIN END",
     "( NODE_SQL_STATEMENT ( create tr AFTER ( NODE_TRIGGER_DML INSERT t FOR ROW ) BEGIN ) )"},
};

inline constexpr RefusedText kTriggerRefused[] = {
    {"statements", "create trigger tr BEFORE DELETE ON t REFERENCING FOR EACH STATEMENT set x = 1"},
    {"statements", "create trigger tr BEFORE INSERT, LINK ON t FOR EACH ROW set x = 1"},
    {"statements", "create trigger tr BEFORE LOGON ON t set x = 1"},
    {"statements", "create trigger tr INSTEAD LINK ON l set x = 1"},
    {"statements", "create trigger tr AFTER INSERT ON t EACH ROW set x = 1"},
};

}  // namespace tqr::zsql::golden
