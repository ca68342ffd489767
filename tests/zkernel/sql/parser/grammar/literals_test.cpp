#include "zkernel/sql/parser/grammar/grammar_fixture.h"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

#include <map>

namespace tqr::zsql {
namespace {

struct RuleCase
{
    const char* rule;
    std::string sql;
    std::string tree;      // empty: the rule fails
    std::string remaining; // what the rule leaves unread
};

class Rules : public test::GrammarFixture, public ::testing::WithParamInterface<RuleCase>
{
protected:
    static Rule Lookup(const std::string& name)
    {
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

TEST_P(Rules, BuildTree)
{
    const RuleCase& c = GetParam();
    if (c.tree.empty())
    {
        EXPECT_THROW(Parse(c.sql, Lookup(c.rule)), antlr::RecognitionException) << c.rule << ": " << c.sql;
        return;
    }
    EXPECT_EQ(Parse(c.sql, Lookup(c.rule)), c.tree) << c.rule << ": " << c.sql;
    EXPECT_EQ(Remaining(), c.remaining.empty() ? "EOF" : c.remaining) << c.rule << ": " << c.sql;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Rules,
    ::testing::Values(RuleCase{"literal", "-5", "NODE_CONST_NEG_UINT[5]", ""},
                      RuleCase{"literal", "-1.5", "NODE_CONST_NEG_DOUBLE[1.5]", ""},
                      RuleCase{"literal", "- 0x1F", "", ""},
                      RuleCase{"literal", "0x1F", "NUM_HEX[0x1F]", ""},
                      RuleCase{"literal", "42", "NODE_CONST_UINT[42]", ""},
                      RuleCase{"literal", "1e5", "NODE_CONST_DOUBLE[1e5]", ""},
                      RuleCase{"signed_numeric_literal", "+5", "'+'[+] NODE_CONST_UINT[5]", ""},
                      RuleCase{"signed_integer_literal", "+5", "NODE_CONST_UINT[5]", ""},
                      RuleCase{"signed_integer_literal", "-7", "NODE_CONST_NEG_UINT[7]", ""},
                      RuleCase{"signed_integer_literal", "-1.5", "", ""},
                      RuleCase{"literal", "select", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    Strings, Rules,
    ::testing::Values(RuleCase{"literal", "'ab' 'cd' 'ef'", "NODE_CONST_STR[abcdef]", ""},
                      RuleCase{"literal", "''", "NODE_CONST_STR[]", ""},
                      RuleCase{"literal", "'it''s' $$ ok $$", "NODE_CONST_STR[it's ok ]", ""},
                      RuleCase{"literal", "x'0F' 'ab'", "NODE_CONST_STR_HEX[0Fab]", ""},
                      RuleCase{"literal", "x'0F'", "NODE_CONST_STR_HEX[0F]", ""},
                      RuleCase{"character_string_literal", "'a' x", "NODE_CONST_STR[a]", "identifier"},
                      RuleCase{"character_string_literal", "x", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    Typed, Rules,
    ::testing::Values(RuleCase{"literal", "date '2024-05-01'", "NODE_CONST_DATE[2024-05-01]", ""},
                      RuleCase{"literal", "timestamp '2024-05-01 10:00:00'", "NODE_CONST_TIMESTAMP[2024-05-01 10:00:00]", ""},
                      RuleCase{"literal", "time '10:00'", "NODE_CONST_TIME[10:00]", ""},
                      RuleCase{"literal", "datetime '2024-05-01 10:00'", "NODE_CONST_DATETIME[2024-05-01 10:00]", ""},
                      RuleCase{"literal", "bit '1'", "NODE_CONST_BOOLEAN[1]", ""},
                      RuleCase{"literal", "boolean 'true'", "NODE_CONST_BOOLEAN[true]", ""},
                      RuleCase{"literal", "int '42'", "NODE_CONST_INT_LONG[42]", ""},
                      RuleCase{"literal", "integer 'x'", "NODE_CONST_INT_LONG[x]", ""},
                      RuleCase{"literal", "ullong '1'", "NODE_CONST_INT_ULLONG[1]", ""},
                      RuleCase{"literal", "double '1.5'", "NODE_CONST_DOUBLE[1.5]", ""},
                      RuleCase{"literal", "money '2'", "NODE_CONST_MONEY[2]", ""},
                      RuleCase{"literal", "varbinary 'ab'", "NODE_CONST_BINARY_VAR[ab]", ""},
                      RuleCase{"literal", "text 'abc'", "NODE_CONST_BLOB_TEXT[abc]", ""},
                      RuleCase{"literal", "longtext 'abc'", "NODE_CONST_BLOB_TEXT[abc]", ""},
                      // Exactly one literal: a second one is left to the caller.
                      RuleCase{"date_literal", "date 'a' 'b'", "NODE_CONST_DATE[a]", "STRING_LITERAL"},
                      RuleCase{"literal", "date", "", ""},
                      RuleCase{"literal", "text 5", "", ""},
                      RuleCase{"typed_literal", "date '1'", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    Names, Rules,
    // "x" has no keyword row, so it scans as a plain name.
    ::testing::Values(RuleCase{"variable_name", "x", "identifier[x]", ""},
                      RuleCase{"object_name", "x", "identifier[x]", ""},
                      RuleCase{"simple_name", "\"a b\"", "identifier[a b]", ""},
                      RuleCase{"simple_name", "`select`", "identifier[select]", ""},
                      RuleCase{"simple_name", "select", "", ""},
                      RuleCase{"string_or_variable_name", "'s' 't'", "NODE_CONST_STR[st]", ""},
                      RuleCase{"string_or_variable_name", "v", "identifier[v]", ""},
                      RuleCase{"uint_or_variable_name", "12", "UINT[12]", ""},
                      RuleCase{"qualified_name", "s.t", "identifier[s] identifier[t]", ""},
                      RuleCase{"qualified_name", "t", "identifier[t]", ""},
                      RuleCase{"qualified_name", "a.b.c", "identifier[a] identifier[b]", "DOT"},
                      RuleCase{"table_dot_column", "t.c", "NODE_TABLE_DOT_COLUMN(identifier[t] identifier[c])", ""},
                      RuleCase{"table_dot_column", "t", "", ""},
                      RuleCase{"column_name_list", "a, b, c",
                               "NODE_COLUMN_NAME_LIST(identifier[a] identifier[b] identifier[c])", ""},
                      RuleCase{"column_name_list", "a, 1", "NODE_COLUMN_NAME_LIST(identifier[a])", "','"},
                      RuleCase{"table_name_list", "a", "NODE_TABLE_NAME_LIST(identifier[a])", ""},
                      RuleCase{"table_name_list", "a, 1", "", ""},
                      RuleCase{"variable_name_list", "x, y", "NODE_VARIABLE_NAME_LIST(identifier[x] identifier[y])", ""},
                      RuleCase{"table_dot_column_list", "a.b, c.d",
                               "NODE_TABLE_DOT_COLUMN_LIST(NODE_TABLE_DOT_COLUMN(identifier[a] identifier[b]) "
                               "NODE_TABLE_DOT_COLUMN(identifier[c] identifier[d]))",
                               ""}));

} // namespace
} // namespace tqr::zsql
