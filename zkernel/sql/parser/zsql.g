// SQL grammar of the native engine: an LL(2) parser that turns the folded
// token stream into syntax trees, one NODE_SQL_STATEMENT (or
// NODE_SQL_STATEMENT_EMPTY for a lone ';') per statement. The vocabulary is
// imported from zsql_tokens.txt, whose order is the token numbering: new
// tokens go at its end.
//
// Where two tokens of look-ahead do not decide, a rule runs a trial parse:
// fixed token sequences as syntactic predicates, whole sub-rules through
// trial(), which remembers each outcome per start token so that nested
// parentheses are tried once per level, not once per path.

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

private:
    // Runs a trial parse of one kind at the next token without building
    // nodes, rewinds, and answers whether it succeeded.
    bool trial(Trial kind)
    {
        const int known = knownTrial(kind);
        if (known >= 0)
            return known == 1;
        bool ok = true;
        const unsigned int m = mark();
        inputState->guessing++;
        try
        {
            switch (kind)
            {
            case kTrialValue:
                common_value_expression();
                ok = !continuesCondition(LA(1));
                break;
            case kTrialValueExpression:
                common_value_expression();
                break;
            case kTrialPredicate:
                predicate();
                break;
            case kTrialCondition:
                search_condition();
                break;
            case kTrialRowConstructor:
                row_value_constructor();
                ok = !continuesValue(LA(1));
                break;
            case kTrialRowElement:
                match(LPAREN);
                row_element();
                break;
            case kTrialWindow:
                window_function_type();
                match(LITERAL_over);
                break;
            case kTrialInValueList:
                // An item that is one literal or name, signed or not, is
                // taken at once: its rule would take it as a lone operand.
                match(LPAREN);
                if (!passLoneListItem())
                    in_value_item();
                while (LA(1) == COMMA)
                {
                    match(COMMA);
                    if (!passLoneListItem())
                        in_value_item();
                }
                match(RPAREN);
                break;
            case kTrialSubqueryMatch:
                if (LA(1) == LITERAL_unique)
                    match(LITERAL_unique);
                if (LA(1) == LITERAL_full || LA(1) == LITERAL_simple || LA(1) == LITERAL_partial)
                    consume();
                table_subquery();
                break;
            case kTrialSelectInto:
                match(LITERAL_select);
                if (LA(1) == LITERAL_distinct || LA(1) == LITERAL_all)
                    consume();
                select_list();
                match(LITERAL_into);
                break;
            default:
                ok = false;
                break;
            }
        }
        catch (ANTLR_USE_NAMESPACE(antlr)RecognitionException&)
        {
            ok = false;
        }
        if (ok && kind == kTrialInValueList)
            rememberTrialEnd(kind, m);
        rewind(m);
        inputState->guessing--;
        rememberTrial(kind, ok);
        return ok;
    }

    // A quoted name is an identifier to the scanner; where only a plain
    // word is a name, it is refused as the grammar's DELIMITED token.
    void requirePlainName(const ANTLR_USE_NAMESPACE(antlr)RefToken& name)
    {
        if (isQuotedName(name))
            throw ANTLR_USE_NAMESPACE(antlr)MismatchedTokenException(
                tokenNames, NUM_TOKENS, name, IDENT, false, getFilename());
    }

    // The node of a labelled token, or null while guessing.
    ANTLR_USE_NAMESPACE(antlr)RefAST tokenNode(const ANTLR_USE_NAMESPACE(antlr)RefToken& t)
    {
        return inputState->guessing == 0 ? astFactory->create(t) : ANTLR_USE_NAMESPACE(antlr)nullAST;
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
                appendPosition(nextTokenStart());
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
    { NestingGuard nesting(*this); }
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

// ---------------------------------------------------------------- BEGIN block and CREATE

begin_block
    : "begin"^ procedural_statement_list ( exception_section )? "end"!
    ;

create_function_aggr
    : IMG_CREATE_FUNCTION_AGGR^ ( "or"! "replace" )? object_name option_assignment_list
    ;

create_binary_link
    : IMG_CREATE_BINARY_LINK^ ( "or"! "replace" )?
      ( "global" | "local" | "temporary" )?
      ( "ram" | "system" )?
      ( "with"! "order" )?
      ( "if"! "not"! "exists" )?
      object_name
      "on"! "tables"! LPAREN! object_name COMMA! object_name RPAREN!
      "as"! link_cardinality "to"! link_cardinality
      ( link_on_delete )?
      ( "owner"! object_name )?
    ;

create_database
    : IMG_CREATE_DATABASE^ ( "if"! "not"! "exists" )? object_name
      ( ( "with" set_property )=> "with"! set_property )?
    ;

create_domain
    : IMG_CREATE_DOMAIN^ object_name "as"! predefined_type ( default_clause )? ( domain_constraint )*
    ;

create_event
    : IMG_CREATE_EVENT^ ( "or"! "replace" )? ( "if"! "not"! "exists" )? object_name
      ( "for"! ( "database"! )? object_name )?
      "on"! "schedule"! event_schedule
      ( "on"! "completion" ( "not" )? "preserve"! )?
      ( "enabled" | "disabled" )?
      ( "comment" character_string_literal )?
      event_body
    ;

create_function
    : IMG_CREATE_FUNCTION^ ( "or"! "replace" )? object_name function_parameter_list returns_clause
      routine_characteristics
      ( "as"! character_string_literal | routine_body )
    ;

create_index
    : IMG_CREATE_INDEX^
      ( IMG_FTS object_name "on"! object_name index_column_name_list
        ( fts_index_options )?
      | ( "unique" )? object_name "on"! object_name ( index_method )? columns_lens_list
      )
    ;

create_keyvalue
    : IMG_CREATE_KEYVALUE^ ( "or"! "replace" )? ( "temporary" )? ( "ram" )? ( "compressed" )?
      ( "if"! "not"! "exists" )? object_name
      ( "for"! ( "table" object_name | "link" object_name | "tables" )
      | "with"! "key" LPAREN! key_value_type_list RPAREN!
      )?
    ;

create_procedure
    : IMG_CREATE_PROCEDURE^ ( "or"! "replace" )? object_name sql_parameter_declaration_list
      ( language_clause )?
      ( "as"! character_string_literal | routine_body )
    ;

create_sequence
    : IMG_CREATE_SEQUENCE^ ( "temporary" )? object_name
      ( "increment" ( "by"! )? signed_integer_literal )?
      ( "minvalue" signed_integer_literal | "no"! "minvalue"! )?
      ( "maxvalue" signed_integer_literal | "no"! "maxvalue"! )?
      ( "start" ( "with"! )? signed_integer_literal )?
      ( "cycle" | "no" "cycle" )?
      ( "with"! "auto" "drop"! )?
    ;

// ---------------------------------------------------------------- procedural statements

procedural_statement_list
    : ( procedural_statement )*
    ;

// A nested block takes no ';': BEGIN is always read as a block here.
procedural_statement
options { generateAmbigWarnings = false; }
    { NestingGuard nesting(*this); }
    : prepare_statement SEMI!
    | control_statement
    | deallocate_statement SEMI!
    | declare_statement SEMI!
    | raise_statement SEMI!
    | cursor_statement SEMI!
    | begin_block
    | execute_statement SEMI!
    | execute_immediate_statement SEMI!
    | { LA(1) == LITERAL_select && trial(kTrialSelectInto) }? select_into_statement SEMI!
    | statement SEMI!
    ;

exception_section
    : "exception"^
      ( options { greedy = true; } : exception_handler )*
      ( "when"! "others" "then"! procedural_statement_list )?
    ;

control_statement
    : case_statement
    | if_statement
    | repeat_statement
    | return_statement SEMI!
    | iterate_statement
    | leave_statement
    | "loop"^ procedural_statement_list IMG_END_LOOP!
    | while_statement
    ;

cursor_statement
    : "open"^ simple_name
    | fetch_statement
    | "close"^ simple_name
    ;

prepare_statement
    : "prepare"^ variable_name "from"! string_or_variable_name
    ;

deallocate_statement
    : ( "drop"! | "deallocate"! ) "prepare"! variable_name
        { ## = makeRoot(NODE_DEALLOCATE, ##); }
    ;

execute_statement
    : "execute"^ variable_name ( using_argument_list )?
    ;

execute_immediate_statement
    : "execute"! "immediate"^ string_or_variable_name ( using_argument_list )?
    ;

declare_statement
    : ( "declare" simple_name "cursor" )=> declare_cursor_statement
    | declare_variable_statement
    ;

// ---------------------------------------------------------------- control flow

case_statement
    { int root = NODE_CASE_SEARCHED; }
    : "case"!
      ( ( "when" search_condition "then"! procedural_statement_list )+
      | expr ( "when" expr "then"! procedural_statement_list )+ { root = NODE_CASE_SIMPLE; }
      )
      ( "else" procedural_statement_list )?
      IMG_END_CASE!
        { ## = makeRoot(root, ##); }
    ;

if_statement
    : "if"^ search_condition "then"! procedural_statement_list
      ( "elseif" search_condition "then"! procedural_statement_list )*
      ( "else" procedural_statement_list )?
      IMG_END_IF!
    ;

while_statement
    : "while"^ search_condition "do"! procedural_statement_list IMG_END_WHILE!
    ;

repeat_statement
    : "repeat"^ procedural_statement_list "until"! search_condition IMG_END_REPEAT!
    ;

iterate_statement
    : "iterate"^ ( ( simple_name )=> simple_name )?
    ;

leave_statement
    : "leave"^ ( ( simple_name )=> simple_name )?
    ;

// No root: the value follows the "return" node as its sibling.
return_statement
    : "return" ( expr )?
    ;

// ---------------------------------------------------------------- cursors, variables, errors

declare_cursor_statement
    : "declare"! simple_name "cursor"! "for"!
      ( ( variable_name SEMI )=> variable_name
      | query_statement
      )
        { ## = makeRoot(NODE_DECLARE_CURSOR, ##); }
    ;

declare_variable_statement
    : "declare"! names:variable_name_list! type:data_type! ( value:default_clause! )?
        { ## = makeTree(NODE_DECLARE_VARIABLE, {#type, #value, #names}); }
    ;

fetch_statement
    : "fetch"^ ( fetch_orientation )? ( "from"! )? simple_name "into"! variable_name_list
    ;

fetch_orientation
    : "next"
    | "prior"
    | "first"
    | "last"
    | "forward"
    | "backward"
    | ( "absolute" | "relative" ) n:UINT { checkCount(n); }
    ;

select_into_statement
    { bool pivot = false; }
    : "select"^ ( set_quantifier )? select_list "into" into_variable_list ( pivot = table_expression )?
        {
            if (pivot)
                appendChild(currentAST, makeNode(NODE_PIVOT_FLAG));
            ## = makeRoot(NODE_SELECT_INTO, ##);
        }
    ;

into_variable_list
    : variable_name_list
    ;

raise_statement
    : ( "raise"! | "raiseerror"! ) ( error_code ( COMMA! expr )? )?
        { ## = makeRoot(NODE_RAISE_ERROR, ##); }
    ;

error_code
    : ( u:UINT! { ## = makeNode(NODE_EXCEPTION_ERRORCODE, u); }
      | f:NUM_FLOAT! { ## = makeNode(NODE_EXCEPTION_ERRORCODE, f); }
      | i:IDENT! { requirePlainName(i); ## = makeNode(NODE_EXCEPTION_ERRORCODE, i); }
      | s:SQLSTATE! { ## = makeNode(NODE_EXCEPTION_ERRORCODE, s); }
      )
    ;

exception_handler
    : "when" error_code ( ( COMMA! | "or"! ) error_code )* "then"! procedural_statement_list
    ;

using_argument_list
    : "using"^ variable_name_list
    ;

// ---------------------------------------------------------------- queries and data change

// Flat: the query's tree, then the FOR clause's nodes.
query_statement
    : query_expression ( for_clause )?
    ;

with_statement
    : "with"^ with_query_body
    ;

insert_into
    : IMG_INSERT_INTO^ object_name insert_source
      ( "on"! "duplicate"! "key"! "update" set_clause_list )?
      ( returning_clause )?
    ;

update_statement
    : "update"^ object_name "set"! set_clause_list ( "where"! search_condition )?
    ;

delete_statement
    : "delete"^ "from"! object_name ( "where"! search_condition )?
    ;

truncate_statement
    : "truncate"^ ( "table"! )? object_name
    ;

// Flat: "merge", target, [alias], "using", source (a name or a subquery),
// [alias], the join condition, then the WHEN clauses.
merge_statement
    : "merge" ( "into"! )? object_name ( ( "as"! )? object_name )?
      "using" ( table_subquery | object_name ) ( ( "as"! )? object_name )?
      join_specifier
      ( merge_when_clause )+
    ;

assignment_statement
    : ( "set"! )?
      ( ( variable_name_list ( EQUAL | ASSIGN | COLON EQUAL ) ( IMG_GET_PROPERTY | "select" ) )=>
        variable_name_list ( EQUAL! | ASSIGN! | COLON! EQUAL! ) query_statement
      | set_assignment_list
          { ## = makeRoot(NODE_ASSIGN_SIMPLE_LIST, ##); }
      )
    ;

// ---------------------------------------------------------------- CREATE TABLE, VIEW, SCHEMA, TYPE, TRIGGER

create_table
    : IMG_CREATE_TABLE^ ( "or"! "replace" )?
      ( ( "global" | "local" ) "temporary" | "temporary" )?
      ( "ram" | "system" )?
      ( "if"! "not"! "exists" )?
      object_name
      ( table_element_list ( "on"! "commit"! ( "delete" | "preserve" ) "rows"! )?
      | "as"! query_statement
      )
    ;

create_view
    : IMG_CREATE_VIEW^ ( "or"! "replace" )? ( "temporary" )? object_name ( "if"! "not"! "exists" )?
      view_definition_body
    ;

create_schema
    : IMG_CREATE_SCHEMA^ ( "if"! "not"! "exists" )? schema_name_clause
    ;

create_type
    : IMG_CREATE_TYPE^ ( "or"! "replace" )? ( "if"! "not"! "exists" )? user_defined_type_body
    ;

create_trigger
    : IMG_CREATE_TRIGGER^ ( "or"! "replace" )? ( "if"! "not"! "exists" )? object_name trigger_action_time
      ( dml_trigger_event
      | ddl_trigger_event
      | database_trigger_event
      )
      routine_body
    ;

// ---------------------------------------------------------------- ALTER

alter_table
    : IMG_ALTER_TABLE^ object_name alter_table_action ( COMMA! alter_table_action )*
    ;

alter_view
    : IMG_ALTER_VIEW^ object_name view_definition_body
    ;

alter_schema
    : IMG_ALTER_SCHEMA^ object_name ( "rename" simple_name | "owner" "to"! simple_name )
    ;

alter_domain
    : IMG_ALTER_DOMAIN^ object_name alter_domain_action
    ;

alter_type
    : IMG_ALTER_TYPE^ qualified_name alter_type_action
    ;

alter_link
    : IMG_ALTER_LINK^ object_name alter_link_action
    ;

alter_trigger
    : IMG_ALTER_TRIGGER^ object_name ( "enable" | "disable" )
    ;

alter_event
    : IMG_ALTER_EVENT^ object_name
      ( "on"! "schedule"! event_schedule )?
      ( "rename" "to"! object_name )?
      ( "on"! "completion" ( "not" )? "preserve"! )?
      ( "comment" character_string_literal )?
      ( "enabled" | "disabled" )?
      ( event_body )?
    ;

// ---------------------------------------------------------------- DROP

drop_table
    : IMG_DROP_TABLE^ ( "if"! "exists" )? object_name ( drop_behavior )?
    ;

drop_view
    : IMG_DROP_VIEW^ ( "if"! "exists" )? view_name_list ( drop_behavior )?
    ;

drop_type
    : IMG_DROP_TYPE^ ( "if"! "exists" )? qualified_name ( drop_behavior )?
    ;

drop_domain
    : IMG_DROP_DOMAIN^ object_name ( drop_behavior )?
    ;

drop_schema
    : IMG_DROP_SCHEMA^ object_name ( drop_behavior )?
    ;

drop_sequence
    : IMG_DROP_SEQUENCE^ object_name
    ;

drop_index
    {
        if (LA(2) != IDENT && LA(2) != DELIMITED)
            throw ANTLR_USE_NAMESPACE(antlr)NoViableAltException(LT(1), getFilename());
    }
    : IMG_DROP_INDEX^ object_name "on"! object_name
    ;

drop_keyvalue
    : IMG_DROP_KEYVALUE^ ( "if"! "exists" )? object_name ( "of"! ( "table" | "link" ) object_name )?
    ;

drop_database
    : IMG_DROP_DATABASE^ ( "if"! "exists" )? object_name
    ;

drop_event
    : IMG_DROP_EVENT^ ( "if"! "exists" )? object_name
    ;

drop_function
    : IMG_DROP_FUNCTION^ ( "if"! "exists" )? object_name
    ;

drop_function_aggr
    : IMG_DROP_FUNCTION_AGGR^ ( "if"! "exists" )? object_name
    ;

drop_link
    : IMG_DROP_LINK^ ( "if"! "exists" )? object_name
    ;

drop_procedure
    : IMG_DROP_PROCEDURE^ ( "if"! "exists" )? object_name
    ;

drop_trigger
    : IMG_DROP_TRIGGER^ ( "if"! "exists" )? object_name
    ;

drop_project
    : IMG_DROP_PROJECT^ ( "if"! "exists" )? object_name
    ;

drop_behavior
    : "cascade"
    | "restrict"
    ;

// ---------------------------------------------------------------- transactions, properties, USE, PRINT, channels

begin_transaction
    : IMG_BEGIN_TRANSACTION^ ( ( simple_name )=> simple_name )?
    ;

commit_statement
    : "commit"^ ( "work"! )?
    ;

rollback_statement
    : "rollback"^ ( "work"! )?
    ;

set_transaction
    : IMG_SET_TRANSACTION^ transaction_mode ( COMMA! transaction_mode )*
    ;

set_property
    : IMG_SET_PROPERTY^ property_name_list ( "of"! property_object )? "to" property_value_list
    ;

use_statement
    : "use"^ ( "database"! )? object_name
    ;

print_statement
    : "print"^ expr
    ;

channel_statement
    : ( "subscribe"^ | "unsubscribe"^ ) "channel"! expr
    | "notify"^ "channel"! expr "with"! expr
    ;

// ---------------------------------------------------------------- links and key-value stores

link_records
    : IMG_LINK_RECORDS^ record_list "of"! object_name
      "with"! ( "each" )? ( "record"! | "records"! ) record_list "of"! object_name
      ( "using" object_name )?
      ( "if"! "not"! "exists" )?
    ;

unlink_records
    : IMG_UNLINK_RECORDS^ record_list "of"! object_name
      "from"! ( "each" )? ( "record"! | "records"! )
      ( options { greedy = true; } : record_list )?
      ( "of"! object_name )?
      ( "using" object_name )?
      ( "if"! "exists" )?
    ;

copy_links
    : "copy"! "links"^ "from"! object_name ( "and"! object_name )? "to" object_name ( "and"! object_name )?
    ;

convert_rdblink
    : "convert"! "rdblink"^ table_dot_column EQUAL! table_dot_column "into"! column_reference
    ;

keyvalue_statement
    : "keyvalue"^ object_name ( "of"! ( "table" | "link" ) object_name )?
      ( ( "insert" | "update" | "upsert" ) LPAREN! kv_pair_list RPAREN!
        ( "for"! ( "record"! )? ( n:UINT { checkCount(n); } | kv_record_list ) )?
      | "delete" ( "like" | "rlike" )? LPAREN! kv_key_list RPAREN!
      | "get" ( "like" | "rlike" )? LPAREN! kv_key_list RPAREN! ( limit_clause )?
      )
    ;

// ---------------------------------------------------------------- users and privileges

user_create
    : IMG_CREATE_USER! user_definition ( COMMA! user_definition )*
        {
            if (inputState->guessing == 0)
                ## = makeRoot(NODE_USER_CREATE, ##);
        }
    ;

user_drop
    : IMG_DROP_USER! object_name ( COMMA! object_name )*
        { ## = makeRoot(NODE_USER_DROP, ##); }
    ;

set_password
    : IMG_SET_PASSWORD^ "of"! ( "user"! )? object_name
      ( "identified"! "by"! character_string_literal )?
      "to" character_string_literal
    ;

grant_statement
    : "grant"^ privilege_specifier "to"! grantee_list
    ;

revoke_statement
    : "revoke"^ privilege_specifier "from"! grantee_list
    ;

// ---------------------------------------------------------------- backup, restore, clone

backup_database
    : IMG_BACKUP_DATABASE^ backup_tail
    ;

backup_project
    : IMG_BACKUP_PROJECT^ backup_tail
    ;

// Flat: [name], [target], ["diagnose"].
backup_tail
    : ( options { greedy = true; } : object_name )?
      ( "to"! string_or_variable_operand )?
      ( ( "with" "diagnose" )=> "with"! "diagnose" )?
    ;

backup_database_sqlite
    : IMG_BACKUP_DATABASE_SQLITE^ object_name
    ;

backup_database_duckdb
    : IMG_BACKUP_DATABASE_DUCKDB^ object_name
    ;

restore_backup_database
    : IMG_RESTORE_BACKUP_DATABASE^ restore_tail
    ;

restore_backup_database_sqlite
    : IMG_RESTORE_BACKUP_DATABASE_SQLITE^ restore_tail
    ;

restore_backup_database_duckdb
    : IMG_RESTORE_BACKUP_DATABASE_DUCKDB^ restore_tail
    ;

restore_backup_project
    : IMG_RESTORE_BACKUP_PROJECT^ restore_tail
    ;

// Flat: name, source, ["as", new name].
restore_tail
    : object_name "from"! string_or_variable_operand ( "as" object_name )?
    ;

clone_database
    : IMG_CLONE_DATABASE^ ( "data"! | "structure" )? "to"! string_or_variable_operand
      ( ( "with" set_property )=> "with"! set_property )?
    ;

clone_project
    : IMG_CLONE_PROJECT^ "to"! string_or_variable_operand
      ( ( "with" set_property )=> "with"! set_property )?
    ;

// ---------------------------------------------------------------- maintenance, registration, server services

diagnose_statement
    : "diagnose"^
      ( "database"!
      | "table" table_name_list
      | "link" link_name_list
      | "field" table_dot_column_list
      )
      ( diagnose_level )?
      ( options { greedy = true; } : string_or_variable_operand )?
    ;

repair_statement
    : "repair"^ ( "database"! | "table" table_name_list | "field" table_dot_column_list )
    ;

reindex_statement
    : "reindex"^ ( "database"! | "table" table_name_list | "field" table_dot_column_list )
    ;

register_database
    : IMG_REGISTER_DATABASE object_name
    ;

unregister_database
    : IMG_UNREGISTER_DATABASE object_name
    ;

register_project
    : IMG_REGISTER_PROJECT view_name
    ;

unregister_project
    : IMG_UNREGISTER_PROJECT view_name
    ;

drop_connections
    : IMG_DROP_CONNECTIONS ( "for"! | "of"! ) "database"! object_name
    ;

drop_log
    : IMG_DROP_LOG ( string_name | "all" )
    ;

// Flat: "report", project, report, "from", source, "using", source, then
// the optional parts, each led by its marker node.
report_statement
    : "report" object_name DOT! object_name
      "from" string_or_variable_operand
      "using" string_or_variable_operand
      ( "as"! ( "pdf" | "html" | "svg" | "jpg" | "png" | "odt" ) )?
      ( "pages" uint_or_variable_name "to"! uint_or_variable_name )?
      ( "encode" "base64" )?
      ( "execute" string_or_variable_name )?
      ( ( "with" simple_name )=> "with" report_parameter_list )?
    ;

mail_statement
    : "__mail"^
      "__from"! string_or_variable_name
      "__to"! string_or_variable_name
      ( "__cc" string_or_variable_name )?
      ( "__bcc" string_or_variable_name )?
      "__subject"! string_or_variable_name
      "__body"! string_or_variable_name
      ( "__attach" attachment_list )?
      "__smtp"! string_or_variable_name
      "__port"! uint_or_variable_name
      ( "__timeout" uint_or_variable_name )?
      ( "__user" string_or_variable_name "__password"! string_or_variable_name )?
      ( "__ssl" ( variable_name | truth_value ) )?
    ;

send_udp_message_statement
    : "__send_udp_message"^
      "__host"! string_or_variable_name
      "__port"! uint_or_variable_name
      "__body"! string_or_variable_name
    ;

// ---------------------------------------------------------------- query expressions

query_expression
    { NestingGuard nesting(*this); }
    : query_expression_body ( options { greedy = true; } : order_by_clause )? ( limit_clause )?
        { ## = makeRoot(NODE_QUERY_EXPRESSION, ##); }
    ;

query_expression_body
    : query_term ( ( "union"^ | "except"^ ) ( "all" )? query_term )*
    ;

query_term
    : query_primary ( "intersect"^ ( "all" )? query_primary )*
    ;

query_primary
    { bool pivot = false; static_cast<void>(pivot); }
    : get_property_query
    | show_query
    | values_constructor
    | query_specifier
    | "table"^ simple_name
    | "link"^ simple_name
    | recursive_link_query
    | ( "call" simple_name )=> call_query
    | ( simple_name LPAREN )=> routine_invocation
    | pivot = joined_table[true]
    ;

order_by_clause
    : "order"^ "by"! sort_specifier_list
    ;

limit_clause
    : "limit"^ n:UINT { checkCount(n); }
      ( COMMA! m:UINT { checkCount(m); }
      | "offset" o:UINT { checkCount(o); }
      )?
    ;

call_query
    : "call"^ routine_invocation
    ;

table_subquery
    : LPAREN! query_expression RPAREN!
    ;

// ---------------------------------------------------------------- SELECT

query_specifier
    { bool pivot = false; }
    : "select"^ ( set_quantifier )? select_list ( pivot = table_expression )?
        {
            if (pivot)
                appendChild(currentAST, makeNode(NODE_PIVOT_FLAG));
        }
    ;

set_quantifier
    : "distinct"
    | "all"
    ;

select_list
    : select_sublist ( COMMA! select_sublist )*
        { ## = makeRoot(NODE_SELECT_LIST, ##); }
    ;

select_sublist
    : ( STAR | DSTAR
      | ( simple_name DOT ( STAR | DSTAR ) )=> simple_name DOT! ( STAR | DSTAR )
      | { LA(1) == LITERAL_null && !continuesCondition(LA(2)) }? "null"
        ( options { greedy = true; } : column_alias )?
      | { isLoneValue() }? expr ( options { greedy = true; } : column_alias )?
      | value_or_condition ( options { greedy = true; } : column_alias )?
      )
        { ## = makeRoot(NODE_SELECT_ELEM_LIST, ##); }
    ;

column_alias
    : ( "as"! )? ( character_string_literal | simple_name )
    ;

// Flat: "from", ["where"], ["group"], ["having"], ["window"].
table_expression returns [bool pivot = false]
    : pivot = from_clause ( where_clause )? ( group_by_clause )? ( having_clause )? ( window_clause )?
    ;

where_clause
    : "where"^ search_condition
    ;

having_clause
    : "having"^ search_condition
    ;

// "rollup" goes before the keys though it is written after them.
group_by_clause
    : g:"group"! "by"! keys:grouping_element_list!
      ( ( "with" "rollup" )=> "with"! r:"rollup"! )?
        { ## = makeTree(#g, {#r, #keys}); }
    ;

grouping_element_list
    : sort_key ( COMMA! sort_key )*
    ;

sort_key
    : UINT
    | column_reference
    ;

window_clause
    : "window"^ window_definition ( COMMA! window_definition )*
    ;

// The trees of a definition that starts from another window would read as
// an empty definition followed by one of that name: it is refused, as the
// same start inside OVER is.
window_definition
    : simple_name "as"! LPAREN!
      ( simple_name! { RefuseWindowOverNamedWindow(); } )?
      ( window_partition_clause )? ( order_by_clause )? ( window_frame_clause )?
      RPAREN!
    ;

// ---------------------------------------------------------------- FROM, joins, PIVOT

from_clause returns [bool pivot = false]
    { bool p = false; }
    : "from"^ ( "distinct" )? p = joined_table[false] { pivot = pivot || p; }
      ( COMMA! p = joined_table[false] { pivot = pivot || p; } )*
    ;

joined_table[bool asQuery] returns [bool pivot = false]
    { bool noJoin = true; bool subquery = false; bool rightSubquery = false; static_cast<void>(rightSubquery); }
    : subquery = non_join_table
      ( options { greedy = true; } :
        ( n:"natural"! )? ( type:join_type! )? j:"join"! rightSubquery = right:non_join_table!
        ( ( "on" | "using" )=> joinCondition:join_specifier! )?
          {
              ## = makeTree(#j, {##, #right, #joinCondition, #n, #type});
              noJoin = false;
              // The labels outlive the loop's turn: a JOIN without a kind,
              // condition or NATURAL must not take the last one's.
              #n = ANTLR_USE_NAMESPACE(antlr)nullAST;
              #type = ANTLR_USE_NAMESPACE(antlr)nullAST;
              #joinCondition = ANTLR_USE_NAMESPACE(antlr)nullAST;
          }
      | "pivot"^ pivot_clause "as"! simple_name { pivot = true; }
      )*
        {
            if (asQuery && noJoin && !subquery)
                throw ANTLR_USE_NAMESPACE(antlr)NoViableAltException(LT(1), getFilename());
        }
    ;

non_join_table returns [bool subquery = false]
    : ( table_subquery ( options { greedy = true; } : table_alias )? { subquery = true; }
      | "call"! routine_invocation ( options { greedy = true; } : table_alias )?
          { ## = makeRoot(NODE_TABLE_FUNCTION, ##); }
      | ( simple_name LPAREN )=> routine_invocation ( options { greedy = true; } : table_alias )?
          { ## = makeRoot(NODE_TABLE_FUNCTION, ##); }
      | ( ( simple_name DOT )=> simple_name DOT^ simple_name | simple_name )
        ( options { greedy = true; } : table_alias )?
      )
        { ## = makeRoot(NODE_NON_JOIN_TABLE, ##); }
    ;

table_alias
    : ( "as"! )? simple_name
    ;

join_type
    : ( "left" | "right" | "full" ) ( "outer"! )?
    | "inner"
    | "cross"
    ;

join_specifier
    : "using"^ LPAREN! column_name_list RPAREN!
    | "on"^
      ( { endsLinkName() }? simple_name ( "to"! ( "ParentDirection" | "ChildDirection" ) )?
      | search_condition
      )
    ;

routine_invocation
    : simple_name LPAREN! ( function_argument ( COMMA! function_argument )* )? RPAREN!
    ;

pivot_clause
    : LPAREN! general_set_function "for"! simple_name "in"! LPAREN! pivot_value_list RPAREN! RPAREN!
    ;

pivot_value_list
    : column_name_list
    ;

// ---------------------------------------------------------------- windows

window_specifier
    : LPAREN! window_specifier_details RPAREN!
    ;

window_specifier_details
    : ( simple_name )? ( window_partition_clause )? ( order_by_clause )? ( window_frame_clause )?
    ;

window_partition_clause
    : "partition"^ "by"! window_partition_column ( COMMA! window_partition_column )*
    ;

window_partition_column
    : column_reference
    ;

sort_specifier_list
    : sort_specifier ( COMMA! sort_specifier )*
    ;

window_frame_clause
    : window_frame_units window_frame_extent ( window_frame_exclusion )?
    ;

window_frame_units
    : "rows"
    | "range"
    ;

window_frame_extent
    : window_frame_start
    | window_frame_between
    ;

window_frame_start
    : IMG_UNBOUNDED_PRECEDING
    | IMG_CURRENT_ROW
    | window_frame_value "preceding"^
    ;

window_frame_between
    : "between"^ window_frame_bound "and"! window_frame_bound
    ;

window_frame_bound
    : IMG_UNBOUNDED_PRECEDING
    | IMG_UNBOUNDED_FOLLOWING
    | IMG_CURRENT_ROW
    | window_frame_value ( "preceding"^ | "following"^ )
    ;

window_frame_value
    : n:UINT { checkCount(n); }
    | binding
    ;

window_frame_exclusion
    : "exclude"^
      ( c:IMG_CURRENT_ROW! { appendChild(currentAST, makeNode(LITERAL_current, c)); }
      | "group"
      | "ties"
      | "no" "others"!
      )
    ;

// ---------------------------------------------------------------- recursive link queries

// Flat: the walking keyword first, every other part its sibling.
recursive_link_query
    : ( "descendants" | "ascendants" | "ancestors" | "brothers" ) "of"! link_start_record
      ( ( "on" | "to" ) ( "last" "level"! | "level"! ( n:UINT { checkCount(n); } | variable_name ) ) )?
      "using"!
      ( { endsLinkName() }? simple_name
      | search_condition
      )
      ( ( "with" ( "root" | "roots" ) )=> "with"! ( "root" | "roots" ) )?
      ( ( "with" ( "column" | "columns" ) )=> "with"! ( "column" | "columns" )
        recursive_column_item ( COMMA! recursive_column_item )*
      )?
    ;

link_start_record
    : n:UINT { checkCount(n); }
    | variable_name
    | LPAREN! search_condition RPAREN!
    ;

recursive_column_item
    : ( "level" | "is_leaf" ) ( "as"! )? ( ( simple_name )=> simple_name )?
    ;

// ---------------------------------------------------------------- SHOW and GET PROPERTY

show_query
    : ( IMG_SHOW_BACKUPS^
      | IMG_SHOW_CHANNELS^
      | IMG_SHOW_CONNECTIONS^
      | IMG_SHOW_DATABASES^
      | IMG_SHOW_LOGS^
      | IMG_SHOW_PROJECTS^
      | IMG_SHOW_USERS^
      | IMG_SHOW_VARIABLES^
      | IMG_SHOW_ZERRORS^
      | IMG_SHOW_ZKEYWORDS^
      )
    | ( IMG_SHOW_CHECKS^ | IMG_SHOW_COLUMNS^ | IMG_SHOW_CONSTRAINTS^ | IMG_SHOW_INDEXES^ )
      ( "from"! | "of"! ) simple_name ( ( "from"! | "of"! ) simple_name )?
    | ( IMG_SHOW_EVENTS^
      | IMG_SHOW_INDEX_STYLES^
      | IMG_SHOW_SEQUENCES^
      | IMG_SHOW_TABLES^
      | IMG_SHOW_TYPES^
      | IMG_SHOW_ZEXTENSIONS^
      | IMG_SHOW_ZIDENTS^
      )
      ( ( "from"! | "of"! ) simple_name )?
    | IMG_SHOW_PROCEDURES^ ( "all" )? ( ( "from"! | "of"! ) simple_name )?
    | ( IMG_SHOW_KEYVALUES^ | IMG_SHOW_LINKS^ | IMG_SHOW_TRIGGERS^ ) keyvalue_location
    | IMG_SHOW_GRANTS^ ( options { greedy = true; } : ( "for"! | "of"! ) user_reference )?
    | IMG_SHOW_PROPERTIES^ ( "of"! property_object )?
    | IMG_SHOW_SERVER_LOG^ n:UINT { checkCount(n); } ( COMMA! m:UINT { checkCount(m); } )?
      ( "from"! ( "end"! | "start" ) )?
      ( ( "for" STRING_LITERAL )=> "for"! character_string_literal )?
    | IMG_SHOW_STATUS^ ( options { greedy = true; } : ( "for"! | "of"! ) status_target )?
    ;

status_target
    : "database" ( options { greedy = true; } : d:IDENT { requirePlainName(d); } )?
    | ( "table" | "link" | "index" ) n:IDENT { requirePlainName(n); }
    | ( "column" | "field" ) table_dot_column
    | "server"
    ;

get_property_query
    : IMG_GET_PROPERTY^ property_name_list ( "of"! property_object )?
    ;

// ---------------------------------------------------------------- query output clauses, WITH, transaction modes

for_clause
    : ( "for" "json" )=> "for"! "json"
    | for_xml_clause
    | for_report_clause
    ;

for_xml_clause
    : "for"! "xml" ( "auto" | "raw" ) ( COMMA! )? ( "element" | "elements" )?
      ( options { greedy = true; } : ( "with"! | "use"! )? "cdata" )?
    ;

for_report_clause
    : "for"! "report" simple_name DOT! simple_name
      ( "as"! ( "pdf" | "html" | "svg" | "jpg" | "png" | "odt" ) )?
      ( "pages" uint_or_variable_name "to"! uint_or_variable_name )?
      ( "encode" "base64" )?
    ;

with_query_body
    : simple_name LPAREN! column_name_list RPAREN! "as"! LPAREN! query_expression RPAREN! query_statement
    ;

transaction_mode
    : transaction_access_mode
    | "isolation"! "level"! isolation_level
    ;

transaction_access_mode
    : "read"! ( "only" | "write" )
    ;

isolation_level
    : "read"! ( "uncommitted" | "committed" )
    | "repeatable" "read"!
    | "serializable"
    ;

// ---------------------------------------------------------------- value expressions

expr
    { NestingGuard nesting(*this); }
    : ( { isLoneOperand() }? lone_operand
      | additive_expression ( ( SHIFT_LEFT^ | SHIFT_RIGHT^ ) additive_expression )*
      )
        { ## = makeRoot(NODE_EXPR, ##); }
    ;

// A name, an unsigned number or a string that the next token does not extend
// (a string followed by another is one string, which goes the long way): the
// node that every operator level between here and the primary would hand up
// as it is, made without passing through them.
lone_operand
    : unsigned_numeric_literal
    | character_string_literal
    // A name's node is made from its record before the name is matched, so
    // that no token is issued for it.
    | { ## = makeRoot(NODE_COLUMN_REFERENCE, astFactory->createNext()); } IDENT!
    | { ## = makeRoot(NODE_COLUMN_REFERENCE, astFactory->createNext()); } DELIMITED!
    ;

common_value_expression
    : expr
    ;

additive_expression
    : multiplicative_expression ( ( PLUS^ | MINUS^ | CONCAT^ ) multiplicative_expression )*
    ;

multiplicative_expression
    : unary_expression ( ( STAR^ | SLASH^ | PERCENT^ ) unary_expression )*
    ;

unary_expression
    : ( PLUS! | m:MINUS^ { #m->setType(NODE_UNARY_MINUS); } )? postfix_cast_expression
    ;

// Flat: the operand, then NODE_PG_CAST when a cast follows.
postfix_cast_expression
    : function_value_primary ( pg_cast )?
    ;

function_value_primary
    : position_function
    | length_function
    | string_value_function
    | xml_function
    | ( function_call_start )=> function_call
    | primary_with_suffix
    ;

// Only read in trials: a name that calls a function. A name of a
// user-defined aggregate is retyped here and fails the trial.
function_call_start
    : ( n:IDENT { notUdfAggregate(n) }? | d:DELIMITED { notUdfAggregate(d) }? ) LPAREN
    | keyword_function_name LPAREN
    ;

function_call
    : ( simple_name | keyword_function_name )
      LPAREN! ( function_argument ( COMMA! function_argument )* )? RPAREN!
        { ## = makeRoot(NODE_FUNC, ##); }
    ;

// Keywords that also name functions; their node is retyped to a name.
keyword_function_name
    : ( "left" | "log" | "right" | "not" | "replace" | "insert" | "repeat" | "truncate" )
        { ##->setType(IDENT); }
    ;

function_argument
    : ( ( "not" )? "null" )=> ( "not"! )? "null"
    | expr
    ;

primary_with_suffix
    : value_expression_primary ( field_reference | array_bounds )?
    ;

value_expression_primary
    : ( LPAREN )=> LPAREN! expr RPAREN!
    | nonparenthesized_primary
    ;

nonparenthesized_primary
    : unsigned_value_specifier
    | column_reference
    | scalar_subquery
    | array_value_primary
    | dollar_parameter
    | case_abbreviation
    | case_expression
    | if_expression
    | cast_specifier
    | truth_value
    | { trial(kTrialWindow) }? window_function
    | set_function_specifier
    ;

field_reference
    : DOT! simple_name
        { ## = makeRoot(NODE_FIELD_REFERENCE, ##); }
    ;

array_bounds
    : array_slice
        { ## = makeRoot(NODE_ARRAY_BOUNDS, ##); }
    ;

array_slice
    { int root = NODE_ARRAY_SLICE; }
    : LBRACK!
      ( ( COLON ( RBRACK | expr ) )=> COLON ( expr )?
      | expr ( COLON ( expr )? | { root = NODE_ARRAY_BOUND; } )
      )
      RBRACK!
        { ## = makeRoot(root, ##); }
    ;

scalar_subquery
    : LPAREN! query_expression RPAREN!
    ;

array_value_primary
    : array_constructor
    ;

array_constructor
    : ( "array" LBRACK )=> array_value_constructor
    | array_by_query
    ;

array_value_constructor
    : "array"! array_element_list
    ;

array_by_query
    : "array"! LPAREN! query_expression ( order_by_clause )? RPAREN!
        { ## = makeRoot(NODE_ARRAY_BY_QUERY, ##); }
    ;

array_element_list
    { NestingGuard nesting(*this); }
    : LBRACK! array_element ( COMMA! array_element )* RBRACK!
        { ## = makeRoot(NODE_ARRAY_VALUE, ##); }
    ;

array_element
    : expr
    | array_element_list
    | "null"
    ;

// ---------------------------------------------------------------- built-in function forms

position_function
    : "position"^ LPAREN! function_argument "in"! function_argument RPAREN!
    ;

length_function
    : ( "char_length"^ | "character_length"^ | "octet_length"^ | "bit_length"^ )
      LPAREN! function_argument RPAREN!
    ;

string_value_function
    : substring_function
    | fold_function
    | trim_function
    ;

substring_function
    : "substring"^ LPAREN! function_argument "from"! function_argument ( "for"! function_argument )? RPAREN!
    ;

fold_function
    : ( "upper"^ | "lower"^ ) LPAREN! function_argument RPAREN!
    ;

trim_function
    : "trim"^ LPAREN! ( trim_specifier )? trim_operands RPAREN!
    ;

trim_specifier
    : "leading"
    | "trailing"
    | "both"
    ;

// The string to trim comes first, the characters to trim second.
trim_operands
    : a:function_argument! ( "from"! b:function_argument! )?
        { ## = #b ? makeTree(NODE_TRIM_ARGS, {#b, #a}) : makeTree(NODE_TRIM_ARGS, {#a}); }
    ;

xml_function
    : xmlelement_function
    | xmlforest_function
    ;

current_timestamp_function
    : "current_timestamp" ( ( LPAREN UINT RPAREN )=> LPAREN! UINT! RPAREN! )?
    ;

general_set_function
    { const std::uint32_t start = lastEndPosition(); }
    : name:general_set_function_name! LPAREN! ( set_quantifier )? function_argument RPAREN!
        { ## = makeTree(#name, {##, makeNode(NODE_EXPR_RANGE, SourceRangeText(start))}); }
    ;

// ---------------------------------------------------------------- column references, parameters and value operands

column_reference
    : ( ( "new" | "old" ) DOT! simple_name
      | simple_name
        ( ( DOT simple_name )=> DOT! simple_name ( ARROW! column_reference_step )*
        | ( ARROW column_reference_step )*
        )
      )
        { ## = makeRoot(NODE_COLUMN_REFERENCE, ##); }
    ;

column_reference_step
    : simple_name
    | STAR
    | DSTAR
    ;

unsigned_value_specifier
    : unsigned_numeric_literal
    | general_literal
    | general_value_specifier
    ;

general_value_specifier
    : "current_user"
    | "session_user"
    | "system_user"
    | "user"
    | "value"
    | binding
    ;

binding
    : QUESTION!
        {
            ++mStatementCount;
            ## = makeNode(NODE_BINDING, std::to_string(mStatementCount));
        }
    | COLON! { ## = makeNextNode(NODE_BINDING); } UINT!
    ;

// Flat: "$" and the two numbers.
dollar_parameter
    : DOLLAR LPAREN! UINT COMMA! UINT RPAREN!
    ;

truth_value
    : "true"
    | "false"
    | "unknown"
    ;

contextually_typed_value
    : null_or_empty_collection
    | "default"
    ;

null_or_empty_collection
    : empty_collection
    | "null"
    ;

empty_collection
    : ( "array" | "multiset" ) LBRACK! RBRACK!
    ;

// ---------------------------------------------------------------- conditional expressions and casts

// No root: "if", the condition and both values are siblings. A lone NULL
// condition is its "null" node.
if_expression
    : "if" LPAREN!
      ( { LA(1) == LITERAL_null && LA(2) == COMMA }? "null"
      | search_condition
      )
      COMMA! result_value COMMA! result_value RPAREN!
    ;

cast_specifier
    : "cast"^ LPAREN! result_value "as"! cast_target RPAREN!
    ;

pg_cast
    : DCOLON! cast_target
        { ## = makeRoot(NODE_PG_CAST, ##); }
    ;

cast_target
    : data_type
    ;

// An argument may be NULL, as a result of CASE may.
case_abbreviation
    : "nullif"^ LPAREN! result_value COMMA! result_value RPAREN!
    | "coalesce"^ LPAREN! result_value ( COMMA! result_value )* RPAREN!
    ;

case_expression
    : "case"^ ( searched_case | simple_case ) "end"!
    ;

simple_case
    : case_operand ( simple_when_clause )+ ( else_clause )?
    ;

searched_case
    : ( searched_when_clause )+ ( else_clause )?
    ;

simple_when_clause
    : "when"^ case_operand "then"! result_value
    ;

searched_when_clause
    : "when"^ search_condition "then"! result_value
    ;

else_clause
    : "else"! result_value
    ;

case_operand
    : expr
    ;

result_value
    : expr
    | "null"
    ;

// ---------------------------------------------------------------- aggregate and window function calls

set_function_specifier
    : grouping_operation
    | aggregate_function
    ;

grouping_operation
    : "grouping"^ LPAREN! column_reference ( COMMA! column_reference )* RPAREN!
    ;

aggregate_function
    { const std::uint32_t start = lastEndPosition(); }
    : udf_aggregate_function
    | first_last_function
    | bit_aggregate_function
    | group_concat_function
    | unary_statistical_function
    | binary_statistical_function
    | xmlagg_function
    | ( "count" LPAREN STAR )=> "count"^ LPAREN! STAR RPAREN!
        { appendChild(currentAST, makeNode(NODE_EXPR_RANGE, SourceRangeText(start))); }
    | general_set_function
    ;

window_function_type
    : ( "row_number" | "rank" | "dense_rank" | "percent_rank" | "cume_dist" ) LPAREN! RPAREN!
    | aggregate_function
    ;

window_function
    : window_function_type "over"^ ( view_name | window_specifier )
    ;

unary_statistical_function
    { const std::uint32_t start = lastEndPosition(); }
    : name:unary_statistical_function_name! LPAREN! ( set_quantifier )? function_argument RPAREN!
        { ## = makeTree(#name, {##, makeNode(NODE_EXPR_RANGE, SourceRangeText(start))}); }
    ;

unary_statistical_function_name
    : "stddev_pop"
    | "stddev_samp"
    | "var_pop"
    | "var_samp"
    ;

binary_statistical_function
    { const std::uint32_t start = lastEndPosition(); }
    : name:binary_statistical_function_name! LPAREN! function_argument COMMA! function_argument RPAREN!
        { ## = makeTree(#name, {##, makeNode(NODE_EXPR_RANGE, SourceRangeText(start))}); }
    ;

binary_statistical_function_name
    : "corr"
    | "covar_pop"
    | "covar_samp"
    | "regr_slope"
    | "regr_intercept"
    | "regr_count"
    | "regr_r2"
    | "regr_avgx"
    | "regr_avgy"
    | "regr_sxx"
    | "regr_syy"
    | "regr_sxy"
    ;

bit_aggregate_function
    : ( "bit_and_agg"^ | "bit_or_agg"^ | "bit_xor_agg"^ ) LPAREN! function_argument RPAREN!
    ;

group_concat_function
    : ( "group_concat"^ | "concat_agg"^ ) LPAREN! ( set_quantifier )? function_argument
      ( order_by_clause )?
      ( "separator"! character_string_literal )?
      ( "max_length"! n:UINT { checkCount(n); } )?
      RPAREN!
    ;

first_last_function
    : ( "first"^ | "last"^ ) LPAREN! function_argument ( order_by_clause )? RPAREN!
    ;

// Flat: "xmlagg", the value, then "order", "by" and the sort keys.
xmlagg_function
    : "xmlagg" LPAREN! xml_value_expression ( "order" "by" sort_specifier_list )? RPAREN!
    ;

udf_aggregate_function
    { const std::uint32_t start = lastEndPosition(); }
    : IDENT_UDF_AGGR^ LPAREN! ( set_quantifier )? aggregate_argument_list RPAREN!
        { appendChild(currentAST, makeNode(NODE_EXPR_RANGE, SourceRangeText(start))); }
    ;

aggregate_argument_list
    : function_argument ( COMMA! function_argument )*
    ;

general_set_function_name
    : "count"
    | "avg"
    | "max"
    | "min"
    | "sum"
    ;

sort_specifier
    : sort_key ( ordering_specifier )? ( null_ordering )?
    ;

ordering_specifier
    : "asc"
    | "desc"
    ;

null_ordering
    : "nulls"!
      ( ( "first" )=> "first"! { ## = makeNode(NODE_NULLS_ORDER_FIRST); }
      | "last"!
      )
    ;

// ---------------------------------------------------------------- XML functions

xmlelement_function
    : "xmlelement"^ LPAREN! name:IDENT!
        {
            if (!IsWord(name->getText(), "name"))
                throw ANTLR_USE_NAMESPACE(antlr)MismatchedTokenException(
                    tokenNames, NUM_TOKENS, LT(1), IDENT, false, getFilename());
        }
      simple_name
      ( ( COMMA "xmlattributes" )=> COMMA! xml_attributes )?
      ( COMMA! function_value_primary )*
      RPAREN!
    ;

xmlforest_function
    : "xmlforest"^ LPAREN! xml_forest_element ( COMMA! xml_forest_element )* RPAREN!
    ;

xml_attributes
    : "xmlattributes"^ LPAREN! xml_attribute ( COMMA! xml_attribute )* RPAREN!
    ;

xml_attribute
    : function_value_primary ( "as"! simple_name )?
    ;

xml_forest_element
    : function_value_primary ( "as"! simple_name )?
    ;

xml_value_expression
    : xml_function
    | primary_with_suffix
    ;

// ---------------------------------------------------------------- search conditions

search_condition
    : pred_bool_or
    ;

pred_bool_or
    { NestingGuard nesting(*this); }
    : ( { isLoneComparison() }? lone_comparison
      | boolean_term ( "or"! boolean_term )*
      )
        { ## = makeRoot(NODE_PRED_BOOL_OR, ##); }
    ;

// A comparison of two lone operands that is its condition's only term: the
// tree that every condition level between here and the predicate would wrap
// around it, made without passing through them.
lone_comparison
    { NestingGuard nesting(*this); }
    : left:lone_operand! op:comp_op! right:lone_operand!
        {
            ## = makeRoot(NODE_PRED_BOOL_AND, makeRoot(NODE_PRED_BOOL_NOT, makeRoot(NODE_PRED_BOOL_TEST,
                makeTree(NODE_PRED_COMPARE, {makeRoot(NODE_ROW_VALUE_EXPR, makeRoot(NODE_EXPR, std::move(#left))), #op,
                                             makeRoot(NODE_ROW_VALUE_EXPR, makeRoot(NODE_EXPR, std::move(#right)))}))));
        }
    ;

boolean_term
    : boolean_factor ( "and"! boolean_factor )*
        { ## = makeRoot(NODE_PRED_BOOL_AND, ##); }
    ;

boolean_factor
    : ( ( "not" )=> "not" )? boolean_test
        { ## = makeRoot(NODE_PRED_BOOL_NOT, ##); }
    ;

boolean_test
    : boolean_primary ( "is" ( "not" )? truth_value )?
        { ## = makeRoot(NODE_PRED_BOOL_TEST, ##); }
    ;

// A lone NULL is a value standing as a condition: its "null" node.
boolean_primary
    : { isTruthValue(LA(1)) && !continuesCondition(LA(2)) && !continuesValue(LA(2)) }? truth_value
    | { isLoneNullCondition() }? "null"
    | { isSimplePredicate() || trial(kTrialPredicate) }? predicate
    | { trial(kTrialValueExpression) }? common_value_expression
    | parenthesized_boolean_primary
    ;

predicate
    : "exists"^ table_subquery
    | "unique"^ table_subquery
    | predicate_tail
    ;

parenthesized_boolean_primary
    : ( LPAREN )=> LPAREN! search_condition RPAREN!
    | value_expression_primary
    ;

// ---------------------------------------------------------------- predicates after a left operand

predicate_tail
    : left:row_value_predicand!
      ( pattern_predicate_part[#left, ANTLR_USE_NAMESPACE(antlr)nullAST]
      | n:"not"! pattern_predicate_part[#left, #n]
      | "is"!
        ( is_predicate_part[#left, ANTLR_USE_NAMESPACE(antlr)nullAST]
        | m:"not"! is_predicate_part[#left, #m]
        )
      | match_predicate_part[#left]
      | overlaps_predicate_part[#left]
      | quantified_comparison_predicate_part[#left]
      | comparison_predicate_part[#left]
      )
    ;

pattern_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : in_predicate_part[left, notNode]
    | between_predicate_part[left, notNode]
    | like_predicate_part[left, notNode]
    | similar_predicate_part[left, notNode]
    | like_regex_predicate_part[left, notNode]
    | member_predicate_part[left, notNode]
    | submultiset_predicate_part[left, notNode]
    ;

is_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : null_predicate_part[left, notNode]
    | distinct_predicate_part[left, notNode]
    | type_predicate_part[left, notNode]
    ;

comparison_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left]
    : op:comp_op! right:row_value_predicand!
        { ## = makeTree(NODE_PRED_COMPARE, {left, #op, #right}); }
    ;

quantified_comparison_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left]
    : op:comp_op! q:quantifier! query:table_subquery!
        { ## = makeTree(NODE_PRED_COMPARE_QUANTIFIED, {left, #op, #q, #query}); }
    ;

overlaps_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left]
    : "overlaps"! right:row_value_predicand!
        { ## = makeTree(NODE_PRED_OVERLAPS, {left, #right}); }
    ;

match_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left]
    : "match"!
      ( { trial(kTrialSubqueryMatch) }?
        ( u:"unique"! )? ( f:"full"! | s:"simple"! | p:"partial"! )? query:table_subquery!
          { ## = makeTree(NODE_PRED_MATCH, {left, #u, #f, #s, #p, #query}); }
      | value:expr!
          { ## = makeTree(NODE_PRED_FTS_MATCH, {left, #value}); }
      )
    ;

null_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "null"!
        { ## = makeTree(NODE_PRED_NULL, {left, notNode}); }
    ;

distinct_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "distinct"! "from"! right:row_value_predicand!
        { ## = makeTree(NODE_PRED_DISTINCT, {left, notNode, #right}); }
    ;

type_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "of"! LPAREN! user_defined_type_specifier ( COMMA! user_defined_type_specifier )* RPAREN!
        { ## = makeTree(NODE_PRED_TYPE, {left, notNode, ##}); }
    ;

between_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "between"! ( s:"symmetric"! | a:"asymmetric"! )?
      low:row_value_predicand! "and"! high:row_value_predicand!
        { ## = makeTree(NODE_PRED_BETWEEN, {left, notNode, #s, #a, #low, #high}); }
    ;

in_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "in"! value:in_predicate_value!
        { ## = makeTree(NODE_PRED_IN, {left, notNode, #value}); }
    ;

like_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    { int root = NODE_PRED_LIKE; }
    : ( "like"! | "ilike"! { root = NODE_PRED_ILIKE; } | ( "regex"! | "regexp"! ) { root = NODE_PRED_REGEX; } )
      pattern:expr! ( "escape"! escape:expr! )?
        { ## = makeTree(root, {left, notNode, #pattern, #escape}); }
    ;

similar_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "similar"! "to"! pattern:expr! ( "escape"! escape:expr! )?
        { ## = makeTree(NODE_PRED_SIMILAR, {left, notNode, #pattern, #escape}); }
    ;

like_regex_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "like_regex"! pattern:expr! flag:"flag"! flags:expr!
        { ## = makeTree(NODE_PRED_LIKE_REGEX, {left, notNode, #pattern, #flag, #flags}); }
    ;

member_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "member"! "of"!
        { ## = makeTree(NODE_PRED_MEMBER, {left, notNode}); }
    ;

submultiset_predicate_part[ANTLR_USE_NAMESPACE(antlr)RefAST left, ANTLR_USE_NAMESPACE(antlr)RefAST notNode]
    : "submultiset"! "of"!
        { ## = makeTree(NODE_PRED_SUBMULTISET, {left, notNode}); }
    ;

comp_op
    : EQUAL
    | NOT_EQUAL
    | BANG_EQUAL
    | LESS
    | GREATER
    | LESS_EQUAL
    | GREATER_EQUAL
    | STAR_EQUAL
    | EQUAL_STAR
    | STAR_EQUAL_STAR
    ;

quantifier
    : "all"
    | "some"
    | "any"
    ;

in_predicate_value
    : ( { trial(kTrialInValueList) }? in_value_list
      | table_subquery
      )
        { ## = makeRoot(NODE_IN_PREDICATE_VALUE, ##); }
    ;

// A list is read by its own trial and again by every trial around the
// predicate before it is built: while guessing, a list whose trial
// succeeded is passed over to where that trial ended.
in_value_list
    {
        if (inputState->guessing > 0 && passTrialled(kTrialInValueList))
            return;
    }
    : LPAREN! in_value_item ( COMMA! in_value_item )* RPAREN!
    ;

// NULL alone is no value expression: an item that is just NULL is its
// "null" node, which matches nothing.
in_value_item
    : "null"
    | expr
    ;

user_defined_type_specifier
    : ( "only" )? udf_type_name
    ;

// ---------------------------------------------------------------- row values

row_value_predicand
    : row_value_predicand_body
        { ## = makeRoot(NODE_ROW_VALUE_EXPR, ##); }
    ;

// A parenthesised start is a row only when no value operator continues it:
// (a + b) * 2 = 3 compares a value.
row_value_predicand_body
    : { (LA(1) == LPAREN || LA(1) == LITERAL_row) && trial(kTrialRowConstructor) }? row_value_constructor
    | common_value_expression
    | "null"
    ;

row_value_constructor
    { NestingGuard nesting(*this); }
    : "row"! LPAREN! row_element_list RPAREN!
    | { LA(1) == LPAREN && trial(kTrialRowElement) }? LPAREN! row_element_list RPAREN!
    | table_subquery
    ;

row_element_list
    : row_element ( COMMA! row_element )*
    ;

// NULL alone is no value expression: an element that is just NULL is its
// "null" node.
row_element
    : { LA(1) == LITERAL_null && (LA(2) == COMMA || LA(2) == RPAREN) }? "null"
    | value_or_condition
    ;

value_or_condition
    : { isLoneValue() || trial(kTrialValue) }? common_value_expression
    | { trial(kTrialCondition) }? search_condition
    | explicit_row_value
    ;

explicit_row_value
    : row_value_constructor
        { ## = makeRoot(NODE_ROW_VALUE_EXPR, ##); }
    ;

row_value_primary
    : value_expression_primary
    ;

values_constructor
    : "values"^ table_row_value_list
    ;

table_row_value_list
    : table_row_value ( COMMA! table_row_value )*
        { ## = makeRoot(NODE_ROW_VALUE_EXPR_LIST, ##); }
    ;

table_row_value
    : row_value_expression
        { ## = makeRoot(NODE_ROW_VALUE_EXPR, ##); }
    ;

row_value_expression
    : { (LA(1) == LPAREN || LA(1) == LITERAL_row) && trial(kTrialRowConstructor) }? row_value_constructor
    | { isLoneValue() || trial(kTrialValue) }? common_value_expression
    | search_condition
    ;

table_value_constructor
    : "values"^ contextually_typed_row_value_list
    ;

contextually_typed_row_value_list
    : row_value_list ( COMMA! row_value_list )*
        { ## = makeRoot(NODE_ROW_VALUE_EXPR_LIST, ##); }
    ;

row_value_list
    : contextually_typed_row_value
        { ## = makeRoot(NODE_ROW_VALUE_EXPR, ##); }
    ;

contextually_typed_row_value
options { generateAmbigWarnings = false; }
    : "row"! LPAREN! contextually_typed_element_list RPAREN!
    | { startsContextuallyTypedValue() }? contextually_typed_value
    | ( LPAREN contextually_typed_value RPAREN )=> LPAREN! contextually_typed_value RPAREN!
    | ( LPAREN )=> LPAREN! contextually_typed_element_list RPAREN!
    | { isLoneValue() || trial(kTrialValue) }? common_value_expression
    | search_condition
    ;

contextually_typed_element_list
    : contextually_typed_element ( COMMA! contextually_typed_element )*
    ;

contextually_typed_element
    : ( "null" | "default" | ( "array" | "multiset" ) LBRACK RBRACK )=> contextually_typed_value
    | value_or_condition
    ;

// ---------------------------------------------------------------- data types

data_type
    { NestingGuard nesting(*this); }
    : { LA(2) != LITERAL_array && LA(2) != LBRACK && LA(2) != LITERAL_multiset }? simple_data_type
    | collection_type
    ;

simple_data_type
    : udf_type_name
    | row_type
    | predefined_type
    ;

collection_type
    : { LA(2) != LITERAL_multiset }? array_type
    | multiset_type
    ;

array_type
    : simple_data_type
      ( "array"! ( b:LBRACK! UINT RBRACK! )? { if (!b) noteSizelessArray(LT(1)); }
      | ( options { greedy = true; } : LBRACK! UINT RBRACK! )+
      )
        { ## = makeRoot(NODE_ARRAY_TYPE, ##); }
    ;

// Flat: the element type, then "multiset".
multiset_type
    : simple_data_type "multiset"
    ;

row_type
    : "row"! field_definition_list
        { ## = makeRoot(NODE_ROW_TYPE, ##); }
    ;

// The ',' nodes stay between the field definitions.
field_definition_list
    : LPAREN! field_definition ( COMMA field_definition )* RPAREN!
    ;

field_definition
    : simple_name data_type
    ;

udf_type_name
    : qualified_name
        { ## = makeRoot(NODE_UDF_TYPE_NAME, ##); }
    ;

predefined_type
    : exact_numeric_type
    | approximate_numeric_type
    | datetime_type
    | character_string_type
    | binary_and_lob_type
    | "objectptr"! { ## = typeTree(30); }
    ;

exact_numeric_type
    { int code = 0; int unsignedCode = 0; ANTLR_USE_NAMESPACE(antlr)RefAST precision, scale; }
    : ( ( "bit"! { code = 2; } ( ( LPAREN UINT )=> LPAREN! UINT! RPAREN! )?
        | "boolean"! { code = 2; }
        | "byte"! { code = 3; }
        | "uchar"! { code = 3; }
        | "short"! { code = 4; }
        | "ushort"! { code = 5; }
        | "medium"! { code = 6; }
        | "umedium"! { code = 7; }
        | "long"! { code = 8; }
        | "ulong"! { code = 9; }
        | "llong"! { code = 10; }
        | "ullong"! { code = 11; }
        | "money"! { code = 37; }
        | "serial32"! { code = 35; }
        | "serial64"! { code = 36; }
        | "variant"! { code = 38; }
        )
      | ( "tinyint"! { code = 3; unsignedCode = 3; }
        | "smallint"! { code = 4; unsignedCode = 5; }
        | "mediumint"! { code = 6; unsignedCode = 7; }
        | ( "integer"! | "int"! ) { code = 8; unsignedCode = 9; }
        | "bigint"! { code = 10; unsignedCode = 11; }
        )
        ( ( LPAREN UINT )=> LPAREN! UINT! RPAREN! )?
        ( "unsigned"! { code = unsignedCode; } )?
        ( "zerofill"! )?
      | ( "numeric"! | "decimal"! | "dec"! ) { code = 15; }
        ( ( LPAREN unsigned_integer ( COMMA unsigned_integer )? RPAREN )=>
          LPAREN! p:UINT! { precision = makeNode(NODE_PRECISION, p); }
          ( COMMA! s:UINT! { scale = makeNode(NODE_SCALE, s); } )? RPAREN!
        )?
        ( "unsigned"! )? ( "zerofill"! )?
      )
        { ## = typeTree(code, {precision, scale}); }
    ;

approximate_numeric_type
    { int code = 0; ANTLR_USE_NAMESPACE(antlr)RefAST precision, scale; }
    : ( ( "float"! { code = 12; } | "double"! ( "precision"! )? { code = 13; } )
        ( ( LPAREN unsigned_integer ( COMMA unsigned_integer )? RPAREN )=>
          LPAREN! p:UINT! { precision = makeNode(NODE_PRECISION, p); }
          ( COMMA! s:UINT! { scale = makeNode(NODE_SCALE, s); } )? RPAREN!
        )?
      | "real"! { code = 13; }
      )
      ( "unsigned"! )? ( "zerofill"! )?
        { ## = typeTree(code, {precision, scale}); }
    ;

datetime_type
    { int code = 0; ANTLR_USE_NAMESPACE(antlr)RefAST precision, zone; }
    : ( "date"! { code = 16; }
      | ( "time"! { code = 17; } | ( "datetime"! | "timestamp"! ) { code = 18; } )
        ( ( LPAREN time_precision RPAREN )=> LPAREN! p:UINT! { precision = makeNode(NODE_PRECISION, p); } RPAREN! )?
        ( ( "with" "time" )=> "with"! "time"! "zone"! { zone = makeNode(NODE_ZONE, "1"); } )?
      )
        { ## = typeTree(code, {precision, zone}); }
    ;

character_string_type
    { int code = 19; std::string length; }
    : ( ( "character"! | "char"! )
        ( "varying"! LPAREN! v:UINT! RPAREN! { code = 20; length = v->getText(); }
        | { length = "1"; } ( ( LPAREN UINT RPAREN )=> LPAREN! n:UINT! RPAREN! { length = n->getText(); } )?
        )
      | "varchar"! { code = 20; length = "2044"; }
        ( ( LPAREN UINT )=> LPAREN! m:UINT! RPAREN! { length = m->getText(); } )?
      | "string"! { length = "20"; }
        ( ( LPAREN UINT )=> LPAREN! o:UINT! RPAREN! { length = o->getText(); } )?
      )
        { ## = typeTree(code, {makeNode(NODE_MAX_LENGTH, length)}); }
    ;

binary_and_lob_type
    { int code = 0; std::string length = "2044"; }
    : ( "fixedbinary"! { code = 21; length = "20"; }
      | "varbinary"! { code = 22; }
      | "blob"! { code = 23; length = "512"; }
      | "picture"! { code = 25; length = "512"; }
      | ( "tinytext"! | "text"! | "mediumtext"! | "longtext"! ) { code = 24; length = "512"; }
      | "json"! { code = 40; length = "512"; }
      )
      ( ( LPAREN UINT )=> LPAREN! n:UINT! RPAREN! { length = n->getText(); } )?
        { ## = typeTree(code, {makeNode(NODE_MAX_LENGTH, length)}); }
    ;

unsigned_integer
    : UINT
    ;

time_precision
    : unsigned_integer
    ;

// ---------------------------------------------------------------- table elements and column definitions

table_element_list
    : LPAREN! table_element ( COMMA! table_element )* RPAREN!
        { ## = makeRoot(NODE_TBL_ELEM_LIST, ##); }
    ;

table_element
    : column_definition
    | table_constraint_definition
    ;

column_definition
    : simple_name data_type ( column_constraint_list )?
        { ## = makeRoot(NODE_COLUMN_DEF, ##); }
    ;

column_constraint_list
    : ( options { greedy = true; } : column_constraint )+
        { ## = makeRoot(NODE_COLUMN_CONSTRAINT_LIST, ##); }
    ;

column_constraint
    : ( constraint_name_definition )?
      ( "null"
      | default_clause
      | "not" "null"!
      | "on"! "update"! default_option!
      | unique_specifier
      | method_clause
      | "temporary"
      | "indexed"
      | "words"
      | "hash"
      | "compressed"
      | "autoincrement"
      | "auto_increment"
      | "identity"
      | "collate"! simple_name!
      | references_specifier
      | check_constraint_definition
      )
        { ## = makeRoot(NODE_COLUMN_CONSTRAINT, ##); }
    ;

constraint_name_definition
    : "constraint"^ simple_name
    ;

default_clause
    : "default"^ default_option
    ;

default_option
    : literal
    | "current_user"
    | "session_user"
    | "system_user"
    | "user"
    | "null"
    | "true"
    | "false"
    | "unknown"
    | method_clause
    | ( "array" LBRACK RBRACK )=> "array" LBRACK! RBRACK!
    | array_value_constructor
    ;

unique_specifier
    : "unique"
    | "primary" "key"!
    ;

// Flat: "method" and the expression text of a calculated column.
method_clause
    : "method" LPAREN! STRING_LITERAL RPAREN!
    ;

// ---------------------------------------------------------------- table constraints, references, CHECK

table_constraint_definition
    : ( constraint_name_definition )?
      ( unique_constraint_definition
      | index_constraint_definition
      | foreign_key_constraint_definition
      | check_constraint_definition
      )
        { ## = makeRoot(NODE_TBL_CONSTRAINT_DEF, ##); }
    ;

unique_constraint_definition
    : "unique"^ ( simple_name )? ( index_method )? columns_lens_list
    | "primary"^ "key"! ( index_method )? columns_lens_list
    ;

index_constraint_definition
    : ( "index"! | "key"! ) ( simple_name )? ( index_method )? columns_lens_list
        { ## = makeRoot(NODE_INDEX_CONSTRAINT_DEF, ##); }
    ;

index_method
    : "using"! ( "default" | "hash" )
    ;

columns_lens_list
    : LPAREN! simple_name ( LPAREN! UINT RPAREN! )? ( COMMA! simple_name ( LPAREN! UINT RPAREN! )? )* RPAREN!
        { ## = makeRoot(NODE_COLUMNS_LENS_LIST, ##); }
    ;

foreign_key_constraint_definition
    : "foreign"^ "key"! LPAREN! column_name_list RPAREN! references_specifier
    ;

references_specifier
    : "references"^ referenced_table_and_columns ( "match"! match_type )?
      ( options { greedy = true; } : referential_triggered_action )?
    ;

referenced_table_and_columns
    : simple_name ( ( LPAREN simple_name )=> LPAREN! column_name_list RPAREN! )?
    ;

match_type
    : "full"
    | "partial"
    ;

// Flat: DELETE or UPDATE and its action, then the other clause when given.
referential_triggered_action
    : "on"! "delete" referential_action
      ( options { greedy = true; } : ( "on" "update" )=> "on"! "update" referential_action )?
    | "on"! "update" referential_action
      ( options { greedy = true; } : ( "on" "delete" )=> "on"! "delete" referential_action )?
    ;

referential_action
    : "cascade"
    | "restrict"
    | "set"! ( "null" | "default" )
    | "no"! "action"
    | "no" "cascade"!
    ;

check_constraint_definition
    { const char* begin = 0; }
    : "check"^ LPAREN! { begin = lastEndByte(); } search_condition close:RPAREN!
        { appendChild(currentAST, makeNode(NODE_CHECK_TEXT, sourceText(begin, startByte(close)))); }
    ;

// ---------------------------------------------------------------- ALTER TABLE actions

alter_table_action
    : IMG_DROP_INDEX^ simple_name
    | "rename"^ ( "as"! )? simple_name
    | "add"^
      ( column_definition
      | table_constraint_definition
      | ( LPAREN simple_name )=> LPAREN! column_definition ( COMMA! column_definition )* RPAREN!
      | LPAREN! table_constraint_definition ( COMMA! table_constraint_definition )* RPAREN!
      | "column"!
        ( column_definition
        | LPAREN! column_definition ( COMMA! column_definition )* RPAREN!
        )
      )
    | "alter"^ ( "column"! )? simple_name alter_column_action
    | "drop"^
      ( "constraint" ( "if"! "exists" )? simple_name
      | "primary" "key"!
      | ( "column"! )? ( "if"! "exists" )? simple_name ( drop_behavior )?
      )
    | "change"^ ( "column"! )? simple_name column_definition
    | "modify"^ ( "column"! )? column_definition
    ;

// Flat "rename", name; "set"(default); or flat "drop".
alter_column_action
    : "rename" ( "as"! )? simple_name
    | "set"^ default_clause
    | "drop" "default"!
    ;

// ---------------------------------------------------------------- views, domains, schemas

view_definition_body
    : ( LPAREN! column_name_list RPAREN! )? "as"! query_expression
      ( ( "with" "check" )=> "with"! "check"! "option"! )?
    ;

domain_constraint
    : ( constraint_name_definition )? check_constraint_definition ( constraint_characteristics )?
    ;

constraint_characteristics
    : ( "not" )? "deferrable" ( constraint_check_time )?
    | constraint_check_time ( ( "not" )? "deferrable" )?
    ;

constraint_check_time
    : "initially" ( "deferred" | "immediate" )
    ;

alter_domain_action
    : "set" default_clause
    | "add" domain_constraint
    | ( "drop" "default" )=> "drop"! "default"! { ## = makeNode(NODE_DROP_DOMAIN_DEFAULT); }
    | drop_domain_constraint_definition
    ;

drop_domain_constraint_definition
    : "drop"! "constraint"! simple_name
        { ## = makeRoot(NODE_DROP_DOMAIN_CONSTRAINT, ##); }
    ;

schema_name_clause
    : simple_name ( "authorization" simple_name )?
    | "authorization" simple_name
    ;

// ---------------------------------------------------------------- triggers

trigger_action_time
    : "before"
    | "after"
    | "instead" "of"!
    ;

dml_trigger_event
    : link_event_list "on"! simple_name
        { ## = makeRoot(NODE_TRIGGER_DML_LINK, ##); }
    | dml_event_list "on"! simple_name
      ( "referencing" ( transition_alias )+ )?
      "for" "each"! ( "row" ( "when"! search_condition )? | "statement"! )
        { ## = makeRoot(NODE_TRIGGER_DML, ##); }
    ;

dml_event_list
    : dml_event ( ( COMMA! | "or"! ) dml_event )*
    ;

dml_event
    : "insert"
    | "delete"
    | "update" ( "of"! column_name_list )?
    ;

link_event_list
    : link_event ( ( COMMA! | "or"! ) link_event )*
    ;

link_event
    : "link"
    | "unlink"
    ;

transition_alias
    : ( "new" | "old" ) ( "as"! )? simple_name
    ;

database_trigger_event
    : database_event_list "on"! "database"!
        { ## = makeRoot(NODE_TRIGGER_DB, ##); }
    ;

database_event_list
    : database_event ( ( COMMA! | "or"! ) database_event )*
    ;

database_event
    : "logon"
    | "logoff"
    | "startup"
    | "shutdown"
    ;

ddl_trigger_event
    : ddl_event_list "on"! "database"!
        { ## = makeRoot(NODE_TRIGGER_DDL, ##); }
    ;

ddl_event_list
    : ddl_event ( ( COMMA! | "or"! ) ddl_event )*
    ;

ddl_event
    : "alter"
    | "drop"
    | "create"
    | "grant"
    | "ddl"
    ;

routine_body
    : statement
    ;

// ---------------------------------------------------------------- user-defined types

// Flat: the name nodes, then the optional parts in order.
user_defined_type_body
    : qualified_name ( subtype_clause )? ( "as"! representation )? ( type_option_list )?
      ( method_specifier_list )?
    ;

subtype_clause
    : "under" udf_type_name
    ;

representation
    : predefined_type
    | member_list
    | ( "enum" | "enum8" | "enum16" ) enum_value_list ( COMMA! enum_locale_list )?
    ;

enum_value_list
    : LPAREN! ( character_string_literal ( COMMA! character_string_literal )* )? RPAREN!
    ;

enum_locale_list
    : enum_locale_definition ( COMMA! enum_locale_definition )*
    ;

enum_locale_definition
    : character_string_literal COLON! enum_value_list
        { ## = makeRoot(NODE_ENUM_LOCALE_DEF, ##); }
    ;

member_list
    : LPAREN! ( attribute_definition ( COMMA! attribute_definition )* )? RPAREN!
    ;

attribute_definition
    : simple_name data_type ( default_clause )?
        { ## = makeRoot(NODE_ATTRIBUTE_DEF, ##); }
    ;

type_option_list
    : ( type_option )+
    ;

type_option
    : ( ( ( "not" )? "instantiable" )=> instantiable_clause
      | finality
      )
        { ## = makeRoot(NODE_TYPE_OPTION, ##); }
    ;

instantiable_clause
    : ( "not" )? "instantiable"
    ;

finality
    : ( "not" )? "final"
    ;

method_specifier_list
    : method_specifier ( COMMA! method_specifier )*
    ;

method_specifier
    : partial_method_specifier
    | overriding_method_specifier
    ;

overriding_method_specifier
    : "overriding" partial_method_specifier
    ;

partial_method_specifier
    : ( "instance" | "static" | "constructor" )? "method" simple_name sql_parameter_declaration_list
      returns_clause
    ;

alter_type_action
    : "rename"^ ( "as"! | "to"! ) qualified_name
    | "drop"^ "values"! character_string_literal
    | c:"change"! "value"!
      ( ( character_string_literal COLON )=>
        character_string_literal COLON^ character_string_literal "to"! character_string_literal
      | character_string_literal "to"! character_string_literal
      )
        { ## = makeTree(makeNode(LITERAL_change, "change"), {##}); }
    | "add"^
      ( "value" character_string_literal
        ( COMMA! character_string_literal COLON! character_string_literal )*
      | "values"
        ( enum_locale_list
        | enum_value_list ( COMMA! enum_locale_list )?
        )
      )
    ;

// ---------------------------------------------------------------- routines

function_parameter_list
    : LPAREN! ( function_parameter ( COMMA! function_parameter )* )? RPAREN!
    ;

function_parameter
    : simple_name data_type ( EQUAL! default_option )?
    ;

sql_parameter_declaration_list
    : LPAREN! ( sql_parameter_declaration ( COMMA! sql_parameter_declaration )* )? RPAREN!
    ;

sql_parameter_declaration
    : ( parameter_mode )? simple_name data_type ( EQUAL! default_option )?
    ;

parameter_mode
    : "in"
    | "out"
    | "inout"
    ;

returns_clause
    : "returns" data_type
    ;

routine_characteristics
    : ( routine_characteristic )*
    ;

routine_characteristic
    : language_clause
    | volatility_characteristic
    ;

language_clause
    : "language" ( "sql" | "zarquine_python" | "zarquine_js" )
    ;

volatility_characteristic
    : "const"
    | "immutable"
    | "stable"
    | "volatile"
    ;

option_assignment_list
    : LPAREN! option_assignment ( COMMA! option_assignment )* RPAREN!
    ;

option_assignment
    : simple_name EQUAL^ option_value
    ;

option_value
    : character_string_literal
    | signed_numeric_literal
    | simple_name
    ;

// ---------------------------------------------------------------- links, key-value stores, indexes

link_cardinality
    : UINT
    | "one"
    | "many"
    ;

link_on_delete
    : "on"! "delete"! referential_action
    ;

alter_link_action
    : "rename"^ ( "as"! )? simple_name
    | "alter"^ referential_triggered_action
    ;

key_value_type_list
    : key_value_type ( COMMA! key_value_type )*
    ;

key_value_type
    { int code = 0; }
    : ( "byte"! { code = 3; }
      | "short"! { code = 4; }
      | "ushort"! { code = 5; }
      | "long"! { code = 8; }
      | "ulong"! { code = 9; }
      | "llong"! { code = 10; }
      | "ullong"! { code = 11; }
      | "varchar"! { code = 20; }
      | "varbinary"! { code = 22; }
      )
        { ## = typeTree(code); }
    ;

index_column_name_list
    : LPAREN! simple_name ( COMMA! simple_name )* RPAREN!
    ;

fts_index_options
    : "with"^ fts_index_option ( ( COMMA! )? fts_index_option )*
    ;

fts_index_option
    : "language"^ fts_option_value
    | "analyzer"^ fts_option_value
    ;

fts_option_value
    : character_string_literal
    | n:IDENT { requirePlainName(n); }
    ;

// ---------------------------------------------------------------- data-change clauses

set_assignment_list
    : set_assignment ( COMMA! set_assignment )*
    ;

// Flat: the target, its subscript when given, then the value.
set_assignment
    : column_reference ( array_bounds )? ( EQUAL! | ASSIGN! | COLON! EQUAL! ) ( expr | "null" )
    ;

insert_source
    : "default" "values"!
    | insert_columns_and_source
    ;

insert_columns_and_source
    : ( ( LPAREN simple_name ( COMMA | RPAREN ) )=> insert_column_list )?
      ( override_clause )?
      ( ( "values" )=> table_value_constructor
      | query_expression
      )
    ;

insert_column_list
    : LPAREN! column_name_list RPAREN!
    ;

override_clause
    : "overriding"! ( "user" | "system" ) "value"!
    ;

set_clause_list
    : set_clause ( COMMA! set_clause )*
        { ## = makeRoot(NODE_SET_CLAUSE_LIST, ##); }
    ;

set_clause
    : update_target EQUAL^ update_source
    ;

// Flat: the column name; when subscripted, '[' and the subscript.
update_target
    : simple_name ( LBRACK expr RBRACK! )?
    ;

update_source
    : "null"
    | "default"
    | "values" LPAREN! simple_name RPAREN!
    | ( "value" LPAREN )=> "value" LPAREN! simple_name RPAREN!
    | expr
    ;

// Flat: "returning", the select list, then "into" and the variables.
returning_clause
    : "returning" select_list ( "into" variable_name_list )?
    ;

merge_when_clause
    : "when"!
      ( "matched" "then"! merge_matched_action
      | "not" "matched"!
        ( ( "by" "source" )=> "by"! "source" "then"! merge_matched_action
        | ( "by"! "target"! )? "then"! merge_insert_action
        )
      )
    ;

merge_matched_action
    : "delete"
    | "update" "set"! set_clause_list
    ;

merge_insert_action
    : "insert" ( LPAREN! column_name_list RPAREN! )?
      ( "default" "values"!
      | "values"! row_value_list
      )
    ;

// ---------------------------------------------------------------- record lists and key-value lists

record_list
    : ( LPAREN ( UINT | IDENT | DELIMITED | QUESTION | COLON | "new" | "old" | "last" | "x" ) )=>
      LPAREN! record_reference ( COMMA! record_reference )* RPAREN!
    | table_subquery
    ;

record_reference
    : n:UINT { checkCount(n); }
    | column_reference
    | binding
    | "last"
    ;

kv_record_list
    : record_list
        { ## = makeRoot(NODE_KV_LIST_KV, ##); }
    ;

kv_pair_list
    : kv_pair ( COMMA! kv_pair )*
    ;

kv_pair
    : kv_key COLON! kv_value
    ;

kv_key_list
    : kv_key ( COMMA! kv_key )*
    | "all"
    ;

kv_key
    : character_string_literal
    | variable_name
    | binding
    ;

kv_value
    : literal
    | variable_name
    | binding
    | "true"! { ## = makeNode(NODE_CONST_UINT, "1"); }
    | "false"! { ## = makeNode(NODE_CONST_UINT, "0"); }
    ;

// ---------------------------------------------------------------- privileges and users

// Flat: the privileges, the object word and its name.
privilege_specifier
    : privileges "on"! privilege_object
    ;

privileges
    : privilege_action ( COMMA! privilege_action )*
    | "all" ( "privileges"! )?
    ;

privilege_action
    : "insert"
    | "delete"
    | "update"
    | "alter"
    | "none"
    | "read"
    ;

privilege_object
    : "database" simple_name ( DOT! STAR! )?
    | "project" simple_name ( DOT! STAR! )?
    | "table" simple_name
    ;

grantee_list
    : character_string_literal ( COMMA! character_string_literal )*
    ;

// Flat: the name, the password when given, "admin" when given.
user_definition
    : simple_name
      ( "identified"! "by"! ( "password"! )? character_string_literal )?
      ( ( "with" "admin" )=> "with"! "admin" "option"! )?
    ;

user_reference
    : character_string_literal
    | "current_user"
    ;

// ---------------------------------------------------------------- properties

property_name_list
    : view_name ( COMMA! view_name )*
        { ## = makeRoot(NODE_PROPERTY_NAME_LIST, ##); }
    ;

// Flat: the object word, then the object's name where it has one.
property_object
    : "database" ( options { greedy = true; } : simple_name )?
    | ( "table" | "link" | "procedure" | "sequence" | "trigger" | "type" ) simple_name
    | "constraint" simple_name DOT! simple_name
    | "connection" ( UINT )?
    | "field" column_reference
    | "server"
    | ( "index" "style" )=> "index"! "style" simple_name
    | "index" simple_name
    ;

property_value_list
    : property_value ( COMMA! property_value )*
    ;

property_value
    : character_string_literal
    | signed_numeric_literal
    | variable_name
    | binding
    | "null"
    | "default"
    | "true"! { ## = makeNode(NODE_CONST_UINT, "1"); }
    | "false"! { ## = makeNode(NODE_CONST_UINT, "0"); }
    ;

// ---------------------------------------------------------------- administration and event parts

// Flat: no, one or two names.
keyvalue_location
    : ( ( "from" | "of" ) simple_name ( "from" | "of" ) )=>
      ( "from"! | "of"! ) simple_name ( "from"! | "of"! ) simple_name
    | ( "from"! | "of"! ) simple_name
    |
    ;

diagnose_level
    : ( "verbose"! )? ( "none" | "low" | "normal" | "high" | "veryhigh" )
    ;

attachment_list
    : string_or_variable_name "as"! string_or_variable_name
      ( COMMA! string_or_variable_name "as"! string_or_variable_name )*
        { ## = makeRoot(NODE_ATTACH_LIST, ##); }
    ;

// Two or more parameters.
report_parameter_list
    : report_parameter ( COMMA! report_parameter )+
    ;

report_parameter
    : simple_name EQUAL! string_or_variable_name
    ;

// Flat: the AT time and its interval, or "every" and its interval with
// STARTS and ENDS.
event_schedule
    : "at"! schedule_time ( PLUS "interval"! schedule_interval )?
    | "every" schedule_interval ( "starts" schedule_time )? ( "ends" schedule_time )?
    ;

schedule_time
    : timestamp_literal
    | current_timestamp_function
    ;

schedule_interval
    : n:UINT { checkCount(n); } simple_name
    ;

// The body's text runs from its first token to the end of its last one,
// whatever stands between DO and the body.
event_body
    { const char* begin = 0; }
    : "do"! { begin = startByte(LT(1)); } routine_body
        { ## = makeTree(makeNode(NODE_EXPR_RANGE, sourceText(begin, lastEndByte())), {##}); }
    ;

// ---------------------------------------------------------------- literals

literal
    : signed_numeric_literal
    | general_literal
    ;

// A plus sign gives no node: the number alone is the literal.
signed_numeric_literal
    : PLUS! unsigned_numeric_literal
    | MINUS!
        ( { ## = makeNextNode(NODE_CONST_NEG_UINT); } UINT!
        | { ## = makeNextNode(NODE_CONST_NEG_DOUBLE); } NUM_FLOAT!
        )
    | unsigned_numeric_literal
    ;

// Each number's node is made from its record before the number is matched,
// as in lone_operand.
unsigned_numeric_literal
    : { ## = makeNextNode(NODE_CONST_UINT); } UINT!
    | { ## = makeNextNode(NODE_CONST_DOUBLE); } NUM_FLOAT!
    | { ## = makeNextNode(NUM_HEX); } NUM_HEX!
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
    : s:STRING_LITERAL! { text = s->getText(); }
      ( options { greedy = true; } : t:STRING_LITERAL! { text += t->getText(); } )*
        { ## = makeNode(NODE_CONST_STR, text); }
    ;

hex_string_literal
    : h:STRING_LITERAL_HEX!
      ( options { greedy = true; } : c:character_string_literal! )?
        { ## = makeNode(NODE_CONST_STR_HEX, h->getText() + astText(#c)); }
    ;

signed_integer_literal
    : ( PLUS! )? { ## = makeNextNode(NODE_CONST_UINT); } UINT!
    | MINUS! { ## = makeNextNode(NODE_CONST_NEG_UINT); } UINT!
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
