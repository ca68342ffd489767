// Trees whose token types matter beyond their texts: value type codes,
// retyped names and operators, command tokens, constants made by the rules.
#include <string>

#include "zkernel/sql/parser/grammar/grammar_fixture.h"
#include "zkernel/sql/parser/grammar/grammar_rules.h"

namespace tqr::zsql {
namespace {

struct TypedCase {
  const char* rule;
  const char* sql;
  const char* tree;  // as test::Tree writes it
};

class TypedTrees : public test::GrammarFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedTrees, NodesCarryTheirTypes) {
  const TypedCase& c = GetParam();
  EXPECT_EQ(Parse(c.sql, test::RuleNamed(c.rule)), c.tree) << c.rule << ": " << c.sql;
  EXPECT_EQ(Remaining(), "EOF") << c.sql;
}

// Each data type carries the code of its value type.
const TypedCase kTypeCodes[] = {
    {"data_type", "int(11) unsigned zerofill", "NODE_PREDEFINED_TYPE(TypeValue#9)"},
    {"data_type", "integer", "NODE_PREDEFINED_TYPE(TypeValue#8)"},
    {"data_type", "tinyint unsigned", "NODE_PREDEFINED_TYPE(TypeValue#3)"},
    {"data_type", "smallint unsigned", "NODE_PREDEFINED_TYPE(TypeValue#5)"},
    {"data_type", "mediumint unsigned", "NODE_PREDEFINED_TYPE(TypeValue#7)"},
    {"data_type", "bigint unsigned", "NODE_PREDEFINED_TYPE(TypeValue#11)"},
    {"data_type", "ushort", "NODE_PREDEFINED_TYPE(TypeValue#5)"},
    {"data_type", "umedium", "NODE_PREDEFINED_TYPE(TypeValue#7)"},
    {"data_type", "ullong", "NODE_PREDEFINED_TYPE(TypeValue#11)"},
    {"data_type", "bit(5)", "NODE_PREDEFINED_TYPE(TypeValue#2)"},
    {"data_type", "boolean", "NODE_PREDEFINED_TYPE(TypeValue#2)"},
    {"data_type", "money", "NODE_PREDEFINED_TYPE(TypeValue#37)"},
    {"data_type", "serial32", "NODE_PREDEFINED_TYPE(TypeValue#35)"},
    {"data_type", "variant", "NODE_PREDEFINED_TYPE(TypeValue#38)"},
    {"data_type", "decimal(10,2)", "NODE_PREDEFINED_TYPE(TypeValue#15 NODE_PRECISION[10] NODE_SCALE[2])"},
    {"data_type", "float(7)", "NODE_PREDEFINED_TYPE(TypeValue#12 NODE_PRECISION[7])"},
    {"data_type", "double precision", "NODE_PREDEFINED_TYPE(TypeValue#13)"},
    {"data_type", "real", "NODE_PREDEFINED_TYPE(TypeValue#13)"},
    {"data_type", "date", "NODE_PREDEFINED_TYPE(TypeValue#16)"},
    {"data_type", "time with time zone", "NODE_PREDEFINED_TYPE(TypeValue#17 NODE_ZONE[1])"},
    {"data_type", "timestamp(3) with time zone",
     "NODE_PREDEFINED_TYPE(TypeValue#18 NODE_PRECISION[3] NODE_ZONE[1])"},
    {"data_type", "char", "NODE_PREDEFINED_TYPE(TypeValue#19 NODE_MAX_LENGTH[1])"},
    {"data_type", "char varying(10)", "NODE_PREDEFINED_TYPE(TypeValue#20 NODE_MAX_LENGTH[10])"},
    {"data_type", "varchar", "NODE_PREDEFINED_TYPE(TypeValue#20 NODE_MAX_LENGTH[2044])"},
    {"data_type", "string", "NODE_PREDEFINED_TYPE(TypeValue#19 NODE_MAX_LENGTH[20])"},
    {"data_type", "fixedbinary", "NODE_PREDEFINED_TYPE(TypeValue#21 NODE_MAX_LENGTH[20])"},
    {"data_type", "varbinary", "NODE_PREDEFINED_TYPE(TypeValue#22 NODE_MAX_LENGTH[2044])"},
    {"data_type", "blob", "NODE_PREDEFINED_TYPE(TypeValue#23 NODE_MAX_LENGTH[512])"},
    {"data_type", "mediumtext(9)", "NODE_PREDEFINED_TYPE(TypeValue#24 NODE_MAX_LENGTH[9])"},
    {"data_type", "picture", "NODE_PREDEFINED_TYPE(TypeValue#25 NODE_MAX_LENGTH[512])"},
    {"data_type", "json", "NODE_PREDEFINED_TYPE(TypeValue#40 NODE_MAX_LENGTH[512])"},
    {"data_type", "objectptr", "NODE_PREDEFINED_TYPE(TypeValue#30)"},
    {"key_value_type_list", "byte, short, ushort, long, ulong, llong, ullong, varchar, varbinary",
     "NODE_PREDEFINED_TYPE(TypeValue#3) NODE_PREDEFINED_TYPE(TypeValue#4) NODE_PREDEFINED_TYPE(TypeValue#5) "
     "NODE_PREDEFINED_TYPE(TypeValue#8) NODE_PREDEFINED_TYPE(TypeValue#9) NODE_PREDEFINED_TYPE(TypeValue#10) "
     "NODE_PREDEFINED_TYPE(TypeValue#11) NODE_PREDEFINED_TYPE(TypeValue#20) "
     "NODE_PREDEFINED_TYPE(TypeValue#22)"},
};
INSTANTIATE_TEST_SUITE_P(TypeCodes, TypedTrees, ::testing::ValuesIn(kTypeCodes), test::SqlCaseName());

// Nodes whose type the rules change, or make with a text of their own.
const TypedCase kMadeNodes[] = {
    {"expr", "-x", "NODE_EXPR(NODE_UNARY_MINUS[-](NODE_COLUMN_REFERENCE(identifier[x])))"},
    {"expr", "left('abc', 2)",
     "NODE_EXPR(NODE_FUNC(identifier[left] NODE_EXPR(NODE_CONST_STR[abc]) NODE_EXPR(NODE_CONST_UINT[2])))"},
    {"expr", "truncate(x)",
     "NODE_EXPR(NODE_FUNC(identifier[truncate] NODE_EXPR(NODE_COLUMN_REFERENCE(identifier[x]))))"},
    {"expr", "myagg(x)",
     "NODE_EXPR(IDENT_UDF_AGGR[myagg](NODE_EXPR(NODE_COLUMN_REFERENCE(identifier[x])) "
     "NODE_EXPR_RANGE[0:8]))"},
    {"search_condition", "a != b",
     "NODE_PRED_BOOL_OR(NODE_PRED_BOOL_AND(NODE_PRED_BOOL_NOT(NODE_PRED_BOOL_TEST(NODE_PRED_COMPARE("
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_COLUMN_REFERENCE(identifier[a]))) '<>'[!=] "
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_COLUMN_REFERENCE(identifier[b]))))))))"},
    // Strings and numbers with a fraction as lone operands, and the forms
    // that go the long way: strings in a row are one string.
    {"search_condition", "a = 'x'",
     "NODE_PRED_BOOL_OR(NODE_PRED_BOOL_AND(NODE_PRED_BOOL_NOT(NODE_PRED_BOOL_TEST(NODE_PRED_COMPARE("
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_COLUMN_REFERENCE(identifier[a]))) '='[=] "
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_STR[x])))))))"},
    {"search_condition", "'x' <> 2.5",
     "NODE_PRED_BOOL_OR(NODE_PRED_BOOL_AND(NODE_PRED_BOOL_NOT(NODE_PRED_BOOL_TEST(NODE_PRED_COMPARE("
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_STR[x])) '<>'[<>] "
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_DOUBLE[2.5])))))))"},
    {"search_condition", "a = 'x' 'y'",
     "NODE_PRED_BOOL_OR(NODE_PRED_BOOL_AND(NODE_PRED_BOOL_NOT(NODE_PRED_BOOL_TEST(NODE_PRED_COMPARE("
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_COLUMN_REFERENCE(identifier[a]))) '='[=] "
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_STR[xy])))))))"},
    {"search_condition", "a = 'x' and 'y' < 2.5",
     "NODE_PRED_BOOL_OR(NODE_PRED_BOOL_AND(NODE_PRED_BOOL_NOT(NODE_PRED_BOOL_TEST(NODE_PRED_COMPARE("
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_COLUMN_REFERENCE(identifier[a]))) '='[=] "
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_STR[x]))))) NODE_PRED_BOOL_NOT(NODE_PRED_BOOL_TEST("
     "NODE_PRED_COMPARE(NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_STR[y])) '<'[<] "
     "NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_DOUBLE[2.5])))))))"},
    {"expr", "'x'", "NODE_EXPR(NODE_CONST_STR[x])"},
    {"expr", "'x' || 'y'", "NODE_EXPR('||'[||](NODE_CONST_STR[x] NODE_CONST_STR[y]))"},
    {"statements", "drop table t", "NODE_SQL_STATEMENT(IMG_DROP_TABLE[drop](identifier[t]))"},
    {"statements", "keyvalue kv insert ('b': TRUE, 'c': FALSE)",
     "NODE_SQL_STATEMENT(\"keyvalue\"[keyvalue](identifier[kv] \"insert\"[insert] NODE_CONST_STR[b] "
     "NODE_CONST_UINT[1] NODE_CONST_STR[c] NODE_CONST_UINT[0]))"},
    {"statements", "set property p to false",
     "NODE_SQL_STATEMENT(IMG_SET_PROPERTY[set](NODE_PROPERTY_NAME_LIST(identifier[p]) \"to\"[to] "
     "NODE_CONST_UINT[0]))"},
    {"window_specifier", "(rows current row exclude current row)",
     "\"rows\"[rows] IMG_CURRENT_ROW[current] \"exclude\"[exclude](\"current\"[current])"},
    {"procedural_statement_list", "raise 4200A;", "NODE_RAISE_ERROR(NODE_EXCEPTION_ERRORCODE[4200A])"},
    {"statements", "alter type t change value 'a' to 'b'",
     "NODE_SQL_STATEMENT(IMG_ALTER_TYPE[alter](identifier[t] \"change\"[change](NODE_CONST_STR[a] "
     "NODE_CONST_STR[b])))"},
};
INSTANTIATE_TEST_SUITE_P(MadeNodes, TypedTrees, ::testing::ValuesIn(kMadeNodes), test::SqlCaseName());

}  // namespace
}  // namespace tqr::zsql
