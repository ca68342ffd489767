#include "tools/guidance/ai_help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/program_run.h"

namespace ZCLI {
namespace {

using tqr::test::RunProgram;

std::vector<std::string> Matches(std::string const& text, std::string const& pattern) {
  std::vector<std::string> found;
  std::regex const expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator();
       ++it)
    found.push_back((*it)[1]);
  return found;
}

// What zcli prints for --ai-help, run as a user runs it.
struct Case {
  char const* name;
  std::vector<std::string> arguments;
  int status;
  // Exact standard output, or (when empty and the status is 0) checked by `check`.
  std::string out;
  std::string err;
  void (*check)(std::string const& out);
};

void NativeListing(std::string const& out) {
  EXPECT_EQ(Matches(out, R"re("id":"([^"]*)")re"),
            (std::vector<std::string>{"binary-link", "objectptr", "relations", "triggers", "types", "fts",
                                      "functions", "identifiers"}));
  EXPECT_TRUE(
      out.starts_with(R"({"format":"zcli-ai-help","version":1,"engine":"didorudedi","documentation_url":")"));
  EXPECT_TRUE(out.ends_with("}]}\n"));
  EXPECT_EQ(out.find("\"card\":"), std::string::npos);
}

void FtsCard(std::string const& out) {
  EXPECT_NE(out.find(R"(,"card":{"id":"fts","title":"Full-text search",)"), std::string::npos);
  EXPECT_NE(
      out.find(R"("avoid_when":["Do not use full-text search unless the query needs MATCH or FTS_SEARCH; )"
               R"(use ordinary predicates otherwise."],)"),
      std::string::npos);
  EXPECT_NE(
      out.find(R"("examples":["CREATE FTS INDEX article_fts ON articles(title, body) WITH ANALYZER 'icu' )"
               R"(LANGUAGE 'uk';","SELECT title FROM articles WHERE (title, body) MATCH '+grammar +fts'",)"
               R"x("SELECT RecId, score FROM CALL fts_search('article_fts', '+grammar +fts', 10)"]}})x"),
      std::string::npos);
  EXPECT_EQ(out.find("\"cards\":"), std::string::npos);
}

void FunctionsCard(std::string const& out) {
  EXPECT_NE(
      out.find(R"("summary":"Zarquine provides wide set of functions.","use_when":[],"avoid_when":[],)"),
      std::string::npos);
}

void RelationsCard(std::string const& out) {
  // The second warning ends with its comma, inside the string.
  EXPECT_NE(out.find(R"("SHOW LINKS contains definition metadata, not live association counts,"],)"),
            std::string::npos);
}

class AIHelpProgram : public ::testing::TestWithParam<Case> {};

TEST_P(AIHelpProgram, PrintsTheDocumentOrNamesTheUnknownTopic) {
  Case const& c = GetParam();
  tqr::test::ProgramRun run = RunProgram(ZCLI_PROGRAM, c.arguments);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  if (c.check) {
    c.check(run.out);
    // One line feed, at the end; no escape anywhere in the native cards.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    EXPECT_EQ(run.out.find('\\'), std::string::npos);
  } else {
    EXPECT_EQ(run.out, c.out);
  }
}

Case const kCases[] = {
    {"native listing", {"--ai-help"}, 0, "", "", NativeListing},
    {"native listing by name", {"--ai-help", "--engine=didorudedi"}, 0, "", "", NativeListing},
    {"fts card", {"--ai-help=fts"}, 0, "", "", FtsCard},
    {"topic folds to lower case", {"--ai-help=FTS"}, 0, "", "", FtsCard},
    {"card without use and avoid", {"--ai-help=functions"}, 0, "", "", FunctionsCard},
    {"card warning ending in comma", {"--ai-help=relations"}, 0, "", "", RelationsCard},
    {"duckdb listing",
     {"--ai-help", "--engine=duckdb"},
     0,
     "{\"format\":\"zcli-ai-help\",\"version\":1,\"engine\":\"duckdb\",\"documentation_url\":"
     "\"https://duckdb.org/docs/sql/introduction\",\"cards\":[]}\n",
     "",
     nullptr},
    {"sqlite listing",
     {"--ai-help", "--engine=sqlite"},
     0,
     "{\"format\":\"zcli-ai-help\",\"version\":1,\"engine\":\"sqlite\",\"documentation_url\":"
     "\"https://www.sqlite.org/lang.html\",\"cards\":[]}\n",
     "",
     nullptr},
    {"prefix of an id", {"--ai-help=relation"}, 1, "", "zcli: unknown AI help topic 'relation'\n", nullptr},
    {"no such topic", {"--ai-help=joins"}, 1, "", "zcli: unknown AI help topic 'joins'\n", nullptr},
    {"card of another engine",
     {"--ai-help=triggers", "--engine=duckdb"},
     1,
     "",
     "zcli: unknown AI help topic 'triggers'\n",
     nullptr},
    {"sqlite has no cards",
     {"--ai-help=fts", "--engine=sqlite"},
     1,
     "",
     "zcli: unknown AI help topic 'fts'\n",
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, AIHelpProgram, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<Case> const& row) {
                           return tqr::test::CaseName(row.index, row.param.name);
                         });

TEST(AIHelpCards, FindingIsExactAndFullFormsKeepEmptySlotsOut) {
  ASSERT_TRUE(findAIHelpCard("objectptr"));
  EXPECT_EQ(findAIHelpCard("objectptr")->id, "objectptr");
  for (char const* topic : {"ObjectPtr", "objectptr ", "object", "", "relations,"}) {
    SCOPED_TRACE(topic);
    EXPECT_EQ(findAIHelpCard(topic), nullptr);
  }
  std::ostringstream out;
  writeAIHelpCard(out, *findAIHelpCard("identifiers"));
  EXPECT_EQ(
      out.str(),
      R"({"id":"identifiers","title":"Identifiers and metadata","summary":"Quote identifiers and inspect )"
      R"(metadata with Zarquine SHOW commands.","use_when":["Use before generating SQL for reserved, )"
      R"(mixed-case, or escaped names."],"avoid_when":[],"warnings":["Do not parse SHOW output with an )"
      R"(unquoted comma split.","Preserve escaped double quotes in identifiers."],"examples":["SHOW )"
      R"(TABLES","SHOW ZIDENTS"]})");
}

TEST(AIHelpCards, StringsEscapeFiveCharactersOnly) {
  struct Row {
    std::string text;
    std::string json;
  };
  Row const rows[] = {{"a\tb", R"("a\tb")"},
                      {"a\nb", R"("a\nb")"},
                      {"a\rb", R"("a\rb")"},
                      {"a\"b", R"("a\"b")"},
                      {"a\\b", R"("a\\b")"},
                      {"a/b'c", R"("a/b'c")"},
                      {std::string("\x01", 1), std::string("\"\x01\"")},
                      {"", R"("")"}};
  for (Row const& row : rows) {
    SCOPED_TRACE(row.json);
    std::ostringstream out;
    writeAIHelpString(out, row.text);
    EXPECT_EQ(out.str(), row.json);
  }
}

TEST(AIHelpCards, EveryCardTextIsPrintableAsciiWithoutEscapes) {
  for (ZCLI_AIHelpCard const& card : aiHelpCards()) {
    SCOPED_TRACE(std::string(card.id));
    std::vector<std::string_view> texts = {card.id, card.title, card.summary};
    for (auto const* list : {&card.use_when, &card.avoid_when, &card.warnings, &card.examples}) {
      bool ended = false;
      for (std::string_view entry : *list) {
        // Filled slots come first.
        EXPECT_FALSE(ended && !entry.empty());
        ended = ended || entry.empty();
        texts.push_back(entry);
      }
    }
    for (std::string_view text : texts)
      for (char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F && c != '"' && c != '\\') << text;
  }
}

}  // namespace
}  // namespace ZCLI
