// The entries that steps open under an EXPLAIN parent: stamped when opened,
// kept in the order they were added, and finished by their owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/faces/nodes/node_explain.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/foundation/system/clocks.h"

namespace tqr {
namespace {

std::string Printed(Node_Explain& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return text.getBufferUtf8();
}

TEST(NodeExplainEntries, AnEntryHasItsKindAndNameAndItsStartTime) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  uint64_t const before = GetTimeStamp_Milliseconds();
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(root.get(), String(u"Table"), String(u"t1"));
  uint64_t const after = GetTimeStamp_Milliseconds();
  ASSERT_TRUE(entry);
  EXPECT_EQ(root->get_ChildCount(), 1u);
  EXPECT_EQ(root->get_Child(1), entry.get()) << "the entry is the parent's child";
  EXPECT_EQ(entry->mKind, String(u"Table"));
  EXPECT_EQ(entry->mSubject, String(u"t1"));
  EXPECT_GE(entry->mStartTime, before);
  EXPECT_LE(entry->mStartTime, after);
  EXPECT_EQ(entry->mEndTime, 0u) << "the end is the owner's to stamp";
  EXPECT_TRUE(entry->mAction.isEmpty());
}

TEST(NodeExplainEntries, ATimedEntryHasOnlyItsStartTime) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  uint64_t const before = GetTimeStamp_Milliseconds();
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(root.get());
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->mKind.isEmpty());
  EXPECT_TRUE(entry->mSubject.isEmpty());
  EXPECT_GE(entry->mStartTime, before);
  EXPECT_EQ(entry->mEndTime, 0u);
  EXPECT_EQ(root->get_Child(1), entry.get());
}

TEST(NodeExplainEntries, WithoutAParentThereIsNoEntry) {
  EXPECT_FALSE(Node_Explain::AddEntry(nullptr, String(u"Table"), String(u"t1")));
  EXPECT_FALSE(Node_Explain::AddTimedEntry(nullptr));
}

TEST(NodeExplainEntries, EntriesKeepTheOrderOfAdding) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  std::vector<char16_t const*> const names{u"a", u"b", u"c", u"d", u"e", u"f", u"g"};
  for (char16_t const* name : names) Node_Explain::AddEntry(root.get(), String(u"Field"), String(name));
  Node_Explain::AddTimedEntry(root.get());
  ASSERT_EQ(root->get_ChildCount(), names.size() + 1);
  for (uint32_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(root->get_Child(i + 1)->mSubject, String(names[i]));
  }
  EXPECT_TRUE(root->get_Child(static_cast<uint32_t>(names.size() + 1))->mSubject.isEmpty());
}

TEST(NodeExplainEntries, AFinishedEntryShowsItsActionAndItsTime) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(root.get(), String(u"KeyValue"), String(u"kv"));
  entry->Finish(String(u"Diagnose"));
  EXPECT_EQ(entry->mAction, String(u"Diagnose"));
  EXPECT_GE(entry->mEndTime, entry->mStartTime);
  // The time shown is the end minus the start, whatever the clock said.
  entry->mStartTime = 5000;
  entry->mEndTime = 5012;
  EXPECT_EQ(Printed(*entry), "FOR kv [KeyValue]  DO Diagnose : TIME = 12ms : \n");
  entry->put_Action(String(u"Reindex"));
  EXPECT_EQ(Printed(*entry), "FOR kv [KeyValue]  DO Reindex : TIME = 12ms : \n");
}

TEST(NodeExplainEntries, AnEntryNeverFinishedShowsNoTime) {
  smart_ptr<Node_Explain> root(new Node_Explain());
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(root.get(), String(u"Table"), String(u"t"));
  ASSERT_GT(entry->mStartTime, 0u);
  EXPECT_EQ(Printed(*entry), "FOR t [Table] TIME = 0ms : \n");
  EXPECT_EQ(Printed(*root), "TIME = 0ms : \n\tFOR t [Table] TIME = 0ms : \n");
}

}  // namespace
}  // namespace tqr
