// SQL grammar of the native engine: an LL(2) parser that turns the folded
// token stream into syntax trees, one NODE_SQL_STATEMENT (or
// NODE_SQL_STATEMENT_EMPTY for a lone ';') per statement. The vocabulary is
// imported from zsql_tokens.txt, whose order is the token numbering: new
// tokens go at its end.

header "pre_include_hpp" {
#include "zkernel/sql/parser/parser_base.h"
}

options {
    language = "Cpp";
}

class ZSQL_Parser extends Parser("tqr::zsql::ZSQL_ParserBase");

options {
    k = 2;
    buildAST = true;
    importVocab = ZSQLVocab;
    exportVocab = ZSQL;
    defaultErrorHandler = false;
}

{
public:
    // The name of a token type ("identifier", "\"select\"", "';'"), or null.
    static const char* TokenName(int type)
    {
        return (type >= 0 && type < NUM_TOKENS) ? tokenNames[type] : 0;
    }
}

// ---------------------------------------------------------------- statements

statements
    : statement_list
        {
            if (inputState->guessing == 0)
            {
                if (mStatementOpen)
                {
                    recordStatementEnd();
                    mStatementOpen = false;
                }
                if (!mAllCommands)
                {
                    // One-command mode: exactly one statement ending with ';'.
                    if (!mTerminated || !mStop)
                        throw ANTLR_USE_NAMESPACE(antlr)NoViableAltException(LT(1), getFilename());
                    return;
                }
            }
        }
      EOF!
    ;

statement_list
    : ( { !mStop }? sql_statement )*
    ;

sql_statement
    { mStatementCount = 0; }
    : s:SEMI!
        {
            mTerminated = true;
            if (!mAllCommands)
                mStop = true;
            unsigned p = tokenStart(s);
            appendPosition(p);
            appendPosition(p + 1);
            noteStatementEnd();
            ## = makeNode(NODE_SQL_STATEMENT_EMPTY);
        }
    |   {
            if (inputState->guessing == 0)
            {
                mStatementOpen = true;
                mTerminated = false;
                appendPosition(tokenStart(LT(1)));
            }
        }
        statement
        ( options { greedy = true; } : SEMI! { mTerminated = true; } )?
        {
            if (!mAllCommands && !mTerminated)
                throw ANTLR_USE_NAMESPACE(antlr)NoViableAltException(LT(1), getFilename());
            if (mTerminated)
                recordStatementEnd();
            if (!mAllCommands)
                mStop = mTerminated;
            ## = makeRoot(NODE_SQL_STATEMENT, ##);
        }
    ;

statement
    : alter_domain
    | alter_event
    | alter_link
    | alter_schema
    | alter_table
    | alter_trigger
    | alter_type
    | alter_view
    | backup_database
    | backup_database_sqlite
    | backup_database_duckdb
    | backup_project
    | restore_backup_database
    | restore_backup_database_sqlite
    | restore_backup_database_duckdb
    | restore_backup_project
    | begin_transaction
    | set_transaction
    | commit_statement
    | rollback_statement
    | clone_database
    | clone_project
    | create_binary_link
    | create_database
    | create_domain
    | create_event
    | create_function
    | create_function_aggr
    | create_index
    | create_keyvalue
    | create_procedure
    | create_sequence
    | create_schema
    | create_table
    | create_trigger
    | create_type
    | create_view
    | user_create
    | drop_connections
    | drop_database
    | drop_domain
    | drop_event
    | drop_function
    | drop_function_aggr
    | drop_index
    | drop_keyvalue
    | drop_link
    | drop_log
    | drop_procedure
    | drop_project
    | drop_schema
    | drop_sequence
    | drop_table
    | drop_trigger
    | drop_type
    | user_drop
    | drop_view
    | insert_into
    | delete_statement
    | update_statement
    | merge_statement
    | truncate_statement
    | with_statement
    | link_records
    | unlink_records
    | register_database
    | register_project
    | unregister_database
    | unregister_project
    | set_password
    | set_property
    | grant_statement
    | revoke_statement
    | begin_block
    | keyvalue_statement
    | use_statement
    | print_statement
    | convert_rdblink
    | copy_links
    | report_statement
    | diagnose_statement
    | repair_statement
    | reindex_statement
    | send_udp_message_statement
    | mail_statement
    | channel_statement
    | "compact"
    | "defragment"
    | { isAssignmentStart() }? assignment_statement
    | query_statement
    ;

// Statement forms whose rules are still to come.

alter_domain
    : { notSupportedYet("ALTER DOMAIN") }? IMG_ALTER_DOMAIN
      ( options { greedy = true; } : ~SEMI )*
    ;

alter_event
    : { notSupportedYet("ALTER EVENT") }? IMG_ALTER_EVENT
      ( options { greedy = true; } : ~SEMI )*
    ;

alter_link
    : { notSupportedYet("ALTER LINK") }? IMG_ALTER_LINK
      ( options { greedy = true; } : ~SEMI )*
    ;

alter_schema
    : { notSupportedYet("ALTER SCHEMA") }? IMG_ALTER_SCHEMA
      ( options { greedy = true; } : ~SEMI )*
    ;

alter_table
    : { notSupportedYet("ALTER TABLE") }? IMG_ALTER_TABLE
      ( options { greedy = true; } : ~SEMI )*
    ;

alter_trigger
    : { notSupportedYet("ALTER TRIGGER") }? IMG_ALTER_TRIGGER
      ( options { greedy = true; } : ~SEMI )*
    ;

alter_type
    : { notSupportedYet("ALTER TYPE") }? IMG_ALTER_TYPE
      ( options { greedy = true; } : ~SEMI )*
    ;

alter_view
    : { notSupportedYet("ALTER VIEW") }? IMG_ALTER_VIEW
      ( options { greedy = true; } : ~SEMI )*
    ;

backup_database
    : { notSupportedYet("BACKUP DATABASE") }? IMG_BACKUP_DATABASE
      ( options { greedy = true; } : ~SEMI )*
    ;

backup_database_sqlite
    : { notSupportedYet("BACKUP DATABASE SQLITE") }? IMG_BACKUP_DATABASE_SQLITE
      ( options { greedy = true; } : ~SEMI )*
    ;

backup_database_duckdb
    : { notSupportedYet("BACKUP DATABASE DUCKDB") }? IMG_BACKUP_DATABASE_DUCKDB
      ( options { greedy = true; } : ~SEMI )*
    ;

backup_project
    : { notSupportedYet("BACKUP PROJECT") }? IMG_BACKUP_PROJECT
      ( options { greedy = true; } : ~SEMI )*
    ;

restore_backup_database
    : { notSupportedYet("RESTORE BACKUP DATABASE") }? IMG_RESTORE_BACKUP_DATABASE
      ( options { greedy = true; } : ~SEMI )*
    ;

restore_backup_database_sqlite
    : { notSupportedYet("RESTORE BACKUP DATABASE SQLITE") }? IMG_RESTORE_BACKUP_DATABASE_SQLITE
      ( options { greedy = true; } : ~SEMI )*
    ;

restore_backup_database_duckdb
    : { notSupportedYet("RESTORE BACKUP DATABASE DUCKDB") }? IMG_RESTORE_BACKUP_DATABASE_DUCKDB
      ( options { greedy = true; } : ~SEMI )*
    ;

restore_backup_project
    : { notSupportedYet("RESTORE BACKUP PROJECT") }? IMG_RESTORE_BACKUP_PROJECT
      ( options { greedy = true; } : ~SEMI )*
    ;

begin_transaction
    : { notSupportedYet("BEGIN TRANSACTION") }? IMG_BEGIN_TRANSACTION
      ( options { greedy = true; } : ~SEMI )*
    ;

set_transaction
    : { notSupportedYet("SET TRANSACTION") }? IMG_SET_TRANSACTION
      ( options { greedy = true; } : ~SEMI )*
    ;

commit_statement
    : { notSupportedYet("COMMIT STATEMENT") }? "commit"
      ( options { greedy = true; } : ~SEMI )*
    ;

rollback_statement
    : { notSupportedYet("ROLLBACK STATEMENT") }? "rollback"
      ( options { greedy = true; } : ~SEMI )*
    ;

clone_database
    : { notSupportedYet("CLONE DATABASE") }? IMG_CLONE_DATABASE
      ( options { greedy = true; } : ~SEMI )*
    ;

clone_project
    : { notSupportedYet("CLONE PROJECT") }? IMG_CLONE_PROJECT
      ( options { greedy = true; } : ~SEMI )*
    ;

create_binary_link
    : { notSupportedYet("CREATE BINARY LINK") }? IMG_CREATE_BINARY_LINK
      ( options { greedy = true; } : ~SEMI )*
    ;

create_database
    : { notSupportedYet("CREATE DATABASE") }? IMG_CREATE_DATABASE
      ( options { greedy = true; } : ~SEMI )*
    ;

create_domain
    : { notSupportedYet("CREATE DOMAIN") }? IMG_CREATE_DOMAIN
      ( options { greedy = true; } : ~SEMI )*
    ;

create_event
    : { notSupportedYet("CREATE EVENT") }? IMG_CREATE_EVENT
      ( options { greedy = true; } : ~SEMI )*
    ;

create_function
    : { notSupportedYet("CREATE FUNCTION") }? IMG_CREATE_FUNCTION
      ( options { greedy = true; } : ~SEMI )*
    ;

create_function_aggr
    : { notSupportedYet("CREATE FUNCTION AGGR") }? IMG_CREATE_FUNCTION_AGGR
      ( options { greedy = true; } : ~SEMI )*
    ;

create_index
    : { notSupportedYet("CREATE INDEX") }? IMG_CREATE_INDEX
      ( options { greedy = true; } : ~SEMI )*
    ;

create_keyvalue
    : { notSupportedYet("CREATE KEYVALUE") }? IMG_CREATE_KEYVALUE
      ( options { greedy = true; } : ~SEMI )*
    ;

create_procedure
    : { notSupportedYet("CREATE PROCEDURE") }? IMG_CREATE_PROCEDURE
      ( options { greedy = true; } : ~SEMI )*
    ;

create_sequence
    : { notSupportedYet("CREATE SEQUENCE") }? IMG_CREATE_SEQUENCE
      ( options { greedy = true; } : ~SEMI )*
    ;

create_schema
    : { notSupportedYet("CREATE SCHEMA") }? IMG_CREATE_SCHEMA
      ( options { greedy = true; } : ~SEMI )*
    ;

create_table
    : { notSupportedYet("CREATE TABLE") }? IMG_CREATE_TABLE
      ( options { greedy = true; } : ~SEMI )*
    ;

create_trigger
    : { notSupportedYet("CREATE TRIGGER") }? IMG_CREATE_TRIGGER
      ( options { greedy = true; } : ~SEMI )*
    ;

create_type
    : { notSupportedYet("CREATE TYPE") }? IMG_CREATE_TYPE
      ( options { greedy = true; } : ~SEMI )*
    ;

create_view
    : { notSupportedYet("CREATE VIEW") }? IMG_CREATE_VIEW
      ( options { greedy = true; } : ~SEMI )*
    ;

user_create
    : { notSupportedYet("USER CREATE") }? IMG_CREATE_USER
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_connections
    : { notSupportedYet("DROP CONNECTIONS") }? IMG_DROP_CONNECTIONS
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_database
    : { notSupportedYet("DROP DATABASE") }? IMG_DROP_DATABASE
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_domain
    : { notSupportedYet("DROP DOMAIN") }? IMG_DROP_DOMAIN
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_event
    : { notSupportedYet("DROP EVENT") }? IMG_DROP_EVENT
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_function
    : { notSupportedYet("DROP FUNCTION") }? IMG_DROP_FUNCTION
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_function_aggr
    : { notSupportedYet("DROP FUNCTION AGGR") }? IMG_DROP_FUNCTION_AGGR
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_index
    : { notSupportedYet("DROP INDEX") }? IMG_DROP_INDEX
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_keyvalue
    : { notSupportedYet("DROP KEYVALUE") }? IMG_DROP_KEYVALUE
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_link
    : { notSupportedYet("DROP LINK") }? IMG_DROP_LINK
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_log
    : { notSupportedYet("DROP LOG") }? IMG_DROP_LOG
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_procedure
    : { notSupportedYet("DROP PROCEDURE") }? IMG_DROP_PROCEDURE
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_project
    : { notSupportedYet("DROP PROJECT") }? IMG_DROP_PROJECT
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_schema
    : { notSupportedYet("DROP SCHEMA") }? IMG_DROP_SCHEMA
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_sequence
    : { notSupportedYet("DROP SEQUENCE") }? IMG_DROP_SEQUENCE
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_table
    : { notSupportedYet("DROP TABLE") }? IMG_DROP_TABLE
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_trigger
    : { notSupportedYet("DROP TRIGGER") }? IMG_DROP_TRIGGER
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_type
    : { notSupportedYet("DROP TYPE") }? IMG_DROP_TYPE
      ( options { greedy = true; } : ~SEMI )*
    ;

user_drop
    : { notSupportedYet("USER DROP") }? IMG_DROP_USER
      ( options { greedy = true; } : ~SEMI )*
    ;

drop_view
    : { notSupportedYet("DROP VIEW") }? IMG_DROP_VIEW
      ( options { greedy = true; } : ~SEMI )*
    ;

insert_into
    : { notSupportedYet("INSERT INTO") }? IMG_INSERT_INTO
      ( options { greedy = true; } : ~SEMI )*
    ;

delete_statement
    : { notSupportedYet("DELETE STATEMENT") }? "delete"
      ( options { greedy = true; } : ~SEMI )*
    ;

update_statement
    : { notSupportedYet("UPDATE STATEMENT") }? "update"
      ( options { greedy = true; } : ~SEMI )*
    ;

merge_statement
    : { notSupportedYet("MERGE STATEMENT") }? "merge"
      ( options { greedy = true; } : ~SEMI )*
    ;

truncate_statement
    : { notSupportedYet("TRUNCATE STATEMENT") }? "truncate"
      ( options { greedy = true; } : ~SEMI )*
    ;

with_statement
    : { notSupportedYet("WITH STATEMENT") }? "with"
      ( options { greedy = true; } : ~SEMI )*
    ;

link_records
    : { notSupportedYet("LINK RECORDS") }? IMG_LINK_RECORDS
      ( options { greedy = true; } : ~SEMI )*
    ;

unlink_records
    : { notSupportedYet("UNLINK RECORDS") }? IMG_UNLINK_RECORDS
      ( options { greedy = true; } : ~SEMI )*
    ;

register_database
    : { notSupportedYet("REGISTER DATABASE") }? IMG_REGISTER_DATABASE
      ( options { greedy = true; } : ~SEMI )*
    ;

register_project
    : { notSupportedYet("REGISTER PROJECT") }? IMG_REGISTER_PROJECT
      ( options { greedy = true; } : ~SEMI )*
    ;

unregister_database
    : { notSupportedYet("UNREGISTER DATABASE") }? IMG_UNREGISTER_DATABASE
      ( options { greedy = true; } : ~SEMI )*
    ;

unregister_project
    : { notSupportedYet("UNREGISTER PROJECT") }? IMG_UNREGISTER_PROJECT
      ( options { greedy = true; } : ~SEMI )*
    ;

set_password
    : { notSupportedYet("SET PASSWORD") }? IMG_SET_PASSWORD
      ( options { greedy = true; } : ~SEMI )*
    ;

set_property
    : { notSupportedYet("SET PROPERTY") }? IMG_SET_PROPERTY
      ( options { greedy = true; } : ~SEMI )*
    ;

grant_statement
    : { notSupportedYet("GRANT STATEMENT") }? "grant"
      ( options { greedy = true; } : ~SEMI )*
    ;

revoke_statement
    : { notSupportedYet("REVOKE STATEMENT") }? "revoke"
      ( options { greedy = true; } : ~SEMI )*
    ;

begin_block
    : { notSupportedYet("BEGIN BLOCK") }? "begin"
      ( options { greedy = true; } : ~SEMI )*
    ;

keyvalue_statement
    : { notSupportedYet("KEYVALUE STATEMENT") }? "keyvalue"
      ( options { greedy = true; } : ~SEMI )*
    ;

use_statement
    : { notSupportedYet("USE STATEMENT") }? "use"
      ( options { greedy = true; } : ~SEMI )*
    ;

print_statement
    : { notSupportedYet("PRINT STATEMENT") }? "print"
      ( options { greedy = true; } : ~SEMI )*
    ;

convert_rdblink
    : { notSupportedYet("CONVERT RDBLINK") }? "convert"
      ( options { greedy = true; } : ~SEMI )*
    ;

copy_links
    : { notSupportedYet("COPY LINKS") }? "copy"
      ( options { greedy = true; } : ~SEMI )*
    ;

report_statement
    : { notSupportedYet("REPORT STATEMENT") }? "report"
      ( options { greedy = true; } : ~SEMI )*
    ;

diagnose_statement
    : { notSupportedYet("DIAGNOSE STATEMENT") }? "diagnose"
      ( options { greedy = true; } : ~SEMI )*
    ;

repair_statement
    : { notSupportedYet("REPAIR STATEMENT") }? "repair"
      ( options { greedy = true; } : ~SEMI )*
    ;

reindex_statement
    : { notSupportedYet("REINDEX STATEMENT") }? "reindex"
      ( options { greedy = true; } : ~SEMI )*
    ;

send_udp_message_statement
    : { notSupportedYet("SEND UDP MESSAGE STATEMENT") }? "__send_udp_message"
      ( options { greedy = true; } : ~SEMI )*
    ;

mail_statement
    : { notSupportedYet("MAIL STATEMENT") }? "__mail"
      ( options { greedy = true; } : ~SEMI )*
    ;

channel_statement
    : { notSupportedYet("CHANNEL STATEMENT") }? ( "subscribe" | "unsubscribe" | "notify" )
      ( options { greedy = true; } : ~SEMI )*
    ;

assignment_statement
    : { notSupportedYet("ASSIGNMENT") }? ( IDENT | DELIMITED | "x" | "new" | "old" | "set" )
      ( options { greedy = true; } : ~SEMI )*
    ;

query_statement
    : { notSupportedYet("QUERY") }?
      ( IMG_GET_PROPERTY
      | IMG_SHOW_BACKUPS
      | IMG_SHOW_CHANNELS
      | IMG_SHOW_CHECKS
      | IMG_SHOW_COLUMNS
      | IMG_SHOW_CONNECTIONS
      | IMG_SHOW_CONSTRAINTS
      | IMG_SHOW_DATABASES
      | IMG_SHOW_GRANTS
      | IMG_SHOW_EVENTS
      | IMG_SHOW_INDEXES
      | IMG_SHOW_INDEX_STYLES
      | IMG_SHOW_KEYVALUES
      | IMG_SHOW_LINKS
      | IMG_SHOW_LOGS
      | IMG_SHOW_PROCEDURES
      | IMG_SHOW_PROJECTS
      | IMG_SHOW_PROPERTIES
      | IMG_SHOW_SEQUENCES
      | IMG_SHOW_SERVER_LOG
      | IMG_SHOW_STATUS
      | IMG_SHOW_TABLES
      | IMG_SHOW_TRIGGERS
      | IMG_SHOW_TYPES
      | IMG_SHOW_USERS
      | IMG_SHOW_VARIABLES
      | IMG_SHOW_ZERRORS
      | IMG_SHOW_ZEXTENSIONS
      | IMG_SHOW_ZIDENTS
      | IMG_SHOW_ZKEYWORDS
      | IDENT
      | DELIMITED
      | LPAREN
      | "values"
      | "call"
      | "select"
      | "table"
      | "link"
      | "descendants"
      | "ascendants"
      | "ancestors"
      | "brothers"
      )
      ( options { greedy = true; } : ~SEMI )*
    ;

// ---------------------------------------------------------------- literals

literal
    : signed_numeric_literal
    | general_literal
    ;

signed_numeric_literal
    : PLUS unsigned_numeric_literal
    | MINUS!
        ( u:UINT! { ## = makeNode(NODE_CONST_NEG_UINT, u); }
        | f:NUM_FLOAT! { ## = makeNode(NODE_CONST_NEG_DOUBLE, f); }
        )
    | unsigned_numeric_literal
    ;

unsigned_numeric_literal
    : u:UINT! { ## = makeNode(NODE_CONST_UINT, u); }
    | f:NUM_FLOAT! { ## = makeNode(NODE_CONST_DOUBLE, f); }
    | h:NUM_HEX! { ## = makeNode(NUM_HEX, h); }
    ;

general_literal
    : character_string_literal
    | hex_string_literal
    | temporal_literal
    | typed_literal
    ;

// Adjacent string literals are one string.
character_string_literal
    { std::string text; }
    : ( options { greedy = true; } : s:STRING_LITERAL! { text += s->getText(); } )+
        { ## = makeNode(NODE_CONST_STR, text); }
    ;

hex_string_literal
    : h:STRING_LITERAL_HEX!
      ( options { greedy = true; } : c:character_string_literal! )?
        { ## = makeNode(NODE_CONST_STR_HEX, h->getText() + astText(#c)); }
    ;

signed_integer_literal
    : ( PLUS! )? u:UINT! { ## = makeNode(NODE_CONST_UINT, u); }
    | MINUS! n:UINT! { ## = makeNode(NODE_CONST_NEG_UINT, n); }
    ;

// ---------------------------------------------------------------- typed literals

temporal_literal
    : date_literal
    | time_literal
    | datetime_literal
    | timestamp_literal
    ;

typed_literal
    : typed_integer_literal
    | typed_approximate_literal
    | typed_binary_literal
    ;

date_literal
    : "date"! s:STRING_LITERAL! { ## = makeNode(NODE_CONST_DATE, s); }
    ;

time_literal
    : "time"! s:STRING_LITERAL! { ## = makeNode(NODE_CONST_TIME, s); }
    ;

datetime_literal
    : "datetime"! s:STRING_LITERAL! { ## = makeNode(NODE_CONST_DATETIME, s); }
    ;

timestamp_literal
    : "timestamp"! s:STRING_LITERAL! { ## = makeNode(NODE_CONST_TIMESTAMP, s); }
    ;

typed_integer_literal
    { int t = 0; }
    : ( "bit"! { t = NODE_CONST_BOOLEAN; }
      | "boolean"! { t = NODE_CONST_BOOLEAN; }
      | "tinyint"! { t = NODE_CONST_INT_BYTE; }
      | "byte"! { t = NODE_CONST_INT_BYTE; }
      | "uchar"! { t = NODE_CONST_INT_BYTE; }
      | "smallint"! { t = NODE_CONST_INT_SHORT; }
      | "short"! { t = NODE_CONST_INT_SHORT; }
      | "ushort"! { t = NODE_CONST_INT_USHORT; }
      | "mediumint"! { t = NODE_CONST_INT_MEDIUM; }
      | "medium"! { t = NODE_CONST_INT_MEDIUM; }
      | "umedium"! { t = NODE_CONST_INT_UMEDIUM; }
      | "integer"! { t = NODE_CONST_INT_LONG; }
      | "int"! { t = NODE_CONST_INT_LONG; }
      | "long"! { t = NODE_CONST_INT_LONG; }
      | "ulong"! { t = NODE_CONST_INT_ULONG; }
      | "bigint"! { t = NODE_CONST_INT_LLONG; }
      | "llong"! { t = NODE_CONST_INT_LLONG; }
      | "ullong"! { t = NODE_CONST_INT_ULLONG; }
      )
      s:STRING_LITERAL! { ## = makeNode(t, s); }
    ;

typed_approximate_literal
    { int t = 0; }
    : ( "float"! { t = NODE_CONST_FLOAT; }
      | "double"! { t = NODE_CONST_DOUBLE; }
      | "money"! { t = NODE_CONST_MONEY; }
      )
      s:STRING_LITERAL! { ## = makeNode(t, s); }
    ;

typed_binary_literal
    { int t = 0; }
    : ( "fixedbinary"! { t = NODE_CONST_BINARY_FIXED; }
      | "varbinary"! { t = NODE_CONST_BINARY_VAR; }
      | "blob"! { t = NODE_CONST_BLOB; }
      | "picture"! { t = NODE_CONST_BLOB_PICTURE; }
      | "tinytext"! { t = NODE_CONST_BLOB_TEXT; }
      | "text"! { t = NODE_CONST_BLOB_TEXT; }
      | "mediumtext"! { t = NODE_CONST_BLOB_TEXT; }
      | "longtext"! { t = NODE_CONST_BLOB_TEXT; }
      )
      s:STRING_LITERAL! { ## = makeNode(t, s); }
    ;

// ---------------------------------------------------------------- names

simple_name
    : IDENT
    | DELIMITED
    ;

object_name
    : simple_name
    ;

view_name
    : simple_name
    ;

authorization_name
    : simple_name
    ;

variable_name
    : simple_name
    | x:"x" { #x->setType(IDENT); }
    ;

target_variable_name
    : variable_name
    ;

string_or_variable_name
    : character_string_literal
    | variable_name
    ;

string_or_variable_operand
    : string_or_variable_name
    ;

uint_or_variable_name
    : UINT
    | variable_name
    ;

enum_value_string
    : character_string_literal
    ;

string_name
    : character_string_literal
    ;

qualified_name
    : ( options { greedy = true; } : object_name DOT! )? object_name
    ;

table_dot_column
    : object_name DOT! object_name
        { ## = makeRoot(NODE_TABLE_DOT_COLUMN, ##); }
    ;

column_name_list
    : object_name ( options { greedy = true; } : { LA(2) == IDENT || LA(2) == DELIMITED }? COMMA! object_name )*
        { ## = makeRoot(NODE_COLUMN_NAME_LIST, ##); }
    ;

view_name_list
    : view_name ( COMMA! view_name )*
        { ## = makeRoot(NODE_VIEW_NAME_LIST, ##); }
    ;

table_name_list
    : object_name ( COMMA! object_name )*
        { ## = makeRoot(NODE_TABLE_NAME_LIST, ##); }
    ;

link_name_list
    : object_name ( COMMA! object_name )*
        { ## = makeRoot(NODE_LINK_NAME_LIST, ##); }
    ;

variable_name_list
    : variable_name ( COMMA! variable_name )*
        { ## = makeRoot(NODE_VARIABLE_NAME_LIST, ##); }
    ;

table_dot_column_list
    : table_dot_column ( COMMA! table_dot_column )*
        { ## = makeRoot(NODE_TABLE_DOT_COLUMN_LIST, ##); }
    ;
