// A parser keeps the syntax nodes and tokens of its last text for the next
// one: the trees it builds must be those a new parser builds, and a node or
// token that anything still holds must stay as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <antlr/ASTFactory.hpp>
#include <memory>
#include <string>
#include <vector>

#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/parser/syntax_node.h"
#include "zkernel/sql/parser/token_stream.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace node_reuse_test {
namespace {

// The syntax trees of a text, as the runtime writes them.
std::string Trees(SqlParser& parser, std::u16string_view text) {
  SqlEnvironmentList environments;
  parser.ParseCommand(nullptr, String(text.data(), static_cast<int>(text.size())), nullptr, nullptr,
                      environments, false);
  const antlr::RefAST tree = parser.get_GrammarParser().getAST();
  return tree ? tree->toStringList() : std::string();
}

// Texts of other shapes and lengths one after another, so that each reuses
// nodes of another shape, and tokens of other texts.
const std::u16string_view kTexts[] = {
    u"SELECT s, v FROM t WHERE k = 12345",
    u"SELECT a_rather_long_column_name AS alias_name FROM some_table ORDER BY 1",
    u"SELECT k, v FROM t WHERE k BETWEEN 10 AND 109 ORDER BY k",
    u"SELECT x FROM t",
    u"INSERT INTO t (k, s) VALUES (1, 'a text with blanks')",
    u"SELECT COUNT(*), SUM(v) FROM t WHERE (k > 1 AND v < 2.5) OR s LIKE 'x%' GROUP BY g",
    u"commit; rollback",
    u"SELECT s, v FROM t WHERE k = 7",
};

TEST(ParserNodeReuse, TreesOfAReusedParserAreThoseOfANewOne) {
  SqlParser reused;
  for (int round = 0; round < 2; ++round) {
    for (const std::u16string_view text : kTexts) {
      SCOPED_TRACE(std::string(text.begin(), text.end()));
      SqlParser fresh;
      EXPECT_EQ(Trees(reused, text), Trees(fresh, text));
    }
  }
}

TEST(ParserNodeReuse, AParserGoesAfterATextChainedLongerThanTheWalkerTakes) {
  // The grammar builds an operator chain as deep as it is long: the walker
  // refuses it, and the parser going with its tree must not follow it down.
  auto chain = [](const char* first, const char* next, int operators) {
    std::u16string text(first, first + std::char_traits<char>::length(first));
    for (int i = 0; i < operators; ++i) text.append(next, next + std::char_traits<char>::length(next));
    return String(text.data(), static_cast<int>(text.size()));
  };
  auto parser = std::make_unique<SqlParser>();
  SqlEnvironmentList environments;
  EXPECT_THROW(
      parser->ParseCommand(nullptr, chain("select 1", " + 1", 100000), nullptr, nullptr, environments, false),
      xSQLParserError);
  parser.reset();
}

TEST(ParserNodeReuse, AHeldTreeOrSubtreeOutlivesTheNextParse) {
  SqlParser parser;
  SqlParser fresh;
  const std::string expected = Trees(fresh, kTexts[5]);
  Trees(parser, kTexts[5]);
  const antlr::RefAST held = parser.get_GrammarParser().getAST();
  ASSERT_TRUE(held);
  // A node deep inside, with its children and the siblings after it.
  antlr::RefAST inner = held;
  for (int depth = 0; depth < 4 && inner->getFirstChild(); ++depth) inner = inner->getFirstChild();
  const std::string innerTree = inner->toStringList();

  Trees(parser, kTexts[2]);
  EXPECT_EQ(held->toStringList(), expected);
  EXPECT_EQ(inner->toStringList(), innerTree);
  // The texts after it parse as they would on a new parser.
  for (const std::u16string_view text : kTexts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    SqlParser other;
    EXPECT_EQ(Trees(parser, text), Trees(other, text));
  }
  EXPECT_EQ(held->toStringList(), expected);
  EXPECT_EQ(inner->toStringList(), innerTree);
}

// Nodes made through the factory while a stock is active, `count` of them
// in one chain of siblings under a root.
antlr::RefAST Chain(int count) {
  antlr::RefAST root = SyntaxNode::factory();
  root->setType(4);
  root->setText("root");
  antlr::RefAST last;
  for (int i = 0; i < count; ++i) {
    antlr::RefAST node = SyntaxNode::factory();
    node->setType(5 + i % 3);
    node->setText("n" + std::to_string(i));
    if (last)
      last->setNextSibling(node);
    else
      root->setFirstChild(node);
    last = node;
  }
  return root;
}

TEST(SyntaxNodeStock, DroppedNodesComeBackCleared) {
  SyntaxNodeStock stock;
  StActiveNodeStock active(stock);
  std::vector<const antlr::AST*> made;
  {
    const antlr::RefAST root = Chain(5);
    made.push_back(root.get());
    for (antlr::RefAST n = root->getFirstChild(); n; n = n->getNextSibling()) made.push_back(n.get());
  }
  stock.Collect();
  EXPECT_EQ(stock.get_FreeCount(), made.size());
  EXPECT_EQ(stock.get_LentCount(), 0u);
  for (size_t i = 0; i < made.size(); ++i) {
    const antlr::RefAST node = SyntaxNode::factory();
    SCOPED_TRACE(i);
    EXPECT_NE(std::find(made.begin(), made.end(), node.get()), made.end());
    EXPECT_EQ(node->getType(), 0);
    EXPECT_EQ(node->getText(), "");
    EXPECT_FALSE(node->getFirstChild());
    EXPECT_FALSE(node->getNextSibling());
  }
}

TEST(SyntaxNodeStock, AHeldNodeAndAllItReachesStayWithTheirHolder) {
  SyntaxNodeStock stock;
  StActiveNodeStock active(stock);
  antlr::RefAST held;
  std::string heldTree;
  {
    const antlr::RefAST root = Chain(6);
    // The third child: it, the siblings after it and its own child stay.
    held = root->getFirstChild()->getNextSibling()->getNextSibling();
    antlr::RefAST child = SyntaxNode::factory();
    child->setType(9);
    child->setText("child");
    held->setFirstChild(child);
    heldTree = held->toStringList();
  }
  stock.Collect();
  // The root and the two children before the held one are free.
  EXPECT_EQ(stock.get_FreeCount(), 3u);
  for (int i = 0; i < 3; ++i) {
    const antlr::RefAST node = SyntaxNode::factory();
    EXPECT_NE(node.get(), held.get());
  }
  Chain(8);
  stock.Collect();
  EXPECT_EQ(held->toStringList(), heldTree);
  // The three taken and the nine of the chain; the held ones left the
  // stock, and once let go of they are freed as before.
  EXPECT_EQ(stock.get_FreeCount(), 12u);
  held = antlr::nullAST;
  stock.Collect();
  EXPECT_EQ(stock.get_FreeCount(), 12u);
}

TEST(SyntaxNodeStock, NodesHeldPastTheStockStayWhole) {
  antlr::RefAST held;
  antlr::RefAST lent;
  std::string heldTree;
  {
    SyntaxNodeStock stock;
    StActiveNodeStock active(stock);
    {
      const antlr::RefAST root = Chain(4);
      held = root->getFirstChild()->getNextSibling();
      heldTree = held->toStringList();
    }
    stock.Collect();
    // One node lent and still held when the stock goes, and the free ones.
    lent = SyntaxNode::factory();
    lent->setText("lent");
    EXPECT_GT(stock.get_FreeCount(), 0u);
  }
  EXPECT_EQ(held->toStringList(), heldTree);
  EXPECT_EQ(lent->getText(), "lent");
  // The nodes let go of now are freed by their last handle, which the
  // sanitizer build checks.
  held = antlr::nullAST;
  lent = antlr::nullAST;
}

// Trees that link nodes of no stock, or are linked from them: the stock's
// nodes come back cleared where nothing outside holds them, and stay with
// their holder where a node of no stock does.
TEST(SyntaxNodeStock, NodesOfNoStockInATreeAreLetGoOfOrKeepTheirsWhole) {
  SyntaxNodeStock stock;
  antlr::RefAST outside;
  {
    antlr::RefAST root;
    {
      StActiveNodeStock active(stock);
      root = Chain(3);
    }
    // Made while no stock is active: it belongs to none.
    outside = SyntaxNode::factory();
    outside->setText("outside");
    root->getFirstChild()->setFirstChild(outside);
  }
  stock.Collect();
  // The four of the chain are free; the one outside is held by this test
  // alone again, and freed with its handle.
  EXPECT_EQ(stock.get_FreeCount(), 4u);
  EXPECT_EQ(stock.get_LentCount(), 0u);
  EXPECT_EQ(outside->getText(), "outside");

  std::string heldTree;
  {
    StActiveNodeStock active(stock);
    const antlr::RefAST root = Chain(2);
    // A node of no stock holds the chain's first child, and through it the
    // second.
    outside->setFirstChild(root->getFirstChild());
    heldTree = outside->toStringList();
  }
  stock.Collect();
  EXPECT_EQ(outside->toStringList(), heldTree);
  // The chain's three came from the four free ones: its root came back,
  // and the two held children left the stock with their holder.
  EXPECT_EQ(stock.get_FreeCount(), 2u);
  EXPECT_EQ(stock.get_LentCount(), 0u);
  StActiveNodeStock active(stock);
  const std::size_t freeCount = stock.get_FreeCount();
  for (std::size_t i = 0; i < freeCount; ++i) {
    SCOPED_TRACE(i);
    const antlr::RefAST node = SyntaxNode::factory();
    EXPECT_NE(node.get(), outside->getFirstChild().get());
    EXPECT_EQ(node->getText(), "");
    EXPECT_FALSE(node->getFirstChild());
  }
}

TEST(SyntaxNodeStock, KeepsAtMostItsLimit) {
  SyntaxNodeStock stock;
  StActiveNodeStock active(stock);
  Chain(static_cast<int>(SyntaxNodeStock::kKeepLimit) + 50);
  stock.Collect();
  EXPECT_EQ(stock.get_FreeCount(), SyntaxNodeStock::kKeepLimit);
}

TEST(SyntaxNodeStock, AnotherStockOrNoneServesOutsideTheGuard) {
  SyntaxNodeStock outer;
  SyntaxNodeStock inner;
  {
    StActiveNodeStock activeOuter(outer);
    SyntaxNode::factory();
    {
      StActiveNodeStock activeInner(inner);
      SyntaxNode::factory();
      SyntaxNode::factory();
    }
    SyntaxNode::factory();
  }
  const antlr::RefAST unstocked = SyntaxNode::factory();
  EXPECT_EQ(outer.get_LentCount(), 2u);
  EXPECT_EQ(inner.get_LentCount(), 2u);
  outer.Collect();
  inner.Collect();
  EXPECT_EQ(outer.get_FreeCount(), 2u);
  EXPECT_EQ(inner.get_FreeCount(), 2u);
}

TEST(ParserTokenReuse, AHeldTokenIsNotHandedOutAgain) {
  const std::string first = "select alpha, beta from gamma";
  ZLexerToAntlr stream(first.data(), first.data() + first.size());
  auto readAll = [&stream] {
    std::vector<antlr::RefToken> tokens;
    do tokens.push_back(stream.nextToken());
    while (tokens.back()->getType() != ZSQLTokenTypes::EOF_);
    return tokens;
  };
  auto textsOf = [](const std::vector<antlr::RefToken>& tokens) {
    std::vector<std::string> texts;
    for (const antlr::RefToken& t : tokens) texts.push_back(t->getText());
    return texts;
  };
  std::vector<antlr::RefToken> read = readAll();
  const std::vector<std::string> firstTexts = textsOf(read);
  const antlr::RefToken held = read[1];
  const int heldType = held->getType();
  read.clear();

  stream.put_ReadIndex(0);
  read = readAll();
  for (const antlr::RefToken& t : read) EXPECT_NE(t.get(), held.get());
  EXPECT_EQ(textsOf(read), firstTexts);
  EXPECT_EQ(held->getText(), "alpha");
  EXPECT_EQ(held->getType(), heldType);
  read.clear();

  // Tokens of another text, in places where the last one had others.
  const std::string second = "update x set y = 'a longer text' where z = 1";
  stream.put_SqlString(second.data(), second.data() + second.size());
  stream.GetAllTokens();
  stream.put_ReadIndex(0);
  const std::vector<std::string> expected = {"update", "x", "set", "y", "=", "a longer text",
                                             "where",  "z", "=",   "1", ""};
  EXPECT_EQ(textsOf(readAll()), expected);
}

}  // namespace
}  // namespace node_reuse_test
}  // namespace tqr::zsql
