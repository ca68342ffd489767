// Tree walker of the native SQL engine: turns the syntax trees of the grammar
// parser (zsql.g) into statement and expression nodes. It imports the grammar
// parser's vocabulary, so both read one token numbering.
//
// Every rule takes a tree position and returns what it built; the generated
// code leaves the walker at the sibling after the subtree a rule matched.
// Shapes the rules do not accept raise ANTLR recognition exceptions, which
// the entries turn into xSQLParserError. Actions call one step of
// ZSQL_TreeParserBase each; constructs whose nodes the kernel does not have
// yet, statements among them, are refused there with xFeatureError naming
// them, never walked into nothing.

header "pre_include_hpp" {
#include "zkernel/sql/walker/tree_parser_base.h"
#include "zkernel/sql/walker/sql_node_builders.h"
#include "zkernel/sql/tables/table_ref_builders.h"
#include "zkernel/sql/tables/join_builders.h"
#include "zkernel/sql/queries/query_term_builders.h"
#include "zkernel/sql/views/view_builders.h"
#include "zkernel/sql/changes/insert_builders.h"
#include "zkernel/sql/changes/change_builders.h"
#include "zkernel/sql/changes/merge_builders.h"
#include "zkernel/sql/sequences/sequence_statements.h"
#include "zkernel/sql/keyvalues/key_value_statements.h"
#include "zkernel/sql/changes/prepared_statements.h"
#include "zkernel/sql/definitions/definition_builders.h"
#include "zkernel/sql/predicates/subquery/subquery_builders.h"
#include "zkernel/sql/aggregates/aggregate_builders.h"
#include "zkernel/sql/aggregates/extension_aggregate.h"
#include "zkernel/sql/aggregates/udf_aggr_statements.h"
#include "zkernel/sql/queries/pivot.h"
#include "zkernel/sql/types/type_statements.h"
#include "zkernel/sql/links/link_definitions.h"
#include "zkernel/sql/links/link_records.h"
#include "zkernel/sql/links/link_conversions.h"
#include "zkernel/sql/statements/database_statements.h"
#include "zkernel/sql/statements/node_report.h"
#include "zkernel/sql/triggers/trigger_statements.h"
#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/windows/window_builders.h"
#include "zkernel/sql/show/show_builders.h"
#include "zkernel/sql/properties/property_builders.h"
}

options {
    language = "Cpp";
}

class ZSQL_TreeParser extends TreeParser("tqr::zsql::ZSQL_TreeParserBase");

options {
    importVocab = ZSQLVocab;
    exportVocab = ZSQL_TreeParser;
    buildAST = false;
    defaultErrorHandler = false;
}

{
    typedef tqr::zsql::ENodePtr ENodePtr;
    typedef tqr::zsql::ENodeArrayPtr ENodeArrayPtr;
    typedef tqr::zsql::ENodeRowsPtr ENodeRowsPtr;
    typedef tqr::zsql::TypeDefPtr TypeDefPtr;
    typedef tqr::zsql::PathPtr PathPtr;
    typedef tqr::zsql::ColumnNameListPtr ColumnNameListPtr;
    typedef tqr::zsql::TableNameListPtr TableNameListPtr;
    typedef tqr::zsql::LinkNameListPtr LinkNameListPtr;
    typedef tqr::zsql::VariableNameListPtr VariableNameListPtr;
    typedef tqr::zsql::ViewNameListPtr ViewNameListPtr;
    typedef tqr::zsql::SqlNodePtr SqlNodePtr;
    typedef tqr::zsql::QueryPtr QueryPtr;
    typedef tqr::zsql::SelectPtr SelectPtr;
    typedef tqr::zsql::SelectListPtr SelectListPtr;
    typedef tqr::zsql::SelectElementsPtr SelectElementsPtr;
    typedef tqr::zsql::OrderByPtr OrderByPtr;
    typedef tqr::zsql::OrderByElemPtr OrderByElemPtr;
    typedef tqr::zsql::StatementArrayPtr StatementArrayPtr;
    typedef tqr::zsql::TransactionPtr TransactionPtr;
    typedef tqr::zsql::TableRefPtr TableRefPtr;
    typedef tqr::zsql::TableRefsPtr TableRefsPtr;
    typedef tqr::zsql::TableExprPtr TableExprPtr;
    typedef tqr::zsql::InsertPtr InsertPtr;
    typedef tqr::zsql::InsertActionPtr InsertActionPtr;

    // The first item of a LINK RECORDS list, when LAST: the last record of the table.
    void PutLastRecordOf(tqr::ArrayOfENodes& ids, std::string const& table) {
        ENodeArrayPtr arguments = NewArray();
        arguments->AddItem(MakeStringConstant(table));
        ids.get_ItemAt(1) = MakeFunctionCall("last_recid_of_table", arguments);
    }
  public:
    // The procedure language, walked by hand (procedures/procedure_walker.cpp):
    // a statement list ends at the next branch keyword, which the lookahead of
    // a rule that also takes any statement cannot see.
    tqr::zsql::SqlNodePtr WalkBlock(ANTLR_USE_NAMESPACE(antlr)RefAST root, tqr::zsql::Node_Block::EUpper upper);
    tqr::zsql::SqlNodePtr WalkSet(ANTLR_USE_NAMESPACE(antlr)RefAST root);
    // SET names = query; leaves the walker after the query's output clause.
    tqr::zsql::SqlNodePtr WalkSetFromQuery(ANTLR_USE_NAMESPACE(antlr)RefAST names);
    ANTLR_USE_NAMESPACE(antlr)RefAST WalkList(ANTLR_USE_NAMESPACE(antlr)RefAST first, tqr::zsql::Node_Block& block);
    ANTLR_USE_NAMESPACE(antlr)RefAST WalkProcedural(ANTLR_USE_NAMESPACE(antlr)RefAST node,
                                                    tqr::zsql::Node_Block& block, tqr::zsql::SqlNodePtr& statement);
    tqr::smart_ptr<tqr::zsql::Node_Block> WalkBranch(ANTLR_USE_NAMESPACE(antlr)RefAST& position,
                                                     tqr::zsql::Node_Block const& upper);
    // CREATE and DROP of procedures and functions.
    tqr::zsql::SqlNodePtr WalkCreateRoutine(ANTLR_USE_NAMESPACE(antlr)RefAST root, bool function);
    tqr::zsql::SqlNodePtr WalkDropRoutine(ANTLR_USE_NAMESPACE(antlr)RefAST root, bool function);
    // A query of one term, CALL name(arguments), is the CALL statement.
    static bool IsCallStatement(ANTLR_USE_NAMESPACE(antlr)RefAST const& root);
    tqr::zsql::SqlNodePtr WalkCall(ANTLR_USE_NAMESPACE(antlr)RefAST root);
}

// ---------------------------------------------------------------- statements

// One node per statement; the list ends at the first node that is no
// statement.
statements returns [tqr::zsql::StatementArrayPtr r] { SqlNodePtr s; r = NewStatementArray(); }
    : ( s=one_statement { if (s) r->AddItem(s); } )*
    ;

one_statement returns [tqr::zsql::SqlNodePtr r]
    // A CREATE TRIGGER that failed leaves no aliases to the next statement.
    : #(NODE_SQL_STATEMENT { put_InTrigger(false); put_NewAlias(""); put_OldAlias(""); } r=statement)
    | NODE_SQL_STATEMENT_EMPTY { r = MakeEmptyStatement(); }
    ;

// The statements without nodes yet are refused by name when walked.
statement returns [tqr::zsql::SqlNodePtr r] { std::string n; }
    // The alternatives are tried in order: any other root is refused.
    : ( options { generateAmbigWarnings = false; }
      : { IsCallStatement(_t) }? c:NODE_QUERY_EXPRESSION { r = WalkCall(c); }
      | r=query_statement
      | r=create_table_statement
      | r=create_index_statement
      | r=drop_index_statement
      | r=alter_table_statement
      | r=drop_table_statement
      | #(IMG_BEGIN_TRANSACTION ( n=identifier )? ) { r = MakeBeginTransaction(n); }
      | r=set_transaction_statement
      | r=insert_statement
      | r=update_statement
      | r=delete_statement
      | r=truncate_statement
      | r=merge_statement
      | r=create_sequence_statement
      | r=drop_sequence_statement
      | r=create_keyvalue_statement
      | r=drop_keyvalue_statement
      | r=keyvalue_statement
      | r=prepared_statement
      | r=with_statement
      | r=create_view_statement
      | r=alter_view_statement
      | r=drop_view_statement
      | "commit" { r = MakeCommit(); }
      | "rollback" { r = MakeRollback(); }
      | r=create_aggregate_statement
      | r=drop_aggregate_statement
      | r=create_type_statement
      | r=alter_type_statement
      | r=drop_type_statement
      | r=create_binary_link_statement
      | r=alter_link_statement
      | r=drop_link_statement
      | r=link_records_statement
      | r=unlink_records_statement
      | r=copy_links_statement
      | r=convert_rdblink_statement
      | r=create_database_statement
      | r=drop_database_statement
      | r=use_statement
      | r=create_domain_statement
      | r=alter_domain_statement
      | r=create_schema_statement
      | r=alter_schema_statement
      | r=create_trigger_statement
      | r=alter_trigger_statement
      | r=drop_trigger_statement
      | b:"begin" { r = WalkBlock(b, tqr::zsql::Node_Block::EUpper::kNone); }
      | p:IMG_CREATE_PROCEDURE { r = WalkCreateRoutine(p, false); }
      | d:IMG_DROP_PROCEDURE { r = WalkDropRoutine(d, false); }
      | f:IMG_CREATE_FUNCTION { r = WalkCreateRoutine(f, true); }
      | g:IMG_DROP_FUNCTION { r = WalkDropRoutine(g, true); }
      | a:NODE_ASSIGN_SIMPLE_LIST { r = WalkSet(a); }
      | v:NODE_VARIABLE_NAME_LIST { r = WalkSetFromQuery(v); _t = _retTree; }
      | r=set_property_statement
      | r=report_statement
      | t:. { RefuseStatement(t); }
      )
    ;

// Never walked: it tells the generator that a statement may be followed by
// siblings, as in a procedure's statement list (WalkList), so that a
// statement's optional trailing parts end at any node instead of refusing it.
listed_statement { tqr::zsql::SqlNodePtr r; }
    : r=statement ( options { greedy = true; generateAmbigWarnings = false; } : . )*
    ;

// CREATE [OR REPLACE] AGGREGATE name (element = value, ...).
create_aggregate_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string n, e; bool replace = false; ENodePtr v; std::vector<tqr::zsql::AggrDefElement> elements; }
    : #(IMG_CREATE_FUNCTION_AGGR ( "replace" { replace = true; } )? n=identifier
        ( #(EQUAL e=identifier
            ( v=literal
            | e2:IDENT { v = MakeStringConstant(e2->getText()); }
            | e3:DELIMITED { v = MakeStringConstant(e3->getText()); }
            )
          ) { elements.push_back(tqr::zsql::MakeAggrDefElement(e, v)); }
        )*
      )
        { r = tqr::zsql::CreateNode_UDF_Aggr_Create(n, replace, std::move(elements)); }
    ;

drop_aggregate_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; bool ifExists = false; }
    : #(IMG_DROP_FUNCTION_AGGR ( "exists" { ifExists = true; } )? n=identifier)
        { r = tqr::zsql::CreateNode_UDF_Aggr_Drop(n, ifExists); }
    ;

// ---------------------------------------------------------------- triggers

// The body is one statement; the condition and the body are walked with the
// trigger flag and the REFERENCING aliases in force, which go when the node
// is built (and, should the walk fail, before the next statement).
create_trigger_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string n, target; bool replace = false; bool ifNotExists = false; bool row = false;
        int32_t time = 0; ENodePtr condition; SqlNodePtr body;
        std::vector<tqr::smart_ptr<tqr::zsql::Node_Trigger_Event>> events;
    }
    : #(IMG_CREATE_TRIGGER ( "replace" { replace = true; } )? ( "exists" { ifNotExists = true; } )?
        { put_InTrigger(true); } n=identifier
        ( "before" { time = 1; } | "after" { time = 2; } | "instead" { time = 3; } )
        ( #(NODE_TRIGGER_DML trigger_event_list[events] target=identifier
            ( "referencing" ( trigger_referencing_alias )+ )?
            "for" ( "row" { row = true; } ( condition=search_condition )? )? )
        | #(NODE_TRIGGER_DML_LINK trigger_event_list[events] target=identifier ) { row = true; }
        | #(NODE_TRIGGER_DB trigger_event_list[events] )
        | #(NODE_TRIGGER_DDL trigger_event_list[events] )
        )
        body=statement
      )
        {
            r = tqr::zsql::CreateNode_Trigger_Def(n, replace, ifNotExists, time, std::move(events), target, row,
                                                  condition, body);
            put_InTrigger(false);
            put_NewAlias("");
            put_OldAlias("");
        }
    ;

trigger_event_list[std::vector<tqr::smart_ptr<tqr::zsql::Node_Trigger_Event>>& events]
    { ColumnNameListPtr c; }
    : ( "insert" { tqr::zsql::AddTriggerEvent(events, 0x1, nullptr); }
      | "delete" { tqr::zsql::AddTriggerEvent(events, 0x2, nullptr); }
      | "update" ( c=column_name_list )? { tqr::zsql::AddTriggerEvent(events, 0x4, c); c = nullptr; }
      | "startup" { tqr::zsql::AddTriggerEvent(events, 0x8, nullptr); }
      | "shutdown" { tqr::zsql::AddTriggerEvent(events, 0x10, nullptr); }
      | "logon" { tqr::zsql::AddTriggerEvent(events, 0x20, nullptr); }
      | "logoff" { tqr::zsql::AddTriggerEvent(events, 0x40, nullptr); }
      | "alter" { tqr::zsql::AddTriggerEvent(events, 0x80, nullptr); }
      | "create" { tqr::zsql::AddTriggerEvent(events, 0x100, nullptr); }
      | "drop" { tqr::zsql::AddTriggerEvent(events, 0x200, nullptr); }
      | "grant" { tqr::zsql::AddTriggerEvent(events, 0x400, nullptr); }
      | "ddl" { tqr::zsql::AddTriggerEvent(events, 0x780, nullptr); }
      | "link" { tqr::zsql::AddTriggerEvent(events, 0x800, nullptr); }
      | "unlink" { tqr::zsql::AddTriggerEvent(events, 0x1000, nullptr); }
      )+
    ;

// Flat: "new" or "old", then the alias.
trigger_referencing_alias { std::string a; }
    : "new" a=identifier { put_NewAlias(a); }
    | "old" a=identifier { put_OldAlias(a); }
    ;

alter_trigger_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; bool enable = false; }
    : #(IMG_ALTER_TRIGGER n=identifier ( "enable" { enable = true; } | "disable" ) )
        { r = tqr::zsql::CreateNode_TriggerAlterDef(n, enable); }
    ;

drop_trigger_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; bool ifExists = false; }
    : #(IMG_DROP_TRIGGER ( "exists" { ifExists = true; } )? n=identifier )
        { r = tqr::zsql::CreateNode_TriggerDropDef(n, ifExists); }
    ;

set_transaction_statement returns [tqr::zsql::SqlNodePtr r] { TransactionPtr t = NewTransaction(); }
    : #(IMG_SET_TRANSACTION ( transaction_mode[*t] )+ ) { r = t; }
    ;

transaction_mode[tqr::zsql::Node_Transaction& t]
    : "only" { t.mAccessMode = false; }
    | "write" { t.mAccessMode = true; }
    | "uncommitted" { t.mIsolationLevel = tqr::zsql::Node_Transaction::kReadUncommitted; }
    | "committed" { t.mIsolationLevel = tqr::zsql::Node_Transaction::kReadCommitted; }
    | "repeatable" { t.mIsolationLevel = tqr::zsql::Node_Transaction::kRepeatableRead; }
    | "serializable" { t.mIsolationLevel = tqr::zsql::Node_Transaction::kSerializable; }
    ;

// WITH name (columns) AS (query), then the query it serves; a FOR clause
// after it is refused, never dropped.
with_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; ColumnNameListPtr c; QueryPtr q, b; }
    : #("with" n=identifier c=column_name_list q=query_expression b=query_expression
        ( . { NotWalkedYet("FOR after WITH"); } )? )
        { r = MakeSelect(tqr::zsql::CreateNode_QueryWith(n, c, q, b)); }
    ;

// ---------------------------------------------------------------- properties

// SET PROPERTY names [OF object] TO values; GET PROPERTY names [OF object]
// is a query term. No object is the global one.
set_property_statement returns [tqr::zsql::SqlNodePtr r]
    { tqr::zsql::PropertyTarget t; tqr::smart_ptr<tqr::PropertyName_List> n; ENodeArrayPtr v = NewArray(); }
    : #(IMG_SET_PROPERTY n=property_name_list ( property_target[t] )? "to" ( property_value[*v] )+ )
        { r = tqr::zsql::CreateNode_SetProperty(t, n, v); }
    ;

get_property_query returns [tqr::zsql::QueryPtr r]
    { tqr::zsql::PropertyTarget t; tqr::smart_ptr<tqr::PropertyName_List> n; }
    : #(IMG_GET_PROPERTY n=property_name_list ( property_target[t] )? )
        { r = tqr::zsql::CreateNode_GetProperty(t, n); }
    ;

property_name_list returns [tqr::smart_ptr<tqr::PropertyName_List> r] { std::string n; r = tqr::zsql::NewPropertyNameList(); }
    : #(NODE_PROPERTY_NAME_LIST ( n=identifier { tqr::zsql::AddPropertyName(*r, n); } )+ )
    ;

// The object word and its names; DATABASE takes a name, CONNECTION a
// number, which name the current ones.
property_target[tqr::zsql::PropertyTarget& t] { std::string a, b; ENodePtr f; }
    : "database" { t.mKind = tqr::zsql::EPropertyTarget::kDatabase; } ( a=identifier { t.mName = a; } )?
    | "server" { t.mKind = tqr::zsql::EPropertyTarget::kServer; }
    | "connection" { t.mKind = tqr::zsql::EPropertyTarget::kConnection; } ( u:UINT { t.mNumber = u->getText(); } )?
    | "field" f=column_reference { t.mKind = tqr::zsql::EPropertyTarget::kField; t.mField = f; }
    | "table" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kTable; t.mName = a; }
    | "link" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kLink; t.mName = a; }
    | "procedure" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kProcedure; t.mName = a; }
    | "trigger" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kTrigger; t.mName = a; }
    | "sequence" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kSequence; t.mName = a; }
    | "type" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kType; t.mName = a; }
    | "style" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kIndexStyle; t.mName = a; }
    | "index" a=identifier { t.mKind = tqr::zsql::EPropertyTarget::kIndex; t.mName = a; }
    | "constraint" a=identifier b=identifier
        { t.mKind = tqr::zsql::EPropertyTarget::kConstraint; t.mName = a; t.mSecondName = b; }
    ;

// A literal, a bind parameter, a bare word or variable, NULL or DEFAULT.
property_value[tqr::ArrayOfENodes& values] { std::string n; ENodePtr e; }
    : e=literal { values.AddItem(e); }
    | b:NODE_BINDING { values.AddItem(MakeBind(b->getText())); }
    | n=identifier { values.AddItem(MakeFieldDesc(n)); }
    | "null" { values.AddItem(MakeNull()); }
    | "default" { values.AddItem(MakeDefault()); }
    ;

// ---------------------------------------------------------------- views

create_view_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string n; bool replace = false; bool temporary = false; bool ifNotExists = false; ColumnNameListPtr c; QueryPtr q; }
    : #(IMG_CREATE_VIEW ( "replace" { replace = true; } )? ( "temporary" { temporary = true; } )?
        n=identifier ( "exists" { ifNotExists = true; } )? ( c=column_name_list )? q=query_expression )
        { r = tqr::zsql::CreateNode_ViewDef(n, c, q, temporary, ifNotExists, replace); }
    ;

alter_view_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; ColumnNameListPtr c; QueryPtr q; }
    : #(IMG_ALTER_VIEW n=identifier ( c=column_name_list )? q=query_expression )
        { r = tqr::zsql::CreateNode_ViewDef_Alter(n, c, q); }
    ;

drop_view_statement returns [tqr::zsql::SqlNodePtr r] { bool ifExists = false; int32_t behaviour = 0; ViewNameListPtr v; }
    : #(IMG_DROP_VIEW ( "exists" { ifExists = true; } )? v=view_name_list
        ( "cascade" | "restrict" { behaviour = 1; } )? )
        { r = tqr::zsql::CreateNode_ViewDrop(v, behaviour, ifExists); }
    ;

// ---------------------------------------------------------------- user-defined types
// Only enumerations are made; a distinct or structured type is walked and
// refused when the statement is prepared.

create_type_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string n, s, u, u2; bool replace = false; bool ifNotExists = false;
        uint8_t instantiable = 1; uint8_t final = 0; TypeDefPtr d = NewTypeDef();
    }
    : #(IMG_CREATE_TYPE ( "replace" { replace = true; } )? ( "exists" { ifNotExists = true; } )?
        n=identifier ( s=identifier { n = s; } )? { d->mUserTypeName = ToName(n); }
        ( "under" #(NODE_UDF_TYPE_NAME u=identifier ( u2=identifier { u = u2; } )? ) )?
        ( predefined_type[d.get()]
        | ( attribute_definition[*d] )+
        | enum_type_definition[*d]
        )?
        ( type_option[instantiable, final] )*
        ( ( "instance" | "static" | "constructor" | "method" | "overriding" ) { NotWalkedYet("Methods of a type"); } )?
      )
        { r = tqr::zsql::CreateNode_Type_Create(n, replace, ifNotExists, d, u, instantiable, final); }
    ;

attribute_definition[tqr::ENode_TypeDef& d] { std::string n; TypeDefPtr t; }
    : #(NODE_ATTRIBUTE_DEF n=identifier t=data_type ( . )* )
        { t->mUserTypeName = ToName(n); d.AddAttribute(t); }
    ;

enum_type_definition[tqr::ENode_TypeDef& d] { tqr::smart_ptr<tqr::ArrayOfStrings> values = tqr::zsql::NewTypeValueList(); }
    : ( "enum" { d.mEnumSize = tqr::ENode_TypeDef::kEnum8Size; }
      | "enum8" { d.mEnumSize = tqr::ENode_TypeDef::kEnum8Size; }
      | "enum16" { d.mEnumSize = tqr::ENode_TypeDef::kEnum16Size; }
      )
      ( v:NODE_CONST_STR { tqr::zsql::AddTypeValue(*values, v->getText()); } )*
        { d.AddEnumValues(tqr::String(), values); }
      ( enum_locale_definition[d] )*
    ;

enum_locale_definition[tqr::ENode_TypeDef& d] { tqr::smart_ptr<tqr::ArrayOfStrings> values = tqr::zsql::NewTypeValueList(); }
    : #(NODE_ENUM_LOCALE_DEF l:NODE_CONST_STR ( v:NODE_CONST_STR { tqr::zsql::AddTypeValue(*values, v->getText()); } )* )
        { d.AddEnumValues(ToName(l->getText()), values); }
    ;

type_option[uint8_t& instantiable, uint8_t& final] { uint8_t value = 1; }
    : #(NODE_TYPE_OPTION ( "not" { value = 0; } )?
        ( "instantiable" { instantiable = value; }
        | "final" { final = value; }
        )
      )
    ;

alter_type_statement returns [tqr::zsql::SqlNodePtr r] { std::string n, s; tqr::smart_ptr<tqr::zsql::Node_Alter_Type_Action> a; }
    : #(IMG_ALTER_TYPE n=identifier ( s=identifier { n = s; } )? a=alter_type_action )
        { r = tqr::zsql::CreateNode_Alter_Type(n, a); }
    ;

alter_type_action returns [tqr::smart_ptr<tqr::zsql::Node_Alter_Type_Action> r]
    {
        std::string n, s; tqr::smart_ptr<tqr::zsql::Node_Alter_Type_AddValues> add;
        tqr::smart_ptr<tqr::ArrayOfStrings> values = tqr::zsql::NewTypeValueList(); tqr::smart_ptr<tqr::ArrayOfStrings> one;
    }
    : #("rename" n=identifier ( s=identifier { n = s; } )? ) { r = tqr::zsql::CreateNode_Alter_Type_Rename(n); }
    | #("drop" d:NODE_CONST_STR) { r = tqr::zsql::CreateNode_Alter_Type_Drop_Locale(d->getText()); }
    | #("change"
        ( #(COLON l:NODE_CONST_STR o:NODE_CONST_STR w:NODE_CONST_STR)
            { r = tqr::zsql::CreateNode_Alter_Type_Change(l->getText(), o->getText(), w->getText()); }
        | o2:NODE_CONST_STR w2:NODE_CONST_STR
            { r = tqr::zsql::CreateNode_Alter_Type_Change(std::string(), o2->getText(), w2->getText()); }
        )
      )
    | #("add"
        ( "value" v:NODE_CONST_STR
            { tqr::zsql::AddTypeValue(*values, v->getText()); add = tqr::zsql::CreateNode_Alter_Type_AddValues(values); }
          ( lo:NODE_CONST_STR tr:NODE_CONST_STR
              {
                  one = tqr::zsql::NewTypeValueList(); tqr::zsql::AddTypeValue(*one, tr->getText());
                  add->AddLocale(ToName(lo->getText()), one);
              }
          )*
        | "values" ( x:NODE_CONST_STR { tqr::zsql::AddTypeValue(*values, x->getText()); } )*
            { add = tqr::zsql::CreateNode_Alter_Type_AddValues(values); }
          ( add_values_locale_definition[*add] )*
        )
      )
        { r = add; }
    ;

add_values_locale_definition[tqr::zsql::Node_Alter_Type_AddValues& add] { tqr::smart_ptr<tqr::ArrayOfStrings> values = tqr::zsql::NewTypeValueList(); }
    : #(NODE_ENUM_LOCALE_DEF l:NODE_CONST_STR ( v:NODE_CONST_STR { tqr::zsql::AddTypeValue(*values, v->getText()); } )* )
        { add.AddLocale(ToName(l->getText()), values); }
    ;

drop_type_statement returns [tqr::zsql::SqlNodePtr r] { std::string n, s; bool ifExists = false; int32_t behaviour = 0; }
    : #(IMG_DROP_TYPE ( "exists" { ifExists = true; } )? n=identifier ( s=identifier { n = s; } )?
        ( "cascade" { behaviour = 1; } | "restrict" { behaviour = 2; } )? )
        { r = tqr::zsql::CreateNode_Type_Drop(n, ifExists, behaviour); }
    ;

// ---------------------------------------------------------------- links

create_binary_link_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string n, a, b, o; tqr::zsql::Node_CreateBinaryLink::Definition d; int32_t rule = 0; uint16_t p1 = 0; uint16_t p2 = 0; }
    : #(IMG_CREATE_BINARY_LINK
        ( "replace" { d.mOrReplace = true; } )?
        ( ( "global" { d.mTemporary = 2; } | "local" { d.mTemporary = 1; } ) ( "temporary" )?
        | "temporary" { d.mTemporary = 1; }
        )?
        ( "ram" { d.mRam = true; }
        | "system" { d.mSystem = true; }
        )?
        ( "order" { d.mOrdered = true; } )?
        ( "exists" { d.mIfNotExists = true; } )?
        n=identifier a=identifier b=identifier { tqr::zsql::SetLinkNames(d, n, a, b); }
        p1=link_cardinality p2=link_cardinality { d.mFirstPower = p1; d.mSecondPower = p2; }
        ( rule=referential_action { d.mOnDelete = static_cast<tqr::EOnDeletion>(rule); } )?
        ( o=identifier { tqr::zsql::SetLinkOwner(d, o); } )?
      )
        { r = tqr::zsql::CreateNode_CreateBinaryLink(d); }
    ;

link_cardinality returns [uint16_t p] { p = 0; }
    : u:UINT { p = tqr::zsql::LinkPower(u->getText()); }
    | "one" { p = 1; }
    | "many" { p = 0; }
    ;

alter_link_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; tqr::smart_ptr<tqr::zsql::Node_AlterLinkAction> a; }
    : #(IMG_ALTER_LINK n=identifier a=alter_link_action)
        { r = tqr::zsql::CreateNode_AlterLink(n, a); }
    ;

alter_link_action returns [tqr::smart_ptr<tqr::zsql::Node_AlterLinkAction> r] { std::string n; int32_t onUpdate = 0; int32_t onDelete = 0; }
    : #("rename" n=identifier) { r = tqr::zsql::CreateNode_RenameLink(n); }
    | #("alter"
        ( "delete" onDelete=referential_action
        | "update" onUpdate=referential_action
        )+
      )
        { r = tqr::zsql::CreateNode_Link_Ref_Action(onUpdate, onDelete); }
    ;

drop_link_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; bool ifExists = false; }
    : #(IMG_DROP_LINK ( "exists" { ifExists = true; } )? n=identifier)
        { r = tqr::zsql::CreateNode_DropLink(n, ifExists); }
    ;

// LINK and UNLINK RECORDS. A list is a query or record items; LAST is
// taken only as the first item of a LINK list, where it stands for the
// last record of that list's table (known once the table's name is read).
link_records_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string t1, t2, l; ENodeArrayPtr ids1 = NewArray(); ENodeArrayPtr ids2 = NewArray(); QueryPtr q1, q2;
        bool each = false; bool exists = false; int32_t last1 = 0; int32_t last2 = 0;
    }
    : #(IMG_LINK_RECORDS ( q1=query_expression | link_record_items[*ids1, last1] ) t1=identifier
        ( "each" { each = true; } )?
        ( q2=query_expression | link_record_items[*ids2, last2] ) t2=identifier
        ( "using" l=identifier )?
        ( "exists" { exists = true; } )?
      )
        {
            if (last1 == 1) PutLastRecordOf(*ids1, t1);
            if (last2 == 1) PutLastRecordOf(*ids2, t2);
            r = tqr::zsql::CreateNode_LinkRecords(true, l, t1, t2, tqr::zsql::CreateNode_Link_ListOfRecords(ids1, q1),
                                                  tqr::zsql::CreateNode_Link_ListOfRecords(ids2, q2), each, exists,
                                                  last1 == 2 || last2 == 2);
        }
    ;

unlink_records_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string t1, t2, l; ENodeArrayPtr ids1 = NewArray(); ENodeArrayPtr ids2 = NewArray(); QueryPtr q1, q2;
        bool each = false; bool exists = false; int32_t last1 = 0; int32_t last2 = 0;
    }
    : #(IMG_UNLINK_RECORDS ( q1=query_expression | link_record_items[*ids1, last1] ) t1=identifier
        ( "each" { each = true; } )?
        ( q2=query_expression | link_record_items[*ids2, last2] )?
        ( t2=identifier )?
        ( "using" l=identifier )?
        ( "exists" { exists = true; } )?
      )
        {
            r = tqr::zsql::CreateNode_LinkRecords(false, l, t1, t2, tqr::zsql::CreateNode_Link_ListOfRecords(ids1, q1),
                                                  tqr::zsql::CreateNode_Link_ListOfRecords(ids2, q2), each, exists,
                                                  last1 != 0 || last2 != 0);
        }
    ;

// `last` becomes 1 when LAST is the first item, 2 when it stands later.
link_record_items[tqr::ArrayOfENodes& ids, int32_t& last] { ENodePtr e; }
    : ( u:UINT { ids.AddItem(MakeUnsignedInteger(u.get())); }
      | b:NODE_BINDING { ids.AddItem(MakeBind(b->getText())); }
      | e=column_reference { ids.AddItem(e); }
      | "last" { last = ids.get_Count() == 0 ? 1 : 2; ids.AddItem(MakeNull()); }
      )+
    ;

copy_links_statement returns [tqr::zsql::SqlNodePtr r] { std::string s1, s2, t1, t2; }
    : #("links" s1=identifier ( s2=identifier )? "to" t1=identifier ( t2=identifier )? )
        { r = tqr::zsql::CreateNode_CopyLinks(s1, s2, t1, t2); }
    ;

// CONVERT RDBLINK foreign key = key INTO pointer; a pointer without its
// table's name is a field of the foreign key's table.
convert_rdblink_statement returns [tqr::zsql::SqlNodePtr r] { std::string a, b, c, d, e, f; }
    : #("rdblink" #(NODE_TABLE_DOT_COLUMN a=identifier b=identifier) #(NODE_TABLE_DOT_COLUMN c=identifier d=identifier)
        #(NODE_COLUMN_REFERENCE e=identifier ( f=identifier )? ) )
        {
            if (f.empty()) { f = e; e = a; }
            r = tqr::zsql::CreateNode_Convert_RDBLink(a, b, c, d, e, f);
        }
    ;

// ---------------------------------------------------------------- databases, domains and schemas
// CREATE and DROP DATABASE and USE build nodes that refuse unless a dump
// being loaded runs them. Domains and schemas are walked whole and refused
// by name: a domain's CHECK would be lost, and the engine has one schema per
// database.

create_database_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; bool ifNotExists = false; tqr::zsql::SqlNodePtr p; }
    : #(IMG_CREATE_DATABASE ( "exists" { ifNotExists = true; } )? n=identifier ( p=set_property_statement )? )
        { r = tqr::zsql::CreateNode_DatabaseCreateDef(n, ifNotExists, p); }
    ;

drop_database_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; bool ifExists = false; }
    : #(IMG_DROP_DATABASE ( "exists" { ifExists = true; } )? n=identifier )
        { r = tqr::zsql::CreateNode_DatabaseDropDef(n, ifExists); }
    ;

use_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; }
    : #("use" n=identifier )
        { r = tqr::zsql::CreateNode_UseDB(n); }
    ;

create_domain_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; TypeDefPtr t = NewTypeDef(); ENodePtr d; }
    : #(IMG_CREATE_DOMAIN n=identifier predefined_type[t.get()] ( #("default" d=default_option) )?
        ( domain_constraint )* )
        { NotWalkedYet("CREATE DOMAIN"); }
    ;

alter_domain_statement returns [tqr::zsql::SqlNodePtr r] { std::string n, c; ENodePtr d; }
    : #(IMG_ALTER_DOMAIN n=identifier
        ( "set" ( #("default" d=default_option) )?
        | "add" domain_constraint
        | NODE_DROP_DOMAIN_DEFAULT
        | #(NODE_DROP_DOMAIN_CONSTRAINT c=identifier)
        )
      )
        { NotWalkedYet("ALTER DOMAIN"); }
    ;

domain_constraint { std::string n; ENodePtr c; }
    : ( n=constraint_name_definition )? #("check" c=search_condition NODE_CHECK_TEXT)
      ( "not" | "deferrable" | "initially" | "deferred" | "immediate" )*
    ;

create_schema_statement returns [tqr::zsql::SqlNodePtr r] { std::string n, o; }
    : #(IMG_CREATE_SCHEMA ( "exists" )?
        ( n=identifier ( "authorization" o=identifier )?
        | "authorization" o=identifier
        )
      )
        { NotWalkedYet("CREATE SCHEMA"); }
    ;

alter_schema_statement returns [tqr::zsql::SqlNodePtr r] { std::string n, m; }
    : #(IMG_ALTER_SCHEMA n=identifier ( "rename" m=identifier | "owner" m=identifier ) )
        { NotWalkedYet("ALTER SCHEMA"); }
    ;

// A query, then its FOR clause when it has one (siblings).
query_statement returns [tqr::zsql::SqlNodePtr r] { QueryPtr q; SelectPtr s; }
    : q=query_expression { s = MakeSelect(q); r = s; }
      ( options { generateAmbigWarnings = false; } : "json" { s->mForJson = true; }
      | for_xml_clause[*s]
      | for_report_clause[*s]
      )?
    ;

for_xml_clause[tqr::zsql::Node_Select& s]
    : "xml"
      ( "raw" { s.mXmlMode = tqr::zsql::Node_Select::kXmlRaw; }
      | "auto" { s.mXmlMode = tqr::zsql::Node_Select::kXmlAuto; }
      )
      ( options { generateAmbigWarnings = false; } : ( "element" | "elements" ) { s.mXmlElements = true; } )?
      ( options { generateAmbigWarnings = false; } : "cdata" { s.mXmlCData = true; } )?
    ;

for_report_clause[tqr::zsql::Node_Select& s]
    { std::string project, report; int32_t format = tqr::zsql::Node_Select::kPdf; ENodePtr from, to; bool base64 = false; }
    : "report" project=identifier report=identifier
      ( options { generateAmbigWarnings = false; } : "pdf" { format = tqr::zsql::Node_Select::kPdf; }
      | "html" { format = tqr::zsql::Node_Select::kHtml; }
      | "odt" { format = tqr::zsql::Node_Select::kOdt; }
      | "svg" { format = tqr::zsql::Node_Select::kSvg; }
      | "jpg" { format = tqr::zsql::Node_Select::kJpg; }
      | "png" { format = tqr::zsql::Node_Select::kPng; }
      )?
      ( options { generateAmbigWarnings = false; } : "pages" from=uint_or_name to=uint_or_name )?
      ( options { generateAmbigWarnings = false; } : "encode" "base64" { base64 = true; } )?
        { s.put_Report(ToName(project), ToName(report), format, from, to, base64); }
    ;

// Flat: "report", the project and report names, "from" and "using" with
// their operands, then the optional parts, each led by its marker.
report_statement returns [tqr::zsql::SqlNodePtr r]
    {
      std::string project, report, name;
      ENodePtr source, query, first, last, script, value;
      int32_t format = 0;
      bool base64 = false;
      std::vector<tqr::String> names;
      tqr::smart_ptr<tqr::ArrayOfENodes> values(new tqr::ArrayOfENodes());
    }
    : "report" project=identifier report=identifier "from" source=name_or_string "using" query=name_or_string
      ( options { generateAmbigWarnings = false; } : "pdf" { format = 0; }
      | "html" { format = 1; }
      | "odt" { format = 2; }
      | "svg" { format = 3; }
      | "jpg" { format = 4; }
      | "png" { format = 5; }
      )?
      ( options { generateAmbigWarnings = false; } : "pages" first=uint_or_name last=uint_or_name )?
      ( options { generateAmbigWarnings = false; } : "encode" "base64" { base64 = true; } )?
      ( options { generateAmbigWarnings = false; } : "execute" script=name_or_string )?
      ( options { generateAmbigWarnings = false; }
      : "with"
        ( options { greedy = true; generateAmbigWarnings = false; }
        : name=identifier value=name_or_string { names.push_back(ToName(name)); values->AddItem(value); }
        )+
      )?
        {
          r = tqr::zsql::CreateNode_Report(project, report, source, query, format, first, last, base64, script,
                                           std::move(names), values);
        }
    ;

// ---------------------------------------------------------------- table definitions
// CREATE TABLE, CREATE and DROP INDEX and the ALTER TABLE actions they become.

create_table_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string n; int32_t location = 0; int32_t onCommit = 0; tqr::zsql::SqlNodePtr q;
        bool orReplace = false; bool ram = false; bool system = false; bool ifNotExists = false;
        tqr::zsql::FieldDefListPtr fields = tqr::zsql::NewFieldDefList();
        tqr::zsql::ConstraintListPtr constraints = tqr::zsql::NewConstraintList();
    }
    : #(IMG_CREATE_TABLE
        ( "replace" { orReplace = true; } )?
        ( "global" "temporary" { location = 2; }
        | "local" "temporary" { location = 1; }
        | "temporary" { location = 1; }
        )?
        ( "ram" { ram = true; }
        | "system" { system = true; }
        )?
        ( "exists" { ifNotExists = true; } )?
        n=identifier
        ( #(NODE_TBL_ELEM_LIST ( table_element[*fields, *constraints] )+ )
          ( "delete" { onCommit = 1; }
          | "preserve" { onCommit = 2; }
          )?
            {
                r = tqr::zsql::CreateNode_TabledDef(ToName(n), location, ram, system, fields, constraints,
                                                    onCommit, ifNotExists, orReplace);
            }
        // OR REPLACE and SYSTEM have no part in this form.
        | q=query_statement
            { r = tqr::zsql::CreateNode_TabledDef_FromSelect(ToName(n), location, ram, ifNotExists, q); }
        )
      )
    ;

table_element[tqr::zsql::FieldDefList& fields, tqr::zsql::ConstraintList& constraints] { tqr::zsql::FieldDefPtr f; }
    : f=column_definition[constraints] { fields.AddItem(f); }
    | table_constraint_definition[constraints]
    ;

column_definition[tqr::zsql::ConstraintList& constraints] returns [tqr::zsql::FieldDefPtr r] { std::string n; TypeDefPtr t; }
    : #(NODE_COLUMN_DEF n=identifier t=data_type { r = tqr::zsql::CreateNode_FieldDef(ToName(n), t); }
        ( column_constraint_list[*r, constraints] )?
      )
    ;

column_constraint_list[tqr::zsql::Node_FieldDef& f, tqr::zsql::ConstraintList& constraints]
    : #(NODE_COLUMN_CONSTRAINT_LIST ( column_constraint_definition[f, constraints] )+ )
    ;

// The constraint name counts only for the options that are constraints. An
// ON UPDATE default and COLLATE leave nothing in the tree.
column_constraint_definition[tqr::zsql::Node_FieldDef& f, tqr::zsql::ConstraintList& constraints]
    { std::string name; ENodePtr d; tqr::zsql::ReferencesPtr spec; tqr::zsql::ConstraintPtr check; }
    : #(NODE_COLUMN_CONSTRAINT ( name=constraint_name_definition )?
        ( "null"
        | "not" { f.mNotNull = true; }
        | #("default" d=default_option) { f.mDefault = d; }
        | "method" m:STRING_LITERAL { f.mMethod = ToName(m->getText()); }
        | "temporary" { f.mTemporary = true; }
        | "words" { f.mWords = true; }
        | "hash" { f.mHashed = true; }
        | "compressed" { f.mCompressed = true; }
        | ( "autoincrement" | "auto_increment" | "identity" ) { f.mAutoIncrement = true; }
        | "unique"
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Unique(ToName(name), tqr::zsql::OneColumnOf(f), 0, 0)); }
        | "indexed"
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Index(ToName(name), tqr::zsql::OneColumnOf(f), 0, 0)); }
        | "primary"
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Primary(ToName(name), tqr::zsql::OneColumnOf(f), 0, 1)); }
        | spec=references_clause
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Reference(ToName(name), nullptr, f.get_Name(), spec, 0)); }
        | check=check_clause[ToName(name)] { constraints.AddItem(check); }
        )?
      )
    ;

constraint_name_definition returns [std::string s]
    : #("constraint" s=identifier)
    ;

// A constant; whether it is one is checked when the statement is prepared.
default_option returns [tqr::zsql::ENodePtr r] { ANTLR_USE_NAMESPACE(antlr)RefAST t = _t; }
    : r=array_value_by_enumeration
    | r=literal
    | r=empty_array_or_null
    | r=truth_value_constant
    | "method" m:STRING_LITERAL { r = tqr::zsql::CreateMethodDefault(ToName(m->getText())); }
    | ( "current_user" | "session_user" | "system_user" | "user" ) { r = MakeSpecialValue(t->getType()); }
    ;

table_constraint_definition[tqr::zsql::ConstraintList& constraints]
    {
        std::string name, own; int32_t style = 0; tqr::zsql::IndexColumnsPtr columns;
        ColumnNameListPtr local; tqr::zsql::ReferencesPtr spec; tqr::zsql::ConstraintPtr check;
    }
    : #(NODE_TBL_CONSTRAINT_DEF ( name=constraint_name_definition )?
        ( #("unique" ( own=identifier { name = own; } )? ( style=index_style )? columns=column_length_list )
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Unique(ToName(name), columns, style, 0)); }
        | #("primary" ( style=index_style )? columns=column_length_list )
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Primary(ToName(name), columns, style, 1)); }
        | #(NODE_INDEX_CONSTRAINT_DEF ( own=identifier { name = own; } )? ( style=index_style )? columns=column_length_list )
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Index(ToName(name), columns, style, 0)); }
        | #("foreign" local=column_name_list spec=references_clause)
            { constraints.AddItem(tqr::zsql::CreateNode_Tbl_Constraint_Reference(ToName(name), local, tqr::String(), spec, 0)); }
        | check=check_clause[ToName(name)] { constraints.AddItem(check); }
        )
      )
    ;

// REFERENCES table [(columns)] [MATCH FULL | PARTIAL] [ON DELETE action] [ON UPDATE action].
references_clause returns [tqr::zsql::ReferencesPtr r]
    { std::string t; ColumnNameListPtr c; int32_t matchFull = 1, onUpdate = 0, onDelete = 0, action = 0; }
    : #("references" t=identifier ( c=column_name_list )?
        ( "full" | "partial" { matchFull = 0; } )?
        ( "delete" action=referential_action { onDelete = action; }
        | "update" action=referential_action { onUpdate = action; }
        )*
      )
        { r = tqr::zsql::CreateNode_Fld_References(ToName(t), c, matchFull, onUpdate, onDelete); }
    ;

// The EOnDeletion and EOnUpdate codes, which agree: 1 SET NULL and NO
// CASCADE ("no"), 2 CASCADE, 3 RESTRICT and NO ACTION ("action"), 4 SET
// DEFAULT.
referential_action returns [int32_t r] { r = 3; }
    : "cascade" { r = 2; }
    | "restrict"
    | "null" { r = 1; }
    | "default" { r = 4; }
    | "action"
    | "no" { r = 1; }
    ;

check_clause[tqr::String const& name] returns [tqr::zsql::ConstraintPtr r] { ENodePtr c; }
    : #("check" c=search_condition text:NODE_CHECK_TEXT)
        { r = tqr::zsql::CreateNode_Tbl_Constraint_Check(name, c, ToName(text->getText())); }
    ;

index_style returns [int32_t style] { style = 0; }
    : "default" { style = 1; }
    | "hash" { style = 2; }
    ;

column_length_list returns [tqr::zsql::IndexColumnsPtr r] { std::string n; uint32_t length = 0; r = tqr::CreateIndexColumn_List(); }
    : #(NODE_COLUMNS_LENS_LIST
        ( n=identifier { length = 0; }
          ( u:UINT { length = Length32(u->getText()); } )?
            { r->AddColumn(ToName(n), length); }
        )+
      )
    ;

create_index_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string i, t, c; bool unique = false; int32_t style = 0; tqr::zsql::IndexColumnsPtr columns;
        std::vector<tqr::String> names; tqr::String analyzer, language;
    }
    : #(IMG_CREATE_INDEX
        ( IMG_FTS i=identifier t=identifier ( c=identifier { names.push_back(ToName(c)); } )+
          ( #("with" ( fts_index_option[analyzer, language] )+ ) )?
            { r = tqr::zsql::CreateNode_FtsIndex_Create(ToName(i), ToName(t), std::move(names), analyzer, language); }
        | ( "unique" { unique = true; } )? i=identifier t=identifier ( style=index_style )? columns=column_length_list
            { r = tqr::zsql::CreateIndexAsAlterTable(unique, ToName(i), ToName(t), columns, style); }
        )
      )
    ;

// LANGUAGE or ANALYZER and its value, a text or a plain name; a later one of
// a kind replaces the earlier.
fts_index_option[tqr::String& analyzer, tqr::String& language] { std::string v; }
    : #("language" v=fts_option_value) { language = ToName(v); }
    | #("analyzer" v=fts_option_value) { analyzer = ToName(v); }
    ;

fts_option_value returns [std::string s]
    : c:NODE_CONST_STR { s = c->getText(); }
    | s=identifier
    ;

drop_index_statement returns [tqr::zsql::SqlNodePtr r] { std::string i, t; tqr::zsql::AlterActionListPtr actions = tqr::zsql::NewAlterActionList(); }
    : #(IMG_DROP_INDEX i=identifier t=identifier)
        {
            actions->AddItem(tqr::zsql::CreateNode_Alter_DropIndex(ToName(i)));
            r = tqr::zsql::CreateNode_AlterTable(actions, ToName(t));
        }
    ;

drop_table_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; bool ifExists = false; int32_t behaviour = 0; }
    : #(IMG_DROP_TABLE ( "exists" { ifExists = true; } )? n=identifier
        ( "cascade" | "restrict" { behaviour = 1; } )? )
        { r = tqr::zsql::CreateNode_DropTable(ToName(n), behaviour, ifExists); }
    ;

alter_table_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; tqr::zsql::AlterActionListPtr actions = tqr::zsql::NewAlterActionList(); }
    : #(IMG_ALTER_TABLE n=identifier ( alter_table_action[*actions] )+ )
        { r = tqr::zsql::CreateNode_AlterTable(actions, ToName(n)); }
    ;

alter_table_action[tqr::zsql::AlterActionList& actions]
    {
        std::string i, c, o; bool ifExists = false; int32_t behaviour = 0; ENodePtr d;
        tqr::zsql::FieldDefPtr f;
        tqr::zsql::FieldDefListPtr fields = tqr::zsql::NewFieldDefList();
        tqr::zsql::ConstraintListPtr constraints = tqr::zsql::NewConstraintList();
    }
    : #(IMG_DROP_INDEX i=identifier) { actions.AddItem(tqr::zsql::CreateNode_Alter_DropIndex(ToName(i))); }
    | #("add"
        ( ( table_constraint_definition[*constraints] )+
            { actions.AddItem(tqr::zsql::CreateNode_Alter_AddConstraints(constraints)); }
        | ( f=column_definition[*constraints] { fields->AddItem(f); } )+
            { actions.AddItem(tqr::zsql::CreateNode_Alter_AddColumns(fields, constraints)); }
        )
      )
    | #("rename" i=identifier) { actions.AddItem(tqr::zsql::CreateNode_Alter_Rename(ToName(i))); }
    | #("alter" c=identifier
        ( "rename" i=identifier { actions.AddItem(tqr::zsql::CreateNode_Alter_Column_Rename(ToName(c), ToName(i))); }
        | #("set" #("default" d=default_option)) { actions.AddItem(tqr::zsql::CreateNode_Alter_SetDefault(ToName(c), d)); }
        | "drop" { actions.AddItem(tqr::zsql::CreateNode_Alter_DropDefault(ToName(c))); }
        )
      )
    | #("drop"
        ( "constraint" ( "exists" { ifExists = true; } )? i=identifier
            { actions.AddItem(tqr::zsql::CreateNode_Alter_DropConstraint(ToName(i), ifExists)); }
        | "primary" { actions.AddItem(tqr::zsql::CreateNode_Alter_DropPrimary()); }
        | ( "exists" { ifExists = true; } )? c=identifier ( "cascade" | "restrict" { behaviour = 1; } )?
            { actions.AddItem(tqr::zsql::CreateNode_Alter_DropColumn(ToName(c), behaviour, ifExists)); }
        )
      )
    | #("change" o=identifier f=column_definition[*constraints])
        { actions.AddItem(tqr::zsql::CreateNode_Alter_Change_Modify(ToName(o), f, constraints)); }
    | #("modify" f=column_definition[*constraints])
        { actions.AddItem(tqr::zsql::CreateNode_Alter_Change_Modify(tqr::String(), f, constraints)); }
    ;

// ---------------------------------------------------------------- queries

// SELECT, VALUES, TABLE, LINK, the set operations, procedure calls,
// recursive link queries and table references have nodes; the other query
// terms are refused by name. A bare call's arguments are the siblings after
// its name, up to the first node that is no value.
query_expression_body returns [tqr::zsql::QueryPtr r]
    { DepthGuard depth(*this); std::string n; QueryPtr a, b; bool all = false; TableRefPtr tr;
      ENodePtr v; ENodeArrayPtr arguments; }
    : ( options { generateAmbigWarnings = false; }
      : r=select_term
      | r=values_query
      | #("table" n=identifier) { r = tqr::zsql::CreateNode_QueryTable(n); }
      | #("link" n=identifier) { r = tqr::zsql::CreateNode_QueryLink(n); }
      | #("union" a=query_expression_body ( options { greedy = true; } : "all" { all = true; } )? b=query_expression_body)
          { r = tqr::zsql::CreateNode_QueryUnion(a, b, all); }
      | #("except" a=query_expression_body ( options { greedy = true; } : "all" { all = true; } )? b=query_expression_body)
          { r = tqr::zsql::CreateNode_QueryExcept(a, b, all); }
      | #("intersect" a=query_expression_body ( options { greedy = true; } : "all" { all = true; } )? b=query_expression_body)
          { r = tqr::zsql::CreateNode_QueryIntersect(a, b, all); }
      | #("call" n=identifier { arguments = NewArray(); } ( v=result_or_null { arguments->AddItem(v); } )* )
          { r = tqr::zsql::CreateNode_QueryCallProcedure(n, arguments); }
      | n=identifier { arguments = NewArray(); }
        ( options { greedy = true; } : v=result_or_null { arguments->AddItem(v); } )*
          { r = tqr::zsql::CreateNode_QueryCallProcedure(n, arguments); }
      | r=recursive_link_query
      | r=get_property_query
      | tr=table_reference { r = tqr::zsql::CreateNode_QueryTRef(tr); }
      | r=show_statement
      | t:. { RefuseQueryTerm(t); }
      )
    ;

// SHOW statements with nodes; the names written after the statement's words
// are its children, absent ones empty. The other SHOW forms are refused by
// name as query terms.
show_statement returns [tqr::zsql::QueryPtr r]
    { std::string a, b; bool all = false, fromEnd = true, named = false, current = false;
      tqr::zsql::PropertyTarget pt; }
    : #(IMG_SHOW_COLUMNS a=identifier ( b=identifier )? ) { r = tqr::zsql::CreateNode_Show_Columns(a, b); }
    | #(IMG_SHOW_CHECKS a=identifier ( b=identifier )? ) { r = tqr::zsql::CreateNode_Show_Checks(a, b); }
    | #(IMG_SHOW_CONSTRAINTS a=identifier ( b=identifier )? ) { r = tqr::zsql::CreateNode_Show_Constraints(a, b); }
    | #(IMG_SHOW_INDEXES a=identifier ( b=identifier )? ) { r = tqr::zsql::CreateNode_Show_Indexes(a, b); }
    | #(IMG_SHOW_TABLES ( a=identifier )? ) { r = tqr::zsql::CreateNode_Show_Tables(a); }
    | #(IMG_SHOW_TYPES ( a=identifier )? ) { r = tqr::zsql::CreateNode_Show_Types(a); }
    | #(IMG_SHOW_TRIGGERS ( a=identifier ( b=identifier )? )? ) { r = tqr::zsql::CreateNode_Show_Triggers(a, b); }
    | IMG_SHOW_VARIABLES { r = tqr::zsql::CreateNode_Show_Variables(); }
    | #(IMG_SHOW_SEQUENCES ( a=identifier )? ) { r = tqr::zsql::CreateNode_Show_Sequences(a); }
    // Without a name, as the grammar takes them: the statement's database.
    | #(IMG_SHOW_KEYVALUES ( a=identifier ( b=identifier )? )? ) { r = tqr::zsql::CreateNode_Show_KeyValues(a, b); }
    | #(IMG_SHOW_LINKS ( a=identifier ( b=identifier )? )? ) { r = tqr::zsql::CreateNode_Show_Links(a, b); }
    | #(IMG_SHOW_ZIDENTS ( a=identifier )? ) { r = tqr::zsql::CreateNode_Show_Idents(a); }
    | IMG_SHOW_ZKEYWORDS
        { r = tqr::zsql::CreateNode_Show_Keywords(static_cast<uint32_t>(getNumTokens()), getTokenNames()); }
    | IMG_SHOW_ZERRORS { r = tqr::zsql::CreateNode_Show_ZErrors(); }
    | #(IMG_SHOW_ZEXTENSIONS ( a=identifier )? ) { r = tqr::zsql::CreateNode_Show_ZExtensions(a); }
    | IMG_SHOW_DATABASES { r = tqr::zsql::CreateNode_Show_Databases(); }
    | IMG_SHOW_PROJECTS { r = tqr::zsql::CreateNode_Show_Projects(); }
    | IMG_SHOW_CHANNELS { r = tqr::zsql::CreateNode_Show_Channels(); }
    | IMG_SHOW_BACKUPS { r = tqr::zsql::CreateNode_Show_Backups(); }
    | IMG_SHOW_CONNECTIONS { r = tqr::zsql::CreateNode_Show_Connections(); }
    | IMG_SHOW_LOGS { r = tqr::zsql::CreateNode_Show_Logs(); }
    | IMG_SHOW_USERS { r = tqr::zsql::CreateNode_Show_Users(); }
    | #(IMG_SHOW_GRANTS ( g:NODE_CONST_STR { a = g->getText(); named = true; } | "current_user" { current = true; } )? )
        { r = tqr::zsql::CreateNode_Show_Grants(named, a, current); }
    | #(IMG_SHOW_PROCEDURES ( "all" { all = true; } )? ( a=identifier )? )
        { r = tqr::zsql::CreateNode_Show_Procedures(all, a); }
    | #(IMG_SHOW_SERVER_LOG n:UINT ( m:UINT { b = m->getText(); } )? ( "start" { fromEnd = false; } )?
        ( s:NODE_CONST_STR { a = s->getText(); } )? )
        { r = tqr::zsql::CreateNode_Show_Log(n->getText(), b, fromEnd, a); }
    | #(IMG_SHOW_PROPERTIES ( property_target[pt] )? ) { r = tqr::zsql::CreateNode_Show_Properties(pt); }
    | #(IMG_SHOW_STATUS ( r=show_status_target )? ) { if (!r) r = tqr::zsql::CreateNode_Show_Status("", ""); }
    ;

show_status_target returns [tqr::zsql::QueryPtr r] { std::string a, b, o; }
    : "database" ( a=identifier )? { r = tqr::zsql::CreateNode_Show_Status("database", a); }
    | ( "table" { o = "table"; } | "link" { o = "link"; } | "index" { o = "index"; } ) a=identifier
        { r = tqr::zsql::CreateNode_Show_Status(o, a); }
    | ( "column" | "field" ) #(NODE_TABLE_DOT_COLUMN a=identifier b=identifier)
        { r = tqr::zsql::CreateNode_Show_Status("field", a, b); }
    | "server" { r = tqr::zsql::CreateNode_Show_Status("server", ""); }
    ;

// A run of siblings from the walking word to the last part written.
recursive_link_query returns [tqr::zsql::QueryPtr r]
    {
        int32_t d = 0; ENodePtr start, level, condition; bool on = false; bool roots = false;
        std::string link, alias; int32_t kind = 0; tqr::zsql::RecursiveColumnSpecs columns;
    }
    : ( "descendants" { d = 0; } | "ascendants" { d = 1; } | "ancestors" { d = 1; } | "brothers" { d = 2; } )
      start=recursive_source
      ( ( "on" { on = true; } | "to" )
        ( "last" { level = tqr::zsql::MakeUInt32Constant("4294967295"); }
        | level=uint_or_name
        )
      )?
      ( link=identifier | condition=search_condition )
      ( options { greedy = true; } : ( "root" | "roots" ) { roots = true; } )?
      ( options { greedy = true; } : ( "column" | "columns" )
        ( options { greedy = true; } :
          ( "level" { kind = 540; } | "is_leaf" { kind = 545; } ) { alias.clear(); }
          ( options { greedy = true; } : alias=identifier )?
          { columns.push_back({kind, alias}); }
        )+
      )?
        { r = tqr::zsql::CreateNode_QueryRecursive(d, start, level, on, link, condition, roots, columns); }
    ;

select_term returns [tqr::zsql::QueryPtr r] { bool pivot = false; bool all = true; SelectListPtr list; VariableNameListPtr into; TableExprPtr e; tqr::zsql::WindowClausePtr w; }
    : #("select" ( all=set_quantifier )? list=select_list
        ( "into" into=variable_name_list )?
        ( e=table_expression[w] )?
        ( NODE_PIVOT_FLAG { pivot = true; } )?
      )
        { r = MakeQuerySelect(list, into, all, SqlNodePtr(e.get())); if (pivot) tqr::zsql::MarkPivotQuery(r);
          if (w) tqr::zsql::AttachWindowClause(r, w); }
    ;

// ---------------------------------------------------------------- table expressions

// FROM, then WHERE, GROUP BY (WITH ROLLUP first in the tree), HAVING and
// WINDOW, which goes to the SELECT.
table_expression[tqr::zsql::WindowClausePtr& window] returns [tqr::zsql::TableExprPtr r]
    { TableRefsPtr from; bool distinct = false; ENodePtr where, having, k; ENodeArrayPtr groupBy; bool rollup = false; }
    : from=from_clause[distinct]
      ( #("where" where=search_condition) )?
      ( #("group" { groupBy = NewArray(); } ( "rollup" { rollup = true; } )?
          ( k=column_or_position { groupBy->AddItem(k); } )* ) )?
      ( #("having" having=search_condition) )?
      ( window=window_clause )?
        { r = (groupBy || having)
              ? tqr::zsql::CreateNode_TableExprGrouped(from, where, distinct, groupBy, rollup, having)
              : tqr::zsql::CreateNode_TableExpr(from, where, distinct); }
    ;

from_clause[bool& distinct] returns [tqr::zsql::TableRefsPtr r] { TableRefPtr t; r = tqr::zsql::CreateTableRefArray(); }
    : #("from" ( "distinct" { distinct = true; } )? ( t=table_reference { r->AddItem(t); } )* )
    ;

// #("join" left right clause? "natural"? kind?): a chain grows at
// its end, one operand and one join clause per JOIN.
table_reference returns [tqr::zsql::TableRefPtr r]
    { TableRefPtr left, right; tqr::zsql::JoinSpecPtr spec; bool natural = false; int32_t kind = 3; }
    : r=non_join_table
    | #("join" left=table_reference right=table_reference
        ( spec=join_clause )?
        ( "natural" { natural = true; } )?
        ( "left" { kind = 0; } | "right" { kind = 1; } | "full" { kind = 2; } | "inner" { kind = 3; } | "cross" { kind = 4; } )?
      )
        { r = tqr::zsql::CreateNode_Table_Join(left, right, spec, natural, kind); }
    | #("pivot" { TableRefPtr s; ENodePtr a; std::string c, p; ColumnNameListPtr v; }
        s=table_reference a=set_function_call c=identifier v=column_name_list p=identifier)
        { r = tqr::zsql::CreateNode_Table_Pivot(s, a, c, v, p); }
    ;

// USING (columns), ON a link name with its direction, or ON a condition.
join_clause returns [tqr::zsql::JoinSpecPtr r] { ColumnNameListPtr c; ENodePtr e; std::string n; int32_t d = 0; }
    : #("using" c=column_name_list) { r = tqr::zsql::CreateJoinSpec_Using(c); }
    | #("on"
        ( n=identifier ( "ParentDirection" { d = 1; } | "ChildDirection" { d = -1; } )?
            { r = tqr::zsql::CreateJoinSpec_OnLink(n, d); }
        | e=search_condition { r = tqr::zsql::CreateJoinSpec_On(e); }
        )
      )
    ;

// A named table (its alias beside the name, or inside the DOT of a
// qualified name), or a subquery with its alias.
non_join_table returns [tqr::zsql::TableRefPtr r] { std::string q, n, a; QueryPtr s; }
    : #(NODE_NON_JOIN_TABLE
        ( n=identifier ( a=identifier )? { r = tqr::zsql::CreateNode_Table_NonJoin_Local(n, a); }
        | #(DOT q=identifier n=identifier ( a=identifier )? )
            { r = tqr::zsql::CreateNode_Table_NonJoin_Qualified(q, n, a); }
        | s=query_expression ( a=identifier )? { r = tqr::zsql::CreateNode_Table_Derived(s, a); }
        | NODE_TABLE_FUNCTION { NotWalkedYet("Table functions"); }
        )
      )
    ;

// ---------------------------------------------------------------- INSERT

insert_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string n; InsertActionPtr a; InsertPtr i; ENodeArrayPtr targets, values; }
    : #(IMG_INSERT_INTO n=identifier
        ( "default" { a = tqr::zsql::CreateNode_Insert_Default(); }
        | a=insert_source
        )
        ( "update" { targets = NewArray(); values = NewArray(); } set_clause_list[*targets, *values] )?
          {
              i = targets ? tqr::zsql::CreateNode_Upsert(n, a, targets, values) : tqr::zsql::CreateNode_Insert(n, a);
              r = i;
          }
        ( returning_clause[*i] )?
      )
    ;

// ---------------------------------------------------------------- sequences

create_sequence_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string n; bool temporary = false, cycle = false, autoDrop = false; ENodePtr i, lo, hi, s; }
    : #(IMG_CREATE_SEQUENCE ( "temporary" { temporary = true; } )? n=identifier
        ( "increment" i=integer_literal )?
        ( "minvalue" lo=integer_literal )?
        ( "maxvalue" hi=integer_literal )?
        ( "start" s=integer_literal )?
        ( "cycle" { cycle = true; } | "no" "cycle" )?
        ( "auto" { autoDrop = true; } )?
      )
        { r = tqr::zsql::CreateNode_CreateSequence(n, temporary, i, lo, hi, s, cycle, autoDrop); }
    ;

drop_sequence_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; }
    : #(IMG_DROP_SEQUENCE n=identifier) { r = tqr::zsql::CreateNode_DropSequence(n); }
    ;

// ---------------------------------------------------------------- named statements
// PREPARE, EXECUTE [IMMEDIATE] and DEALLOCATE, as the statements of a block
// give them.

prepared_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; ENodePtr q; VariableNameListPtr u; }
    : #("prepare" n=identifier q=name_or_string) { r = tqr::zsql::CreateNode_Prepare(n, q); }
    | #(NODE_DEALLOCATE n=identifier) { r = tqr::zsql::CreateNode_DeallocatePrepare(n); }
    | #("execute" n=identifier ( #("using" u=variable_name_list) )? ) { r = tqr::zsql::CreateNode_Execute(n, u); }
    | #("immediate" q=name_or_string ( #("using" u=variable_name_list) )? )
        { r = tqr::zsql::CreateNode_ExecuteImmediate(q, u); }
    ;

// ---------------------------------------------------------------- key-value stores

create_keyvalue_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string n, o; tqr::zsql::Node_CreateKeyValue::Options options;
        tqr::zsql::KeyValueOwner owner; tqr::smart_ptr<tqr::KeyStructure> key;
    }
    : #(IMG_CREATE_KEYVALUE
        ( "replace" { options.orReplace = true; } )?
        ( "temporary" { options.temporary = true; } )?
        ( "ram" { options.ram = true; } )?
        ( "compressed" { options.compressed = true; } )?
        ( "exists" { options.ifNotExists = true; } )?
        n=identifier
        ( "table" o=identifier { owner = tqr::zsql::MakeKeyValueOwner("table", o); }
        | "link" o=identifier { owner = tqr::zsql::MakeKeyValueOwner("link", o); }
        | "tables"
        | "key" { key = new tqr::KeyStructure(4); }
          ( #(NODE_PREDEFINED_TYPE c:.) { key->Append(static_cast<uint32_t>(c->getType())); } )+
        )?
      )
        { r = tqr::zsql::CreateNode_CreateKeyValue(n, owner, options, key); }
    ;

drop_keyvalue_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string n, o; bool ifExists = false; tqr::zsql::KeyValueOwner owner; }
    : #(IMG_DROP_KEYVALUE ( "exists" { ifExists = true; } )? n=identifier
        ( "table" o=identifier { owner = tqr::zsql::MakeKeyValueOwner("table", o); }
        | "link" o=identifier { owner = tqr::zsql::MakeKeyValueOwner("link", o); }
        )?
      )
        { r = tqr::zsql::CreateNode_DropKeyValue(n, owner, ifExists); }
    ;

keyvalue_statement returns [tqr::zsql::SqlNodePtr r]
    {
        std::string n, o, operation, rows, offset; tqr::zsql::KeyValueOwner owner; ENodePtr k, v;
        ENodeArrayPtr keys = NewArray(); ENodeArrayPtr values = NewArray();
        tqr::zsql::EKeySelection selection = tqr::zsql::EKeySelection::kKeys;
        tqr::smart_ptr<tqr::zsql::Node_Link_ListOfRecords> records;
    }
    : #("keyvalue" n=identifier
        ( "table" o=identifier { owner = tqr::zsql::MakeKeyValueOwner("table", o); }
        | "link" o=identifier { owner = tqr::zsql::MakeKeyValueOwner("link", o); }
        )?
        (   ( "insert" { operation = "insert"; } | "update" { operation = "update"; } | "upsert" { operation = "upsert"; } )
            ( k=kv_operand v=kv_operand { keys->AddItem(k); values->AddItem(v); } )+
            ( u:UINT { rows = u->getText(); }
            | records=kv_record_list
            )?
              { r = tqr::zsql::CreateNode_KeyValue_Set(operation, n, owner, keys, values, rows, records); }
        |   "delete" ( selection=kv_selection )?
            ( ( k=kv_operand { keys->AddItem(k); } )+ | "all" { keys = nullptr; } )
              { r = tqr::zsql::CreateNode_KeyValue_Delete(n, owner, keys, selection); }
        |   "get" ( selection=kv_selection )?
            ( ( k=kv_operand { keys->AddItem(k); } )+ | "all" { keys = nullptr; } )
            ( #("limit" a:UINT { rows = a->getText(); }
                ( b:UINT { offset = rows; rows = b->getText(); }
                | "offset" c:UINT { offset = c->getText(); }
                )?
              )
            )?
              { r = tqr::zsql::CreateNode_KeyValue_Get(n, owner, keys, selection, rows, offset); }
        )
      )
    ;

// The records of FOR ( ... ): ids, bind parameters and columns, or a query.
kv_record_list returns [tqr::smart_ptr<tqr::zsql::Node_Link_ListOfRecords> r]
    { ENodeArrayPtr ids = NewArray(); ENodePtr e; QueryPtr q; }
    : #(NODE_KV_LIST_KV
        ( q=query_expression
        | ( u:UINT { ids->AddItem(MakeUnsignedInteger(u.get())); }
          | b:NODE_BINDING { ids->AddItem(MakeBind(b->getText())); }
          | e=column_reference { ids->AddItem(e); }
          | "last" { NotWalkedYet("LAST in a key-value statement"); }
          )+
        )
      )
        { r = tqr::zsql::CreateNode_Link_ListOfRecords(ids, q); }
    ;

kv_selection returns [tqr::zsql::EKeySelection s] { s = tqr::zsql::EKeySelection::kKeys; }
    : "like" { s = tqr::zsql::EKeySelection::kLike; }
    | "rlike" { s = tqr::zsql::EKeySelection::kRLike; }
    ;

// A key or a value: a literal, a bind parameter or a name.
kv_operand returns [tqr::zsql::ENodePtr r] { std::string n; }
    : r=literal
    | b:NODE_BINDING { r = MakeBind(b->getText()); }
    | n=identifier { r = MakeFieldDesc(n); }
    ;

// ---------------------------------------------------------------- UPDATE, DELETE, TRUNCATE

update_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string n; ENodeArrayPtr targets = NewArray(); ENodeArrayPtr values = NewArray(); ENodePtr w; }
    : #("update" n=identifier set_clause_list[*targets, *values] ( w=search_condition )? )
        { r = tqr::zsql::CreateNode_Update(n, targets, values, w); }
    ;

delete_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; ENodePtr w; }
    : #("delete" n=identifier ( w=search_condition )? ) { r = tqr::zsql::CreateNode_Delete(n, w); }
    ;

truncate_statement returns [tqr::zsql::SqlNodePtr r] { std::string n; }
    : #("truncate" n=identifier) { r = tqr::zsql::CreateNode_Truncate(n); }
    ;

// Flat: the target and its alias, "using", the source (a name or a query)
// and its alias, the ON clause, then one action per WHEN clause.
merge_statement returns [tqr::zsql::SqlNodePtr r]
    { std::string t, ta, s, sa; QueryPtr q; tqr::zsql::JoinSpecPtr on; tqr::zsql::MergeActionPtr a;
      tqr::zsql::MergeActions actions; }
    : "merge" t=identifier ( ta=identifier )?
      "using" ( q=query_expression | s=identifier ) ( sa=identifier )?
      on=join_clause
      ( options { greedy = true; } : a=merge_when_clause { actions.push_back(a); } )+
        { r = tqr::zsql::CreateNode_Merge(t, ta, s, q, sa, on, actions); }
    ;

// The WHEN and THEN words are not in the tree: "matched" or "not" ("source")
// and the action.
merge_when_clause returns [tqr::zsql::MergeActionPtr r]
    : "matched" r=merge_update_or_delete[1]
    | "not" ( "source" r=merge_update_or_delete[3] | r=merge_insert )
    ;

merge_update_or_delete[int32_t kind] returns [tqr::zsql::MergeActionPtr r]
    { ENodeArrayPtr targets = NewArray(); ENodeArrayPtr values = NewArray(); }
    : "delete" { r = tqr::zsql::CreateNode_MergeDelete(kind); }
    | "update" set_clause_list[*targets, *values] { r = tqr::zsql::CreateNode_MergeUpdate(kind, targets, values); }
    ;

// INSERT (columns) VALUES (row), or DEFAULT VALUES.
merge_insert returns [tqr::zsql::MergeActionPtr r]
    { ENodeArrayPtr columns = NewArray(); ENodeArrayPtr row = NewArray(); bool defaults = false; }
    : "insert" ( column_field_list[*columns] )?
      ( "default" { defaults = true; } | row_value_expression[*row] )
        { r = tqr::zsql::CreateNode_MergeInsert(columns, defaults ? nullptr : row); }
    ;

// One target and one value per pair; a subscripted target names an element.
set_clause_list[tqr::ArrayOfENodes& targets, tqr::ArrayOfENodes& values]
    : #(NODE_SET_CLAUSE_LIST ( set_clause[targets, values] )+ )
    ;

set_clause[tqr::ArrayOfENodes& targets, tqr::ArrayOfENodes& values] { std::string n; ENodePtr i, v; }
    : #(EQUAL n=identifier ( LBRACK i=parenthesized_value_expression )? v=update_source)
        { targets.AddItem(tqr::zsql::CreateNode_UpdateTarget(n, i)); values.AddItem(v); }
    ;

update_source returns [tqr::zsql::ENodePtr r] { std::string n; }
    : "null" { r = MakeNull(); }
    | "default" { r = MakeDefault(); }
    | ( "values" | "value" ) n=identifier { r = tqr::zsql::CreateNode_UpsertValue(n); }
    | r=parenthesized_value_expression
    ;

// The column list, OVERRIDING ... VALUE (which changes nothing), then the
// VALUES rows or a query.
insert_source returns [tqr::zsql::InsertActionPtr r] { ENodeArrayPtr columns = NewArray(); QueryPtr q; }
    : ( column_field_list[*columns] )?
      ( "user" | "system" )?
      ( q=values_query
      | q=query_expression
      )
        { r = tqr::zsql::CreateNode_Insert_Source(columns, q); }
    ;

// Flat: the select list, then INTO and its variables.
returning_clause[tqr::zsql::Node_Insert& i] { SelectListPtr list; VariableNameListPtr into; }
    : "returning" list=select_list { i.mReturning = list; }
      ( "into" into=variable_name_list { i.mIntoNames = into; } )?
    ;

set_quantifier returns [bool all] { all = true; }
    : "distinct" { all = false; }
    | "all" { all = true; }
    ;

select_list returns [tqr::zsql::SelectListPtr r] { SelectElementsPtr elements = NewSelectElements(); }
    : #(NODE_SELECT_LIST ( select_sublist[*elements] )* ) { r = MakeSelectList(elements); }
    ;

select_sublist[tqr::zsql::SelectElements& elements] { std::string t, a; ENodePtr v; }
    : { IsBareColumnElement(_t) }? e:NODE_SELECT_ELEM_LIST { AddBareColumnElement(elements, #e); }
    | #(NODE_SELECT_ELEM_LIST
        ( STAR { AddStar(elements, false); }
        | DSTAR { AddStar(elements, true); }
        | t=identifier
          ( STAR { AddTableStar(elements, t, false); }
          | DSTAR { AddTableStar(elements, t, true); }
          )
        | "null" ( a=column_alias )? { AddExpressionElement(elements, MakeNull(), a); }
        | v=parenthesized_value_expression ( a=column_alias )? { AddExpressionElement(elements, v, a); }
        | v=boolean_value_expression ( a=column_alias )? { AddExpressionElement(elements, v, a); }
        )
      )
    ;

column_alias returns [std::string s]
    : c:NODE_CONST_STR { s = c->getText(); }
    | s=identifier
    ;

values_query returns [tqr::zsql::QueryPtr r] { ENodeRowsPtr rows = NewRows(); }
    : #("values" row_value_expression_list[*rows]) { r = MakeQueryValues(rows); }
    ;

// LIMIT count, LIMIT offset, count and LIMIT count OFFSET offset.
limit_clause[int32_t& rows, int32_t& offset]
    : #("limit" a:UINT { rows = LimitNumber(a->getText()); }
        ( b:UINT { offset = rows; rows = LimitNumber(b->getText()); }
        | "offset" c:UINT { offset = LimitNumber(c->getText()); }
        )?
      )
    ;

// ---------------------------------------------------------------- sort keys

sort_key_list returns [tqr::zsql::OrderByPtr r] { OrderByElemPtr e; r = NewOrderBy(); }
    : ( e=sort_item { r->AddItem(e); } )*
    ;

sort_item returns [tqr::zsql::OrderByElemPtr r] { ENodePtr k; int32_t ascending = 1; int32_t nullsLast = 1; }
    : k=column_or_position
      ( "asc" { ascending = 1; }
      | "desc" { ascending = 0; }
      )?
      ( NODE_NULLS_ORDER_FIRST { nullsLast = 0; } )?
        { r = MakeOrderByElement(k, ascending, nullsLast); }
    ;

// A sort key: a column, or a result column by its 1-based position.
column_or_position returns [tqr::zsql::ENodePtr r]
    : r=column_reference
    | u:UINT { r = MakeColumnPosition(u->getText()); }
    ;

// ---------------------------------------------------------------- names

identifier returns [std::string s]
    : i:IDENT { s = i->getText(); }
    | d:DELIMITED { s = d->getText(); }
    ;

name_or_string returns [tqr::zsql::ENodePtr r] { std::string n; }
    : s:NODE_CONST_STR { r = MakeStringConstant(s->getText()); }
    | n=identifier { r = MakeFieldDesc(n); }
    ;

column_name_list returns [tqr::zsql::ColumnNameListPtr r] { std::string n; r = new tqr::ColumnName_List(); }
    : #(NODE_COLUMN_NAME_LIST ( n=identifier { r->AddName(ToName(n)); } )+ )
    ;

// The same tree as column_name_list, each name appended to `fields` as a
// field descriptor.
column_field_list[tqr::ArrayOfENodes& fields] { std::string n; }
    : #(NODE_COLUMN_NAME_LIST ( n=identifier { fields.AddItem(MakeFieldDesc(n)); } )+ )
    ;

table_name_list returns [tqr::zsql::TableNameListPtr r] { std::string n; r = new tqr::TableName_List(); }
    : #(NODE_TABLE_NAME_LIST ( n=identifier { r->AddName(ToName(n)); } )+ )
    ;

link_name_list returns [tqr::zsql::LinkNameListPtr r] { std::string n; r = new tqr::LinkName_List(); }
    : #(NODE_LINK_NAME_LIST ( n=identifier { r->AddName(ToName(n)); } )+ )
    ;

variable_name_list returns [tqr::zsql::VariableNameListPtr r] { std::string n; r = new tqr::VariableName_List(); }
    : #(NODE_VARIABLE_NAME_LIST ( n=identifier { r->AddName(ToName(n)); } )+ )
    ;

view_name_list returns [tqr::zsql::ViewNameListPtr r] { std::string n; r = new tqr::ViewName_List(); }
    : #(NODE_VIEW_NAME_LIST ( n=identifier { r->AddName(ToName(n)); } )+ )
    ;

table_dot_column returns [tqr::zsql::ENodePtr r] { std::string t, c; }
    : #(NODE_TABLE_DOT_COLUMN t=identifier c=identifier)
        { r = tqr::MakeFieldDescForQualifiedName(ToName(t), ToName(c)); }
    ;

table_dot_column_list returns [tqr::zsql::ENodeArrayPtr r] { ENodePtr c; r = NewArray(); }
    : #(NODE_TABLE_DOT_COLUMN_LIST ( c=table_dot_column { r->AddItem(c); } )+ )
    ;

// ---------------------------------------------------------------- literals

literal returns [tqr::zsql::ENodePtr r]
    : r=general_literal
    | r=signed_numeric_literal
    ;

general_literal returns [tqr::zsql::ENodePtr r] { ANTLR_USE_NAMESPACE(antlr)RefAST t = _t; }
    : ( NODE_CONST_STR | NODE_CONST_STR_HEX
      | NODE_CONST_DATE | NODE_CONST_DATETIME | NODE_CONST_TIME | NODE_CONST_TIMESTAMP | NODE_CONST_BOOLEAN
      | NODE_CONST_INT_BYTE | NODE_CONST_INT_SHORT | NODE_CONST_INT_USHORT | NODE_CONST_INT_MEDIUM
      | NODE_CONST_INT_UMEDIUM | NODE_CONST_INT_LONG | NODE_CONST_INT_ULONG | NODE_CONST_INT_LLONG
      | NODE_CONST_INT_ULLONG | NODE_CONST_BINARY_FIXED | NODE_CONST_BINARY_VAR
      | NODE_CONST_MONEY | NODE_CONST_BLOB | NODE_CONST_BLOB_PICTURE | NODE_CONST_BLOB_TEXT
      )
        { r = MakeGeneralLiteral(t); }
    ;

signed_numeric_literal returns [tqr::zsql::ENodePtr r]
    : u:NODE_CONST_NEG_UINT { r = MakeNegativeInteger(u->getText()); }
    | d:NODE_CONST_NEG_DOUBLE { r = MakeNegativeDouble(d->getText()); }
    | r=unsigned_numeric_literal
    ;

unsigned_numeric_literal returns [tqr::zsql::ENodePtr r]
    : u:NODE_CONST_UINT { r = MakeUnsignedInteger(u.get()); }
    | d:NODE_CONST_DOUBLE { r = MakeDouble(d->getText()); }
    | h:NUM_HEX { r = MakeHexNumber(h->getText()); }
    ;

integer_literal returns [tqr::zsql::ENodePtr r]
    : n:NODE_CONST_NEG_UINT { r = MakeNegativeInteger(n->getText()); }
    | u:NODE_CONST_UINT { r = MakeUnsignedInteger(u.get()); }
    ;

// ---------------------------------------------------------------- data types

data_type returns [tqr::zsql::TypeDefPtr r] { r = NewTypeDef(); }
    : array_type[r.get()]
    | type_spec[r.get()]
    ;

cast_target returns [tqr::zsql::TypeDefPtr r]
    : r=data_type
    ;

type_spec[tqr::ENode_TypeDef* d]
    : predefined_type[d]
    // The grammar keeps the ',' nodes between the fields.
    | #(NODE_ROW_TYPE ( row_field_definition[d] ( COMMA )? )* )
    | udf_type_name[d]
    ;

// A type without a size fails at its own node, which the parser's note of
// where the size was missing stands for.
array_type[tqr::ENode_TypeDef* d] { bool sized = false; }
    : #(a:NODE_ARRAY_TYPE type_spec[d]
        ( u:UINT { d->mArrayItemsCount = Length32(u->getText()); sized = true; } )*
        { if (!sized) throw antlr::NoViableAltException(a); } )
    ;

// The first child's token type is the value type code.
predefined_type[tqr::ENode_TypeDef* d]
    : #(NODE_PREDEFINED_TYPE t:. { d->mDataType = static_cast<uint32_t>(t->getType()); }
        ( type_modifier[d] )* )
    ;

type_modifier[tqr::ENode_TypeDef* d]
    : l:NODE_MAX_LENGTH { d->mLength = Length32(l->getText()); }
    | p:NODE_PRECISION { d->mPrecision = Low16(p->getText()); }
    | s:NODE_SCALE { d->mScale = Low16(s->getText()); }
    | z:NODE_ZONE { d->mTimeZone = Low16(z->getText()); }
    ;

// Only the last name is kept; a first one is the qualifier.
udf_type_name[tqr::ENode_TypeDef* d] { std::string a, b; }
    : #(NODE_UDF_TYPE_NAME a=identifier ( b=identifier )? )
        {
            d->mDataType = tqr::ENode_TypeDef::kUserDefinedDataType;
            d->mUserTypeName = ToName(b.empty() ? a : b);
        }
    ;

row_field_definition[tqr::ENode_TypeDef* d] { std::string n; TypeDefPtr f; }
    : n=identifier f=data_type
        {
            f->mUserTypeName = ToName(n);
            d->AddAttribute(f);
        }
    ;

// ---------------------------------------------------------------- value expressions

parenthesized_value_expression returns [tqr::zsql::ENodePtr r]
    : #(NODE_EXPR r=value_expression)
    ;

value_expression returns [tqr::zsql::ENodePtr r] { DepthGuard depth(*this); ENodePtr a, b; }
    : #(SHIFT_LEFT a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_ShiftLeft, a, b); }
    | #(SHIFT_RIGHT a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_ShiftRight, a, b); }
    | #(PLUS a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_Plus, a, b); }
    | #(MINUS a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_Minus, a, b); }
    | #(CONCAT a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_Concat, a, b); }
    | #(STAR a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_Mult, a, b); }
    | #(SLASH a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_Div, a, b); }
    | #(PERCENT a=value_expression b=value_expression) { r = MakeBinary(tqr::kFuncOp_Mod, a, b); }
    // The grammar puts a '::' cast of the operand inside the minus, so the
    // operand is a whole factor.
    | #(NODE_UNARY_MINUS a=factor) { r = MakeNegation(a); }
    // A column, a number or a string that nothing after it extends is what
    // the levels below would hand up as it is.
    | { IsBarePrimary(_t, NODE_COLUMN_REFERENCE) }? r=column_reference
    | { IsBarePrimary(_t, NODE_CONST_UINT) || IsBarePrimary(_t, NODE_CONST_DOUBLE) }? r=unsigned_numeric_literal
    | { IsBarePrimary(_t, NODE_CONST_STR) }? r=general_literal
    | r=factor
    ;

factor returns [tqr::zsql::ENodePtr r] { TypeDefPtr t; }
    : r=numeric_value_primary
      ( #(NODE_PG_CAST t=cast_target) { r = MakeCast(r, t); } )?
    ;

numeric_value_primary returns [tqr::zsql::ENodePtr r]
    : r=value_expression_primary
    | r=function_call
    | r=length_or_position_expression
    | r=string_value_function
    | r=xml_value_function
    ;

value_expression_primary returns [tqr::zsql::ENodePtr r]
    : r=nonparenthesized_value_expression_primary
      ( r=array_element_reference[r]
      | r=field_reference[r]
      )?
    ;

nonparenthesized_value_expression_primary returns [tqr::zsql::ENodePtr r]
    : r=array_value_constructor
    | r=unsigned_value
    | r=column_reference
    | r=parenthesized_value_expression
    | r=scalar_subquery
    | r=set_function_call
    | r=window_function
    | r=file_binding
    | r=case_expression
    | r=if_expression
    | r=cast_expression
    | r=truth_value_constant
    ;

truth_value_constant returns [tqr::zsql::ENodePtr r]
    : "true" { r = MakeBooleanConstant(1); }
    | "false" { r = MakeBooleanConstant(0); }
    | "unknown" { r = MakeBooleanConstant(2); }
    ;

result_or_null returns [tqr::zsql::ENodePtr r]
    : r=parenthesized_value_expression
    | "null" { r = MakeNull(); }
    ;

search_condition returns [tqr::zsql::ENodePtr r]
    : { IsLoneComparison(_t) }? c:NODE_PRED_BOOL_OR { r = MakeLoneComparison(#c); }
    | r=boolean_value_expression
    ;

unsigned_value returns [tqr::zsql::ENodePtr r]
    : r=general_value
    | r=unsigned_numeric_literal
    | r=general_literal
    ;

general_value returns [tqr::zsql::ENodePtr r] { ANTLR_USE_NAMESPACE(antlr)RefAST t = _t; }
    : b:NODE_BINDING { r = MakeBind(b->getText()); }
    | ( "current_user" | "session_user" | "system_user" | "user" | "value" ) { r = MakeSpecialValue(t->getType()); }
    ;

truth_value returns [tqr::zsql::ENodePtr r]
    : "true" { r = MakeTruthValue(1); }
    | "false" { r = MakeTruthValue(0); }
    | "unknown" { r = MakeTruthValue(2); }
    ;

// Flat: '$', the offset and the length.
file_binding returns [tqr::zsql::ENodePtr r]
    : DOLLAR o:UINT l:UINT { r = MakeFileBind(o->getText(), l->getText()); }
    ;

column_reference returns [tqr::zsql::ENodePtr r] { std::string a, b, c; PathPtr path; uint32_t star = 0; bool isNew = false; }
    : #(NODE_COLUMN_REFERENCE
        ( ( "new" { isNew = true; } | "old" ) a=identifier { r = MakeTriggerRowColumn(isNew, a); }
        | a=identifier
          ( b=identifier
            ( c=identifier { AddPathName(path, c); }
            | STAR { star = 1; }
            | DSTAR { star = 2; }
            )*
              { r = (path || star) ? MakePathColumn(a, b, path, star) : MakeQualifiedColumn(a, b); }
          | ( ARROW
              ( c=identifier { AddPathName(path, c); }
              | STAR { star = 1; }
              | DSTAR { star = 2; }
              )
            )+
              { r = MakePathColumn(std::string(), a, path, star); }
          | { r = MakeFieldDesc(a); }
          )
        )
      )
    ;

array_element_reference[tqr::zsql::ENodePtr base] returns [tqr::zsql::ENodePtr r]
    : #(NODE_ARRAY_BOUNDS r=array_bound[base])
    ;

array_bound[tqr::zsql::ENodePtr base] returns [tqr::zsql::ENodePtr r] { ENodePtr i; }
    : #(NODE_ARRAY_BOUND i=parenthesized_value_expression) { r = MakeArrayElement(base, i); }
    // A slice would leave its caller without an expression.
    | NODE_ARRAY_SLICE { NotWalkedYet("Array slices"); }
    ;

// A field of a row value would otherwise evaluate to the field's name.
field_reference[tqr::zsql::ENodePtr base] returns [tqr::zsql::ENodePtr r]
    : NODE_FIELD_REFERENCE { NotWalkedYet("Field references on row values"); }
    ;

array_value_constructor returns [tqr::zsql::ENodePtr r]
    : r=array_value_by_query
    | r=array_value_by_enumeration
    ;

empty_array_or_null returns [tqr::zsql::ENodePtr r]
    : "array" { r = MakeArray(NewArray()); }
    | "null" { r = MakeNull(); }
    ;

function_call returns [tqr::zsql::ENodePtr r] { std::string n; ENodePtr a; ENodeArrayPtr arguments = NewArray(); }
    : #(NODE_FUNC n=identifier ( a=result_or_null { arguments->AddItem(a); } )* )
        { r = MakeFunctionCall(n, arguments); }
    ;

// ---------------------------------------------------------------- constructs without nodes yet

query_expression returns [tqr::zsql::QueryPtr r] { OrderByPtr o; int32_t rows = -1; int32_t offset = 0; }
    : #(NODE_QUERY_EXPRESSION r=query_expression_body
        ( o=order_by_clause { r->mOrderBy = o; } )?
        ( limit_clause[rows, offset] { r->mLimitRows = rows; r->mLimitOffset = offset; } )?
      )
    ;

scalar_subquery returns [tqr::zsql::ENodePtr r] { QueryPtr q; }
    : { RequireStatementForSubquery(); } q=query_expression { r = tqr::zsql::MakeScalarSubquery(q); }
    ;

// The standard aggregates by keyword; the keyword's text names the node.
set_function_call returns [tqr::zsql::ENodePtr r]
    { ANTLR_USE_NAMESPACE(antlr)RefAST t = _t; tqr::zsql::AggregateCallParts parts; ENodeArrayPtr arguments = NewArray(); ENodePtr a; }
    : #("grouping" ( a=column_reference { arguments->AddItem(a); } )* ) { r = tqr::zsql::MakeGroupingCall(arguments); }
    | #("count"
        ( STAR e:NODE_EXPR_RANGE { r = tqr::zsql::MakeCountStar(e->getText()); }
        | aggregate_call_body[parts, *arguments] { r = tqr::zsql::MakeAggregateCall(t->getText(), *arguments, parts); }
        )
      )
    | ( #("first" aggregate_call_body[parts, *arguments])
      | #("last" aggregate_call_body[parts, *arguments])
      | #("avg" aggregate_call_body[parts, *arguments])
      | #("max" aggregate_call_body[parts, *arguments])
      | #("min" aggregate_call_body[parts, *arguments])
      | #("sum" aggregate_call_body[parts, *arguments])
      | #("bit_and_agg" aggregate_call_body[parts, *arguments])
      | #("bit_or_agg" aggregate_call_body[parts, *arguments])
      | #("bit_xor_agg" aggregate_call_body[parts, *arguments])
      | #("group_concat" aggregate_call_body[parts, *arguments])
      | #("concat_agg" aggregate_call_body[parts, *arguments])
      | #("stddev_pop" aggregate_call_body[parts, *arguments])
      | #("stddev_samp" aggregate_call_body[parts, *arguments])
      | #("var_pop" aggregate_call_body[parts, *arguments])
      | #("var_samp" aggregate_call_body[parts, *arguments])
      | #("corr" aggregate_call_body[parts, *arguments])
      | #("covar_pop" aggregate_call_body[parts, *arguments])
      | #("covar_samp" aggregate_call_body[parts, *arguments])
      | #("regr_slope" aggregate_call_body[parts, *arguments])
      | #("regr_intercept" aggregate_call_body[parts, *arguments])
      | #("regr_count" aggregate_call_body[parts, *arguments])
      | #("regr_r2" aggregate_call_body[parts, *arguments])
      | #("regr_avgx" aggregate_call_body[parts, *arguments])
      | #("regr_avgy" aggregate_call_body[parts, *arguments])
      | #("regr_sxx" aggregate_call_body[parts, *arguments])
      | #("regr_syy" aggregate_call_body[parts, *arguments])
      | #("regr_sxy" aggregate_call_body[parts, *arguments])
      )
        { r = tqr::zsql::MakeAggregateCall(t->getText(), *arguments, parts); }
    | #(u:IDENT_UDF_AGGR aggregate_call_body[parts, *arguments])
        { r = tqr::zsql::MakeUserAggregateCall(u->getText(), *arguments, parts, get_Database()); }
    | "xmlagg" { NotWalkedYet("XMLAGG"); }
    ;

// Flat: DISTINCT or ALL, the arguments, then GROUP_CONCAT's ORDER BY,
// SEPARATOR text and MAX_LENGTH, and the call's place in the text.
aggregate_call_body[tqr::zsql::AggregateCallParts& parts, tqr::ArrayOfENodes& arguments] { bool all = true; ENodePtr a; OrderByPtr o; }
    : ( all=set_quantifier { parts.mDistinct = !all; } )?
      ( a=result_or_null { arguments.AddItem(a); } )*
      ( o=order_by_clause { parts.mOrderBy = o; } )?
      ( s:NODE_CONST_STR { parts.mSeparator = s->getText(); } )?
      ( u:UINT { parts.mMaxLength = static_cast<uint32_t>(tqr::zsql::SignedDecimal(u->getText())); } )?
      ( e:NODE_EXPR_RANGE { parts.mSourceSpan = e->getText(); } )?
    ;

// #("over" function window): the window is named or given by
// the flat parts of OVER (...), none for OVER ().
window_function returns [tqr::zsql::ENodePtr r] { tqr::zsql::WindowSpecPtr w; }
    : #("over" r=window_function_type w=window_details)
        { tqr::zsql::BindWindowToFunction(r, w); }
    ;

window_function_type returns [tqr::zsql::ENodePtr r] { ENodePtr a; }
    : "row_number" { r = tqr::zsql::MakeRankingNode(0); }
    | "rank" { r = tqr::zsql::MakeRankingNode(1); }
    | "dense_rank" { r = tqr::zsql::MakeRankingNode(2); }
    | "percent_rank" { r = tqr::zsql::MakeRankingNode(3); }
    | "cume_dist" { r = tqr::zsql::MakeRankingNode(4); }
    | a=set_function_call { r = tqr::zsql::MakeWindowAggregate(a); }
    ;

// A leading name is the window this one starts from.
window_details returns [tqr::zsql::WindowSpecPtr r] { std::string n; }
    : ( n=identifier )? r=window_parts[n]
    ;

window_parts[std::string const& base] returns [tqr::zsql::WindowSpecPtr r]
    { ENodeArrayPtr p; OrderByPtr o; tqr::zsql::WindowFramePtr f; }
    : ( p=window_partition_clause )?
      ( o=order_by_clause )?
      ( f=window_frame_clause )?
        { r = tqr::zsql::MakeWindowSpec(ToName(base), p, o, f); }
    ;

// #("window" (name parts)+): a name always starts the next definition.
window_clause returns [tqr::zsql::WindowClausePtr r] { std::string n; tqr::zsql::WindowSpecPtr s; }
    : #("window" { r = tqr::zsql::MakeWindowClause(); }
        ( n=identifier s=window_parts[std::string()]
            { tqr::zsql::AddWindowDefinition(r, ToName(n), s); } )+
      )
    ;

window_partition_clause returns [tqr::zsql::ENodeArrayPtr r] { ENodePtr c; r = NewArray(); }
    : #("partition" ( c=column_reference { r->AddItem(c); } )+ )
    ;

// Flat: the units, the extent, then EXCLUDE.
window_frame_clause returns [tqr::zsql::WindowFramePtr r]
    : ( "rows" { r = tqr::zsql::MakeWindowFrame(1); } | "range" { r = tqr::zsql::MakeWindowFrame(2); } )
      window_frame_extent[r]
      ( window_frame_exclusion[r] )?
    ;

window_frame_extent[tqr::zsql::WindowFramePtr f] { ENodePtr a; }
    : IMG_UNBOUNDED_PRECEDING { tqr::zsql::SetWindowFrameBound(f, true, 2, nullptr); }
    | IMG_CURRENT_ROW { tqr::zsql::SetWindowFrameBound(f, true, 1, nullptr); }
    | #("preceding" a=window_frame_offset) { tqr::zsql::SetWindowFrameBound(f, true, 4, a); }
    | #("between" window_frame_bound[f, true] window_frame_bound[f, false])
    ;

window_frame_bound[tqr::zsql::WindowFramePtr f, bool start] { ENodePtr a; }
    : IMG_UNBOUNDED_PRECEDING { tqr::zsql::SetWindowFrameBound(f, start, 2, nullptr); }
    | IMG_UNBOUNDED_FOLLOWING { tqr::zsql::SetWindowFrameBound(f, start, 3, nullptr); }
    | IMG_CURRENT_ROW { tqr::zsql::SetWindowFrameBound(f, start, 1, nullptr); }
    | #("preceding" a=window_frame_offset) { tqr::zsql::SetWindowFrameBound(f, start, 4, a); }
    | #("following" a=window_frame_offset) { tqr::zsql::SetWindowFrameBound(f, start, 5, a); }
    ;

window_frame_offset returns [tqr::zsql::ENodePtr r]
    : b:NODE_BINDING { r = MakeBind(b->getText()); }
    | u:UINT { r = MakeUnsignedInteger(u.get()); }
    ;

window_frame_exclusion[tqr::zsql::WindowFramePtr f]
    : #("exclude"
        ( "current" { f->mExclusion = 1; }
        | "group" { f->mExclusion = 2; }
        | "ties" { f->mExclusion = 3; }
        | "no" { f->mExclusion = 4; }
        )
      )
    ;

xml_value_function returns [tqr::zsql::ENodePtr r]
    : ( "xmlelement" | "xmlforest" ) { NotWalkedYet("XML value functions"); }
    ;

order_by_clause returns [tqr::zsql::OrderByPtr r]
    : #("order" r=sort_key_list)
    ;

// ---------------------------------------------------------------- conditions

// A level with one member collapses into it.
boolean_value_expression returns [tqr::zsql::ENodePtr r] { DepthGuard depth(*this); ENodePtr t; AndOrMembers terms; }
    : #(NODE_PRED_BOOL_OR ( t=boolean_term { terms.Add(t); } )* )
        { r = MakeAndOr(true, terms); }
    ;

boolean_term returns [tqr::zsql::ENodePtr r] { ENodePtr f; AndOrMembers factors; }
    : #(NODE_PRED_BOOL_AND ( f=boolean_factor { factors.Add(f); } )* )
        { r = MakeAndOr(false, factors); }
    ;

boolean_factor returns [tqr::zsql::ENodePtr r] { ENodePtr t; }
    : #(NODE_PRED_BOOL_NOT
        ( r=boolean_test
        | "not" t=boolean_test { r = MakeNot(t); }
        )
      )
    ;

boolean_test returns [tqr::zsql::ENodePtr r] { ENodePtr p, v; }
    : #(NODE_PRED_BOOL_TEST p=boolean_primary { r = p; }
        ( "is"
          ( "not" v=truth_value { v = MakeNot(v); }
          | v=truth_value
          )
            { r = MakeTest(p, v); }
        )?
      )
    ;

boolean_primary returns [tqr::zsql::ENodePtr r]
    : r=predicate
    | r=value_as_condition
    ;

predicate returns [tqr::zsql::ENodePtr r]
    : r=between_predicate
    | r=comparison_predicate
    | r=quantified_comparison_predicate
    | r=ilike_predicate
    | r=in_predicate
    | r=like_predicate
    | r=fts_match_predicate
    | r=match_predicate
    | r=null_predicate
    | r=overlaps_predicate
    | r=regex_predicate
    | r=exists_predicate
    | r=unique_predicate
    ;

value_as_condition returns [tqr::zsql::ENodePtr r] { ENodePtr v; }
    : r=boolean_value_expression
    | "null" { r = MakeCondition(MakeNull()); }
    | v=value_expression_primary { r = MakeCondition(v); }
    ;

name_or_truth_value returns [tqr::zsql::ENodePtr r] { std::string n; }
    : n=identifier { r = MakeFieldDesc(n); }
    | r=truth_value
    ;

// ---------------------------------------------------------------- row values and arrays

row_value_expression[tqr::ArrayOfENodes& row] { ENodePtr e; }
    : #(NODE_ROW_VALUE_EXPR ( e=row_value_element { row.AddItem(e); } )* { RequireEnd(_t); } )
    ;

// The grammar lets a condition stand as an element ((a > 2) IS NULL, VALUES
// (1 = 1)); its truth is the element's value.
row_value_element returns [tqr::zsql::ENodePtr r]
    : r=parenthesized_value_expression
    | r=boolean_value_expression
    | r=scalar_subquery
    | "null" { r = MakeNull(); }
    | "default" { r = MakeDefault(); }
    // ARRAY[] of an INSERT's or MERGE's row: the column gives its type.
    | "array" { r = MakeArray(NewArray()); }
    ;

row_value_expression_list[tqr::ArrayOfENodeRows& rows] { ENodeArrayPtr row; }
    : #(NODE_ROW_VALUE_EXPR_LIST
        ( { row = NewArray(); } row_value_expression[*row] { rows.AddItem(row); } )+ )
    ;

array_value_by_enumeration returns [tqr::zsql::ENodePtr r] { ENodePtr e; ENodeArrayPtr elements = NewArray(); }
    : #(NODE_ARRAY_VALUE ( e=array_element { elements->AddItem(e); } )* { RequireEnd(_t); } )
        { r = MakeArray(elements); }
    ;

array_element returns [tqr::zsql::ENodePtr r]
    : r=array_value_constructor
    | r=parenthesized_value_expression
    | "null" { r = MakeNull(); }
    ;

// An ORDER BY after the query orders the query's rows.
array_value_by_query returns [tqr::zsql::ENodePtr r] { QueryPtr q; OrderByPtr o; }
    : #(NODE_ARRAY_BY_QUERY { RequireStatementForSubquery(); } q=query_expression
        ( o=order_by_clause { q->mOrderBy = o; } )? { RequireEnd(_t); } )
        { r = tqr::zsql::MakeArrayByQuery(q); }
    ;

// ---------------------------------------------------------------- CASE, IF, CAST and string functions
// Operands are NODE_EXPR trees, or the keyword "null" where a result may be
// NULL. TRIM's tree holds the string to trim first, whatever the text's order.

case_expression returns [tqr::zsql::ENodePtr r] { ENodePtr a, b; ENodeArrayPtr arguments = NewArray(); }
    : #("nullif" a=result_or_null b=result_or_null { RequireEnd(_t); })
        { r = tqr::zsql::MakeNullIfNode(a, b); }
    // Any number of arguments: preparing the node checks the count.
    | #("coalesce" ( a=result_or_null { arguments->AddItem(a); } )* { RequireEnd(_t); } )
        { r = tqr::zsql::MakeCoalesceNode(*arguments); }
    | #("case" ( r=simple_case | r=searched_case ) )
    ;

simple_case returns [tqr::zsql::ENodePtr r]
    { ENodePtr operand, otherwise; ENodeArrayPtr values = NewArray(); ENodeArrayPtr results = NewArray(); }
    : operand=parenthesized_value_expression
      ( simple_when_clause[*values, *results] )+
      ( otherwise=result_or_null )?
      { RequireEnd(_t); }
        { r = tqr::zsql::MakeSimpleCaseNode(operand, *values, *results, otherwise); }
    ;

simple_when_clause[tqr::ArrayOfENodes& values, tqr::ArrayOfENodes& results] { ENodePtr v, t; }
    : #("when" v=parenthesized_value_expression t=result_or_null { RequireEnd(_t); })
        { values.AddItem(v); results.AddItem(t); }
    ;

searched_case returns [tqr::zsql::ENodePtr r]
    { ENodePtr otherwise; ENodeArrayPtr conditions = NewArray(); ENodeArrayPtr results = NewArray(); }
    : ( searched_when_clause[*conditions, *results] )+
      ( otherwise=result_or_null )?
      { RequireEnd(_t); }
        { r = tqr::zsql::MakeSearchedCaseNode(*conditions, *results, otherwise); }
    ;

searched_when_clause[tqr::ArrayOfENodes& conditions, tqr::ArrayOfENodes& results] { ENodePtr c, t; }
    : #("when" c=search_condition t=result_or_null { RequireEnd(_t); })
        { conditions.AddItem(c); results.AddItem(t); }
    ;

// No root: "if", the condition and both values are siblings.
if_expression returns [tqr::zsql::ENodePtr r] { ENodePtr c, a, b; }
    : "if" ( "null" { c = MakeNull(); } | c=search_condition ) a=result_or_null b=result_or_null
        { r = tqr::zsql::MakeIfNode(c, a, b); }
    ;

cast_expression returns [tqr::zsql::ENodePtr r] { ENodePtr v; TypeDefPtr t; }
    : #("cast" v=result_or_null t=cast_target { RequireEnd(_t); }) { r = MakeCast(v, t); }
    ;

length_or_position_expression returns [tqr::zsql::ENodePtr r] { ENodePtr x, y; }
    : #("position" x=result_or_null y=result_or_null { RequireEnd(_t); }) { r = MakeBinary(tqr::kFuncOp_Locate, x, y); }
    | #("char_length" x=result_or_null { RequireEnd(_t); }) { r = tqr::MakeUnaryFuncNode(tqr::kFuncOp_CharLength, x); }
    | #("character_length" x=result_or_null { RequireEnd(_t); }) { r = tqr::MakeUnaryFuncNode(tqr::kFuncOp_CharLength, x); }
    | #("octet_length" x=result_or_null { RequireEnd(_t); }) { r = tqr::MakeUnaryFuncNode(tqr::kFuncOp_OctetLength, x); }
    | #("bit_length" x=result_or_null { RequireEnd(_t); }) { r = tqr::MakeUnaryFuncNode(tqr::kFuncOp_BitLength, x); }
    ;

string_value_function returns [tqr::zsql::ENodePtr r] { ENodePtr s, a, b; int32_t op = tqr::kFuncOp_Trim; }
    : #("substring" s=result_or_null a=result_or_null ( b=result_or_null )? { RequireEnd(_t); } ) { r = tqr::MakeSubStrNode(s, a, b); }
    | #("upper" s=result_or_null { RequireEnd(_t); }) { r = tqr::MakeUnaryFuncNode(tqr::kFuncOp_Upper, s); }
    | #("lower" s=result_or_null { RequireEnd(_t); }) { r = tqr::MakeUnaryFuncNode(tqr::kFuncOp_Lower, s); }
    // Without characters the second operand is none.
    | #("trim"
        ( "leading" { op = tqr::kFuncOp_LTrim; } | "trailing" { op = tqr::kFuncOp_RTrim; } | "both" )?
        #(NODE_TRIM_ARGS s=result_or_null ( a=result_or_null )? { RequireEnd(_t); } ) { RequireEnd(_t); } )
        { r = MakeBinary(op, s, a); }
    ;

// ---------------------------------------------------------------- predicates
// The left operand of a predicate is a row value: one value, or a row of
// several. NOT is a flag of the predicate, never a NOT node. UNIQUE and MATCH
// over a subquery are refused; so are the forms
// whose tree the grammar accepts but no predicate evaluates (OVERLAPS, a
// pattern over a row, BETWEEN SYMMETRIC or ASYMMETRIC, REGEX with ESCAPE), rather than
// leaving a condition without a node.

comparison_predicate returns [tqr::zsql::ENodePtr r]
    { uint32_t op = 0; ENodeArrayPtr left = NewArray(); ENodeArrayPtr right = NewArray(); }
    : #(NODE_PRED_COMPARE row_value_expression[*left] op=comp_op row_value_expression[*right] { RequireEnd(_t); })
        { r = tqr::zsql::CreateComparePredicate(*left, *right, op); }
    ;

quantified_comparison_predicate returns [tqr::zsql::ENodePtr r]
    { uint32_t op = 0; uint32_t q = 0; QueryPtr query; ENodeArrayPtr left = NewArray(); }
    : #(NODE_PRED_COMPARE_QUANTIFIED row_value_expression[*left] op=comp_op q=quantifier query=query_expression)
        { RequireStatementForSubquery(); r = tqr::zsql::CreateQuantifiedPredicate(*left, op, q, query); }
    ;

comp_op returns [uint32_t code] { code = 0; }
    : LESS { code = tqr::zsql::kCompare_Less; }
    | LESS_EQUAL { code = tqr::zsql::kCompare_LessEqual; }
    | ( NOT_EQUAL | BANG_EQUAL ) { code = tqr::zsql::kCompare_NotEqual; }
    | GREATER_EQUAL { code = tqr::zsql::kCompare_GreaterEqual; }
    | GREATER { code = tqr::zsql::kCompare_Greater; }
    | EQUAL { code = tqr::zsql::kCompare_Equal; }
    | STAR_EQUAL { code = tqr::zsql::kCompare_StarEqual; }
    | EQUAL_STAR { code = tqr::zsql::kCompare_EqualStar; }
    | STAR_EQUAL_STAR { code = tqr::zsql::kCompare_StarEqualStar; }
    ;

quantifier returns [uint32_t code] { code = 0; }
    : "all" { code = tqr::zsql::kQuantifier_All; }
    | "some" { code = tqr::zsql::kQuantifier_Some; }
    | "any" { code = tqr::zsql::kQuantifier_Any; }
    ;

null_predicate returns [tqr::zsql::ENodePtr r] { bool negated = false; ENodeArrayPtr value = NewArray(); }
    : #(NODE_PRED_NULL row_value_expression[*value] ( "not" { negated = true; } )? { RequireEnd(_t); } )
        { r = tqr::zsql::CreateNullPredicate(*value, negated); }
    ;

between_predicate returns [tqr::zsql::ENodePtr r]
    { bool negated = false; ENodeArrayPtr value = NewArray(); ENodeArrayPtr lower = NewArray(); ENodeArrayPtr upper = NewArray(); }
    : #(NODE_PRED_BETWEEN row_value_expression[*value] ( "not" { negated = true; } )?
        ( "symmetric" { NotWalkedYet("BETWEEN SYMMETRIC"); }
        | "asymmetric" { NotWalkedYet("BETWEEN ASYMMETRIC"); }
        )?
        row_value_expression[*lower] row_value_expression[*upper] { RequireEnd(_t); })
        { r = tqr::zsql::CreateBetweenPredicate(negated, *value, *lower, *upper); }
    ;

in_predicate returns [tqr::zsql::ENodePtr r]
    { bool negated = false; ENodePtr v; QueryPtr query; ENodeArrayPtr left = NewArray(); ENodeArrayPtr items = NewArray(); }
    : #(NODE_PRED_IN row_value_expression[*left] ( "not" { negated = true; } )?
        #(NODE_IN_PREDICATE_VALUE
          ( query=query_expression
          | ( ( v=parenthesized_value_expression | "null" { v = MakeNull(); } ) { items->AddItem(v); } )*
            { RequireEnd(_t); }
          )
        )
        { RequireEnd(_t); }
      )
        {
            if (query) RequireStatementForSubquery();
            if (!query) query = tqr::zsql::QueryOfSoleSubquery(*items);
            r = query ? tqr::zsql::CreateInSubqueryPredicate(*left, query, negated)
                      : tqr::zsql::CreateInListPredicate(*left, items.get(), negated);
        }
    ;

like_predicate returns [tqr::zsql::ENodePtr r]
    { bool negated = false; ENodePtr p, e; ENodeArrayPtr value = NewArray(); }
    : #(NODE_PRED_LIKE row_value_expression[*value] ( "not" { negated = true; } )?
        p=parenthesized_value_expression ( e=parenthesized_value_expression )? { RequireEnd(_t); } )
        {
            r = tqr::zsql::CreateLikePredicate(*value, p, e, negated);
            if (!r) NotWalkedYet("LIKE over a row value");
        }
    ;

ilike_predicate returns [tqr::zsql::ENodePtr r]
    { bool negated = false; ENodePtr p, e; ENodeArrayPtr value = NewArray(); }
    : #(NODE_PRED_ILIKE row_value_expression[*value] ( "not" { negated = true; } )?
        p=parenthesized_value_expression ( e=parenthesized_value_expression )? { RequireEnd(_t); } )
        {
            r = tqr::zsql::CreateILikePredicate(*value, p, e, negated);
            if (!r) NotWalkedYet("ILIKE over a row value");
        }
    ;

regex_predicate returns [tqr::zsql::ENodePtr r]
    { bool negated = false; ENodePtr p; ENodeArrayPtr value = NewArray(); }
    : #(NODE_PRED_REGEX row_value_expression[*value] ( "not" { negated = true; } )?
        p=parenthesized_value_expression
        ( NODE_EXPR { NotWalkedYet("REGEX with ESCAPE"); } )? { RequireEnd(_t); } )
        {
            r = tqr::zsql::CreateRegExPredicate(*value, p, negated);
            if (!r) NotWalkedYet("REGEX over a row value");
        }
    ;

fts_match_predicate returns [tqr::zsql::ENodePtr r] { ENodePtr v; ENodeArrayPtr fields = NewArray(); }
    : #(NODE_PRED_FTS_MATCH row_value_expression[*fields] v=parenthesized_value_expression { RequireEnd(_t); })
        { r = tqr::zsql::CreateFtsMatchPredicate(*fields, v); }
    ;

match_predicate returns [tqr::zsql::ENodePtr r] { ENodeArrayPtr value = NewArray(); }
    : #(NODE_PRED_MATCH row_value_expression[*value] ( "unique" )? ( "simple" | "partial" | "full" )?
        NODE_QUERY_EXPRESSION)
        { NotWalkedYet("MATCH with a subquery"); }
    ;

overlaps_predicate returns [tqr::zsql::ENodePtr r] { ENodeArrayPtr a = NewArray(); ENodeArrayPtr b = NewArray(); }
    : #(NODE_PRED_OVERLAPS row_value_expression[*a] row_value_expression[*b])
        { NotWalkedYet("OVERLAPS"); }
    ;

exists_predicate returns [tqr::zsql::ENodePtr r] { QueryPtr query; }
    : #("exists" query=query_expression) { RequireStatementForSubquery(); r = tqr::zsql::MakeExistsPredicate(query); }
    ;

unique_predicate returns [tqr::zsql::ENodePtr r]
    : #("unique" NODE_QUERY_EXPRESSION) { NotWalkedYet("UNIQUE"); }
    ;

// The record source of a recursive link query: a condition, a record id or
// a name read when the query runs.
recursive_source returns [tqr::zsql::ENodePtr r] { std::string n; }
    : r=search_condition
    | u:UINT { r = tqr::zsql::MakeUInt32Constant(u->getText()); }
    | n=identifier { r = MakeFieldDesc(n); }
    ;

// A depth, a time-out or a count: a number, or a name read when the statement runs.
uint_or_name returns [tqr::zsql::ENodePtr r] { std::string n; }
    : u:UINT { r = tqr::zsql::MakeUInt32Constant(u->getText()); }
    | n=identifier { r = MakeFieldDesc(n); }
    ;
