#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <map>

#include "zkernel/sql/parser/grammar/grammar_fixture.h"

namespace tqr::zsql {
namespace {

struct RuleCase {
  const char* rule;
  std::string sql;
  std::string tree;            // kFails: the rule fails
  std::string remaining = {};  // what the rule leaves unread; empty: nothing
};

constexpr const char* kFails = "";

class Rules : public test::GrammarFixture, public ::testing::WithParamInterface<RuleCase> {
 protected:
  static Rule Lookup(const std::string& name) {
    static const std::map<std::string, Rule> rules = {
        {"literal", &ZSQL_Parser::literal},
        {"signed_numeric_literal", &ZSQL_Parser::signed_numeric_literal},
        {"signed_integer_literal", &ZSQL_Parser::signed_integer_literal},
        {"general_literal", &ZSQL_Parser::general_literal},
        {"character_string_literal", &ZSQL_Parser::character_string_literal},
        {"typed_literal", &ZSQL_Parser::typed_literal},
        {"date_literal", &ZSQL_Parser::date_literal},
        {"simple_name", &ZSQL_Parser::simple_name},
        {"object_name", &ZSQL_Parser::object_name},
        {"variable_name", &ZSQL_Parser::variable_name},
        {"string_or_variable_name", &ZSQL_Parser::string_or_variable_name},
        {"uint_or_variable_name", &ZSQL_Parser::uint_or_variable_name},
        {"qualified_name", &ZSQL_Parser::qualified_name},
        {"table_dot_column", &ZSQL_Parser::table_dot_column},
        {"column_name_list", &ZSQL_Parser::column_name_list},
        {"table_name_list", &ZSQL_Parser::table_name_list},
        {"variable_name_list", &ZSQL_Parser::variable_name_list},
        {"table_dot_column_list", &ZSQL_Parser::table_dot_column_list},
    };
    return rules.at(name);
  }
};

TEST_P(Rules, BuildTree) {
  const RuleCase& c = GetParam();
  if (c.tree.empty()) {
    EXPECT_THROW(Parse(c.sql, Lookup(c.rule)), antlr::RecognitionException) << c.rule << ": " << c.sql;
    return;
  }
  EXPECT_EQ(Parse(c.sql, Lookup(c.rule)), c.tree) << c.rule << ": " << c.sql;
  EXPECT_EQ(Remaining(), c.remaining.empty() ? "EOF" : c.remaining) << c.rule << ": " << c.sql;
}

const RuleCase kNumbers[] = {
    {"literal", "-5", "NODE_CONST_NEG_UINT[5]"},
    {"literal", "-1.5", "NODE_CONST_NEG_DOUBLE[1.5]"},
    {"literal", "- 0x1F", kFails},
    {"literal", "0x1F", "NUM_HEX[0x1F]"},
    {"literal", "42", "NODE_CONST_UINT[42]"},
    {"literal", "1e5", "NODE_CONST_DOUBLE[1e5]"},
    {"signed_numeric_literal", "+5", "NODE_CONST_UINT[5]"},
    {"signed_numeric_literal", "+1.5", "NODE_CONST_DOUBLE[1.5]"},
    {"signed_numeric_literal", "+'x'", kFails},
    {"signed_integer_literal", "+5", "NODE_CONST_UINT[5]"},
    {"signed_integer_literal", "-7", "NODE_CONST_NEG_UINT[7]"},
    {"signed_integer_literal", "-1.5", kFails},
    {"literal", "select", kFails},
};
INSTANTIATE_TEST_SUITE_P(Numbers, Rules, ::testing::ValuesIn(kNumbers), test::SqlCaseName());

const RuleCase kStrings[] = {
    {"literal", "'ab' 'cd' 'ef'", "NODE_CONST_STR[abcdef]"},
    {"literal", "''", "NODE_CONST_STR[]"},
    {"literal", "'it''s' $$ ok $$", "NODE_CONST_STR[it's ok ]"},
    {"literal", "x'0F' 'ab'", "NODE_CONST_STR_HEX[0Fab]"},
    {"literal", "x'0F'", "NODE_CONST_STR_HEX[0F]"},
    {"character_string_literal", "'a' x", "NODE_CONST_STR[a]", "identifier"},
    {"character_string_literal", "x", kFails},
};
INSTANTIATE_TEST_SUITE_P(Strings, Rules, ::testing::ValuesIn(kStrings), test::SqlCaseName());

const RuleCase kTyped[] = {
    {"literal", "date '2024-05-01'", "NODE_CONST_DATE[2024-05-01]"},
    {"literal", "timestamp '2024-05-01 10:00:00'", "NODE_CONST_TIMESTAMP[2024-05-01 10:00:00]"},
    {"literal", "time '10:00'", "NODE_CONST_TIME[10:00]"},
    {"literal", "datetime '2024-05-01 10:00'", "NODE_CONST_DATETIME[2024-05-01 10:00]"},
    {"literal", "bit '1'", "NODE_CONST_BOOLEAN[1]"},
    {"literal", "boolean 'true'", "NODE_CONST_BOOLEAN[true]"},
    {"literal", "int '42'", "NODE_CONST_INT_LONG[42]"},
    {"literal", "integer 'x'", "NODE_CONST_INT_LONG[x]"},
    {"literal", "integer '42'", "NODE_CONST_INT_LONG[42]"},
    // The text is not examined here; the tree walker converts it.
    {"literal", "date 'abc'", "NODE_CONST_DATE[abc]"},
    {"literal", "ullong '1'", "NODE_CONST_INT_ULLONG[1]"},
    {"literal", "double '1.5'", "NODE_CONST_DOUBLE[1.5]"},
    {"literal", "money '2'", "NODE_CONST_MONEY[2]"},
    {"literal", "varbinary 'ab'", "NODE_CONST_BINARY_VAR[ab]"},
    {"literal", "text 'abc'", "NODE_CONST_BLOB_TEXT[abc]"},
    {"literal", "longtext 'abc'", "NODE_CONST_BLOB_TEXT[abc]"},
    // Exactly one literal: a second one is left to the caller.
    {"date_literal", "date 'a' 'b'", "NODE_CONST_DATE[a]", "STRING_LITERAL"},
    {"literal", "date", kFails},
    {"literal", "text 5", kFails},
    {"typed_literal", "date '1'", kFails},
};
INSTANTIATE_TEST_SUITE_P(Typed, Rules, ::testing::ValuesIn(kTyped), test::SqlCaseName());

const RuleCase kNames[] = {
    // "x" has no keyword row, so it scans as a plain name.
    {"variable_name", "x", "identifier[x]"},
    {"object_name", "x", "identifier[x]"},
    {"simple_name", "\"a b\"", "identifier[a b]"},
    {"simple_name", "`select`", "identifier[select]"},
    {"simple_name", "select", kFails},
    {"string_or_variable_name", "'s' 't'", "NODE_CONST_STR[st]"},
    {"string_or_variable_name", "v", "identifier[v]"},
    {"uint_or_variable_name", "12", "UINT[12]"},
    {"qualified_name", "s.t", "identifier[s] identifier[t]"},
    {"qualified_name", "t", "identifier[t]"},
    {"qualified_name", "a.b.c", "identifier[a] identifier[b]", "DOT"},
    {"table_dot_column", "t.c", "NODE_TABLE_DOT_COLUMN(identifier[t] identifier[c])"},
    {"table_dot_column", "t", kFails},
    {"column_name_list", "a, b, c", "NODE_COLUMN_NAME_LIST(identifier[a] identifier[b] identifier[c])"},
    {"column_name_list", "a, 1", "NODE_COLUMN_NAME_LIST(identifier[a])", "','"},
    {"table_name_list", "a", "NODE_TABLE_NAME_LIST(identifier[a])"},
    {"table_name_list", "a, 1", kFails},
    {"variable_name_list", "x, y", "NODE_VARIABLE_NAME_LIST(identifier[x] identifier[y])"},
    {"table_dot_column_list", "a.b, c.d",
     "NODE_TABLE_DOT_COLUMN_LIST(NODE_TABLE_DOT_COLUMN(identifier[a] identifier[b]) "
     "NODE_TABLE_DOT_COLUMN(identifier[c] identifier[d]))"},
};
INSTANTIATE_TEST_SUITE_P(Names, Rules, ::testing::ValuesIn(kNames), test::SqlCaseName());

}  // namespace
}  // namespace tqr::zsql
