// The EXPLAIN entries: the line of one entry by what it has, the children one
// level deeper, and clones that copy the whole tree; and the line writers
// that every node's print uses.
#include "zkernel/faces/nodes/node_explain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace node_explain_test {
namespace {

std::string Utf8(String const& text) {
  std::string out;
  for (int i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
  return out;
}

std::string Printed(I_Node& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return Utf8(text);
}

TEST(NodeExplain, TheLineShowsWhatTheEntryHas) {
  struct Case {
    char const* name;
    void (*fill)(Node_Explain&);
    char const* line;
  };
  std::vector<Case> const cases{
      {"nothing but the time", [](Node_Explain&) {}, "TIME = 42ms : \n"},
      {"a subject", [](Node_Explain& e) { e.mSubject = String("T1"); }, "FOR T1 TIME = 42ms : \n"},
      {"a kind", [](Node_Explain& e) { e.mKind = String("SCAN"); }, "[SCAN] TIME = 42ms : \n"},
      {"an action", [](Node_Explain& e) { e.mAction = String("filter"); }, " DO filter : TIME = 42ms : \n"},
      {"an index not used",
       [](Node_Explain& e) {
         e.mHasIndex = true;
         e.mUsesIndex = false;
       },
       " USES INDEX = FALSE : TIME = 42ms : \n"},
      {"an index used",
       [](Node_Explain& e) {
         e.mHasIndex = true;
         e.mUsesIndex = true;
       },
       " USES INDEX = TRUE : TIME = 42ms : \n"},
      {"a use of the index unflagged", [](Node_Explain& e) { e.mUsesIndex = true; }, "TIME = 42ms : \n"},
      {"rows to scan",
       [](Node_Explain& e) {
         e.mHasScan = true;
         e.mRowsToScan = 1000;
       },
       "ROWS TO SCAN = 1000 : TIME = 42ms : \n"},
      {"rows",
       [](Node_Explain& e) {
         e.mHasRows = true;
         e.mRows = 0;
       },
       "TIME = 42ms : ROWS = 0\n"},
      {"counts without their flags",
       [](Node_Explain& e) {
         e.mRows = 5;
         e.mRowsToScan = 6;
       },
       "TIME = 42ms : \n"},
      {"everything",
       [](Node_Explain& e) {
         e.mSubject = String("T1");
         e.mKind = String("JOIN");
         e.mAction = String("loop");
         e.mHasIndex = true;
         e.mUsesIndex = true;
         e.mHasScan = true;
         e.mRowsToScan = 7;
         e.mHasRows = true;
         e.mRows = 3;
       },
       "FOR T1 [JOIN]  DO loop :  USES INDEX = TRUE : ROWS TO SCAN = 7 : TIME = 42ms : ROWS = 3\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Node_Explain> entry(new Node_Explain());
    entry->mStartTime = 1000;
    entry->mEndTime = 1042;
    c.fill(*entry);
    EXPECT_EQ(Printed(*entry), c.line);
  }
}

TEST(NodeExplain, ANewEntryIsEmpty) {
  smart_ptr<Node_Explain> entry(new Node_Explain());
  EXPECT_EQ(Printed(*entry), "TIME = 0ms : \n");
  EXPECT_EQ(entry->get_ChildCount(), 0u);
  EXPECT_EQ(entry->get_Child(1), nullptr);
}

TEST(NodeExplain, ChildrenPrintOneLevelDeeperInOrder) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  root->mSubject = String("SELECT");
  // More children than are kept in place.
  for (int i = 1; i <= 7; ++i) {
    smart_ptr<Node_Explain> child = root->AddChild();
    child->mKind = String("step");
    child->mHasRows = true;
    child->mRows = static_cast<uint32_t>(i);
  }
  smart_ptr<Node_Explain> grandchild = root->get_Child(2)->AddChild();
  grandchild->mAction = String("sort");
  ASSERT_EQ(root->get_ChildCount(), 7u);

  std::string expected = "FOR SELECT TIME = 0ms : \n";
  for (int i = 1; i <= 7; ++i) {
    expected += "\t[step] TIME = 0ms : ROWS = " + std::to_string(i) + "\n";
    if (i == 2) expected += "\t\t DO sort : TIME = 0ms : \n";
  }
  EXPECT_EQ(Printed(*root), expected);
}

TEST(NodeExplain, ACloneCopiesTheWholeTree) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  root->mSubject = String("T");
  root->mKind = String("K");
  root->mAction = String("A");
  root->mStartTime = 5;
  root->mEndTime = 9;
  root->mHasIndex = true;
  root->mHasScan = true;
  root->mRowsToScan = 11;
  root->mHasRows = true;
  root->mRows = 12;
  smart_ptr<Node_Explain> child = root->AddChild();
  child->mAction = String("inner");
  child->AddChild()->mKind = String("leaf");
  std::string const before = Printed(*root);

  smart_ptr<I_Node> clone = root->Clone();
  auto* copy = dynamic_cast<Node_Explain*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(clone->get_RefsCount(), 1u);
  EXPECT_EQ(Printed(*copy), before);
  ASSERT_EQ(copy->get_ChildCount(), 1u);
  EXPECT_NE(copy->get_Child(1), child.get()) << "children are cloned, not shared";
  // The clone goes its own way.
  copy->get_Child(1)->mAction = String("changed");
  EXPECT_EQ(Printed(*root), before);
  EXPECT_EQ(GetNodeCloneRegistries().get_General().get_PairCount(), 0u);
}

TEST(NodePrint, TheLineWriters) {
  struct Case {
    char const* name;
    void (*write)(I_OStream&);
    char const* text;
  };
  std::vector<Case> const cases{
      {"a text", [](I_OStream& s) { PrintNodeText(s, String("abc")); }, "\tabc\n"},
      {"an empty text writes nothing", [](I_OStream& s) { PrintNodeText(s, String()); }, ""},
      {"an 8-bit text", [](I_OStream& s) { PrintNodeText(s, "xyz"); }, "\txyz\n"},
      {"an empty 8-bit text writes nothing", [](I_OStream& s) { PrintNodeText(s, ""); }, ""},
      {"a value", [](I_OStream& s) { PrintNodeValue(s, -12, "Count"); }, "\tCount = -12\n"},
      {"a zero value", [](I_OStream& s) { PrintNodeValue(s, 0, "Count"); }, "\tCount = 0\n"},
      {"a large value", [](I_OStream& s) { PrintNodeValueIfSet(s, 5000000000, "Id"); },
       "\tId = 5000000000\n"},
      {"a value not set writes nothing", [](I_OStream& s) { PrintNodeValueIfSet(s, 0, "Id"); }, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    stream->IndentRight();
    c.write(*stream);
    EXPECT_EQ(Utf8(text), c.text);
  }
}

}  // namespace
}  // namespace node_explain_test
}  // namespace tqr
