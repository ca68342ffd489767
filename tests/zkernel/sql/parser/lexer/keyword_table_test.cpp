#include "zkernel/sql/parser/keyword_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "zkernel/sql/parser/lexer_keywords.h"
#include "zkernel/sql/parser/parser_test_support.h"

namespace tqr::zsql {
namespace {

TEST(KeywordTable, IsSortedByBytesWithoutDuplicatesAndPacksTypeAndLength) {
  auto rows = GetKeywordTable();
  ASSERT_FALSE(rows.empty());
  std::size_t longest = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].length(), std::strlen(rows[i].text)) << rows[i].text;
    std::string name = test::Name(rows[i].type());
    EXPECT_EQ(name.size(), rows[i].length() + 2u) << rows[i].text;  // the quoted keyword
    if (i > 0) {
      EXPECT_LT(std::strcmp(rows[i - 1].text, rows[i].text), 0) << rows[i].text;
    }
    longest = std::max<std::size_t>(longest, rows[i].length());
  }
  // The trie stops reading a word at this length.
  EXPECT_EQ(LexerKeyWords_Singleton().get_Longest(), longest);
}

TEST(KeywordTable, EveryKeywordScansAsItsTokenInAnyCase) {
  for (const KeywordRow& row : GetKeywordTable()) {
    std::string upper = row.text, lower = row.text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<std::string> expected = {test::Name(row.type()), "EOF"};
    for (const std::string& word : {std::string(row.text), upper, lower})
      EXPECT_EQ(test::TokenList(word), expected) << word;
  }
}

TEST(KeywordTrie, FindsEveryKeywordInAnyCase) {
  const LexerKeyWords& trie = LexerKeyWords_Singleton();
  for (const KeywordRow& row : GetKeywordTable()) {
    std::string upper = row.text;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    EXPECT_EQ(trie.Find(row.text, row.length()), &row) << row.text;
    EXPECT_EQ(trie.Find(upper.data(), upper.size()), &row) << upper;
  }
}

TEST(KeywordTrie, RejectsNearMisses) {
  const LexerKeyWords& trie = LexerKeyWords_Singleton();
  for (const char* word : {"selects", "select2", "bi", "bit_", "selec", "hour", "continue", "restart", "x",
                           "__send_udp_messages", "s\xc3\xa9lect", "_", ""})
    EXPECT_EQ(trie.Find(word, std::strlen(word)), nullptr) << word;
  for (const char* word : {"bit", "bit_length", "bit_and_agg", "__send_udp_message", "SeLeCt"})
    EXPECT_NE(trie.Find(word, std::strlen(word)), nullptr) << word;
  // A NUL inside the word never matches.
  EXPECT_EQ(trie.Find("sel\0ct", 6), nullptr);
}

// The scanner's lookup reads whole 8-byte groups when the text goes on past
// the word and byte by byte at its end; both must agree with the trie.
TEST(KeywordTrie, WordLookupAgreesWithTheTrieInsideAndAtTheEndOfText) {
  const LexerKeyWords& trie = LexerKeyWords_Singleton();
  for (bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "at the end of the text" : "inside the text");
    const auto find = [&](const std::string& word) {
      // Text follows the word as the scanner would see it: a word byte, so
      // anything read past the word's length must be ignored.
      const std::string text = word + (atEnd ? "" : "x_Select_and_more_bytes_after_it");
      return trie.FindWord(text.data(), word.size(), text.data() + text.size());
    };
    for (const KeywordRow& row : GetKeywordTable()) {
      std::string mixed = row.text;
      for (std::size_t i = 0; i < mixed.size(); i += 2)
        if (mixed[i] >= 'a' && mixed[i] <= 'z') mixed[i] = static_cast<char>(mixed[i] - 32);
      EXPECT_EQ(find(row.text), &row) << row.text;
      EXPECT_EQ(find(mixed), &row) << mixed;
    }
    for (const char* word : {"selects", "select2", "bi", "bit_", "selec", "hour", "continue", "restart", "x",
                             "__send_udp_messages", "__send_udp_messagf", "__send_udp_mEssagf", "_", "",
                             "abcdefghijklmnopqrstuvwxyz"})
      EXPECT_EQ(find(word), nullptr) << word;
  }
}

TEST(KeywordTrie, MixedCaseDirectionKeywordsKeepTheirTokens) {
  const KeywordRow* row = LexerKeyWords_Singleton().Find("PARENTDIRECTION", 15);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(test::Name(row->type()), "\"ParentDirection\"");
  row = LexerKeyWords_Singleton().Find("childdirection", 14);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(test::Name(row->type()), "\"ChildDirection\"");
}

}  // namespace
}  // namespace tqr::zsql
