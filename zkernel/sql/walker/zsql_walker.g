// Tree walker of the native SQL engine: turns the syntax trees of the grammar
// parser (zsql.g) into expression nodes. It imports the grammar parser's
// vocabulary, so both read one token numbering.
//
// Every rule takes a tree position and returns what it built; the generated
// code leaves the walker at the sibling after the subtree a rule matched.
// Shapes the rules do not accept raise ANTLR recognition exceptions, which
// the entries turn into xSQLParserError. Actions call one step of
// ZSQL_TreeParserBase each; constructs whose nodes the kernel does not have
// yet are refused there with xFeatureError.

header "pre_include_hpp" {
#include "zkernel/sql/walker/tree_parser_base.h"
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
}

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
    : u:NODE_CONST_UINT { r = MakeUnsignedInteger(u->getText()); }
    | d:NODE_CONST_DOUBLE { r = MakeDouble(d->getText()); }
    | h:NUM_HEX { r = MakeHexNumber(h->getText()); }
    ;

integer_literal returns [tqr::zsql::ENodePtr r]
    : n:NODE_CONST_NEG_UINT { r = MakeNegativeInteger(n->getText()); }
    | u:NODE_CONST_UINT { r = MakeUnsignedInteger(u->getText()); }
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

array_type[tqr::ENode_TypeDef* d]
    : #(NODE_ARRAY_TYPE type_spec[d]
        ( u:UINT { d->mArrayItemsCount = static_cast<uint32_t>(tqr::zsql::SignedDecimal(u->getText())); } )+ )
    ;

// The first child's token type is the value type code.
predefined_type[tqr::ENode_TypeDef* d]
    : #(NODE_PREDEFINED_TYPE t:. { d->mDataType = static_cast<uint32_t>(t->getType()); }
        ( type_modifier[d] )* )
    ;

type_modifier[tqr::ENode_TypeDef* d]
    : l:NODE_MAX_LENGTH { d->mLength = Low16(l->getText()); }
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

value_expression returns [tqr::zsql::ENodePtr r] { ENodePtr a, b; }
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
    | r=unsigned_value_specification
    | r=column_reference
    | r=parenthesized_value_expression
    | r=scalar_subquery
    | r=set_function_specification
    | r=window_function
    | r=file_binding
    | r=case_expression
    | r=if_expression
    | r=cast_specification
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
    : r=boolean_value_expression
    ;

unsigned_value_specification returns [tqr::zsql::ENodePtr r]
    : r=general_value_specification
    | r=unsigned_numeric_literal
    | r=general_literal
    ;

general_value_specification returns [tqr::zsql::ENodePtr r] { ANTLR_USE_NAMESPACE(antlr)RefAST t = _t; }
    : NODE_BINDING { NotWalkedYet("Binding values"); }
    | ( "current_user" | "session_user" | "system_user" | "user" | "value" ) { r = MakeSpecialValue(t->getType()); }
    ;

truth_value returns [tqr::zsql::ENodePtr r]
    : "true" { r = MakeTruthValue(1); }
    | "false" { r = MakeTruthValue(0); }
    | "unknown" { r = MakeTruthValue(2); }
    ;

// Flat: '$', the offset and the length.
file_binding returns [tqr::zsql::ENodePtr r]
    : DOLLAR { NotWalkedYet("File bindings"); }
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

query_expression returns [tqr::zsql::ENodePtr r]
    : NODE_QUERY_EXPRESSION { NotWalkedYet("Query expressions"); }
    ;

scalar_subquery returns [tqr::zsql::ENodePtr r]
    : NODE_QUERY_EXPRESSION { NotWalkedYet("Scalar subqueries"); }
    ;

set_function_specification returns [tqr::zsql::ENodePtr r]
    : ( "grouping" | IDENT_UDF_AGGR | "first" | "last" | "count" | "avg" | "max" | "min" | "sum"
      | "bit_and_agg" | "bit_or_agg" | "bit_xor_agg" | "group_concat" | "concat_agg"
      | "stddev_pop" | "stddev_samp" | "var_pop" | "var_samp" | "corr" | "covar_pop" | "covar_samp"
      | "regr_slope" | "regr_intercept" | "regr_count" | "regr_r2" | "regr_avgx" | "regr_avgy"
      | "regr_sxx" | "regr_syy" | "regr_sxy" | "xmlagg"
      )
        { NotWalkedYet("Aggregate functions"); }
    ;

window_function returns [tqr::zsql::ENodePtr r]
    : "over" { NotWalkedYet("Window functions"); }
    ;

case_expression returns [tqr::zsql::ENodePtr r]
    : ( "nullif" | "coalesce" | "case" ) { NotWalkedYet("CASE, NULLIF and COALESCE"); }
    ;

if_expression returns [tqr::zsql::ENodePtr r]
    : "if" { NotWalkedYet("IF"); }
    ;

cast_specification returns [tqr::zsql::ENodePtr r]
    : "cast" { NotWalkedYet("CAST"); }
    ;

length_or_position_expression returns [tqr::zsql::ENodePtr r]
    : ( "position" | "char_length" | "character_length" | "octet_length" | "bit_length" )
        { NotWalkedYet("POSITION and the length functions"); }
    ;

string_value_function returns [tqr::zsql::ENodePtr r]
    : ( "substring" | "upper" | "lower" | "trim" ) { NotWalkedYet("String value functions"); }
    ;

xml_value_function returns [tqr::zsql::ENodePtr r]
    : ( "xmlelement" | "xmlforest" ) { NotWalkedYet("XML value functions"); }
    ;

order_by_clause returns [tqr::zsql::ENodePtr r]
    : "order" { NotWalkedYet("ORDER BY lists"); }
    ;

// ---------------------------------------------------------------- conditions

// A level with one member collapses into it.
boolean_value_expression returns [tqr::zsql::ENodePtr r] { ENodePtr t; ENodeArrayPtr terms = NewArray(); }
    : #(NODE_PRED_BOOL_OR ( t=boolean_term { terms->AddItem(t); } )* )
        { r = MakeAndOr(true, terms); }
    ;

boolean_term returns [tqr::zsql::ENodePtr r] { ENodePtr f; ENodeArrayPtr factors = NewArray(); }
    : #(NODE_PRED_BOOL_AND ( f=boolean_factor { factors->AddItem(f); } )* )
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
    | v=value_expression_primary { r = MakeCondition(v); }
    ;

name_or_truth_value returns [tqr::zsql::ENodePtr r] { std::string n; }
    : n=identifier { r = MakeFieldDesc(n); }
    | r=truth_value
    ;

between_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_BETWEEN { NotWalkedYet("BETWEEN"); }
    ;

comparison_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_COMPARE { NotWalkedYet("Comparisons"); }
    ;

quantified_comparison_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_COMPARE_QUANTIFIED { NotWalkedYet("Quantified comparisons"); }
    ;

ilike_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_ILIKE { NotWalkedYet("ILIKE"); }
    ;

in_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_IN { NotWalkedYet("IN"); }
    ;

like_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_LIKE { NotWalkedYet("LIKE"); }
    ;

fts_match_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_FTS_MATCH { NotWalkedYet("Full-text MATCH"); }
    ;

match_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_MATCH { NotWalkedYet("MATCH"); }
    ;

null_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_NULL { NotWalkedYet("IS NULL"); }
    ;

overlaps_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_OVERLAPS { NotWalkedYet("OVERLAPS"); }
    ;

regex_predicate returns [tqr::zsql::ENodePtr r]
    : NODE_PRED_REGEX { NotWalkedYet("REGEX"); }
    ;

exists_predicate returns [tqr::zsql::ENodePtr r]
    : "exists" { NotWalkedYet("EXISTS"); }
    ;

unique_predicate returns [tqr::zsql::ENodePtr r]
    : "unique" { NotWalkedYet("UNIQUE"); }
    ;

// ---------------------------------------------------------------- row values and arrays

row_value_expression[tqr::ArrayOfENodes& row] { ENodePtr e; }
    : #(NODE_ROW_VALUE_EXPR ( e=row_value_element { row.AddItem(e); } )* )
    ;

row_value_element returns [tqr::zsql::ENodePtr r]
    : r=parenthesized_value_expression
    | r=scalar_subquery
    | "null" { r = MakeNull(); }
    | "default" { r = MakeDefault(); }
    ;

row_value_expression_list[tqr::ArrayOfENodeRows& rows] { ENodeArrayPtr row; }
    : #(NODE_ROW_VALUE_EXPR_LIST
        ( { row = NewArray(); } row_value_expression[*row] { rows.AddItem(row); } )+ )
    ;

array_value_by_enumeration returns [tqr::zsql::ENodePtr r] { ENodePtr e; ENodeArrayPtr elements = NewArray(); }
    : #(NODE_ARRAY_VALUE ( e=array_element { elements->AddItem(e); } )* )
        { r = MakeArray(elements); }
    ;

array_element returns [tqr::zsql::ENodePtr r]
    : r=array_value_constructor
    | r=parenthesized_value_expression
    | "null" { r = MakeNull(); }
    ;

array_value_by_query returns [tqr::zsql::ENodePtr r]
    : NODE_ARRAY_BY_QUERY { NotWalkedYet("Arrays by query"); }
    ;
