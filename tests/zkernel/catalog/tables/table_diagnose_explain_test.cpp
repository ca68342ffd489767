// The EXPLAIN entries of a table's diagnose: one for the table, with one
// below it for each field index, compound index and full-text index checked,
// each closed with its end time and "Diagnose" however its check ends.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_diagnose_explain_test {
namespace {

// Table T with the indexed Long k, the plain Long p and the indexed nullable
// Long n; records 1..3.
struct Fixture {
  smart_ptr<Table> table{new Table(nullptr, String(u"T"), 7, kTableStorage_Separate)};
  smart_ptr<I_Field> k;
  smart_ptr<I_Field> p;
  smart_ptr<I_Field> n;

  Fixture() {
    table->get_TableStorage()->Create();
    k = table->CreateField(String(u"k"), kTypeLong, kFieldFlagIndexed, nullptr);
    p = table->CreateField(String(u"p"), kTypeLong, 0, nullptr);
    n = table->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed | kFieldFlagNullable, nullptr);
    for (int32_t i = 1; i <= 3; ++i) {
      k->get_Value()->put_Long(i * 10);
      p->get_Value()->put_Long(i);
      n->get_Value()->put_Long(-i);
      table->AddRecord();
    }
  }
  ~Fixture() { table->DropCompoundIndexes(); }

  void RemoveKeyOfK(int32_t value, uint32_t recID) {
    smart_ptr<I_Value> key = k->get_Value()->Clone(false);
    key->put_Long(value);
    static_cast<I_FieldEx*>(k->QueryInterface(kIID_FieldEx))
        ->get_Storage()
        ->get_Index(true)
        ->RemoveKey(*key, recID);
  }
};

// Every entry below `root` is closed as a diagnose step; the times are then
// zeroed so that the tree prints the same on every run.
void CheckClosedAndZeroTimes(Node_Explain& entry, bool isRoot) {
  if (!isRoot) {
    SCOPED_TRACE(entry.mKind.getBufferUtf8());
    EXPECT_NE(entry.mStartTime, 0u);
    EXPECT_GE(entry.mEndTime, entry.mStartTime) << "the entry is closed";
    EXPECT_EQ(entry.mAction, String(u"Diagnose"));
  }
  entry.mStartTime = 0;
  entry.mEndTime = 0;
  for (uint32_t i = 1; i <= entry.get_ChildCount(); ++i) CheckClosedAndZeroTimes(*entry.get_Child(i), false);
}

std::string Tree(Node_Explain& root) {
  CheckClosedAndZeroTimes(root, true);
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  root.Print(*stream);
  return text.getBufferUtf8();
}

constexpr char kRoot[] = "TIME = 0ms : \n";
constexpr char kTable[] = "\tFOR T [Table]  DO Diagnose : TIME = 0ms : \n";

std::string IndexLine(char const* kind, char const* name) {
  return std::string("\t\tFOR ") + name + " [" + kind + "]  DO Diagnose : TIME = 0ms : \n";
}

// A field's own index check, one level below the field's entry.
std::string FieldIndexLine(char const* name) {
  return std::string("\t\t\tFOR ") + name + " [Field.Index]  DO Diagnose : TIME = 0ms : \n";
}

TEST(TableDiagnoseExplainTest, EachIndexCheckedHasAnEntryBelowTheTable) {
  Fixture t;
  std::vector<I_Field*> fields{t.k.get(), t.n.get()};
  smart_ptr<I_Index> compound = t.table->CreateCompoundIndex(String(u"kn"), fields, false);
  for (bool withStream : {false, true}) {
    SCOPED_TRACE(withStream ? "with a stream" : "without a stream");
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(report));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_TRUE(
        t.table->DiagnoseStreamWithExplain(withStream ? stream.get() : nullptr, kVerbose_Low, root.get()));
    EXPECT_EQ(Tree(*root), kRoot + std::string(kTable) + IndexLine("Field", "k") + FieldIndexLine("k") +
                               IndexLine("Field", "p") + IndexLine("Field", "n") + FieldIndexLine("n") +
                               IndexLine("Table.Field.Index", "k") + IndexLine("Table.Field.Index", "n") +
                               IndexLine("Table.CompoundIndex", "kn"))
        << "the plain field p has no index to check";
  }
}

TEST(TableDiagnoseExplainTest, AFailedIndexCheckStillClosesItsEntry) {
  Fixture t;
  t.RemoveKeyOfK(20, 2);
  smart_ptr<Node_Explain> root(new Node_Explain());
  EXPECT_FALSE(t.table->DiagnoseStreamWithExplain(nullptr, kVerbose_Low, root.get()));
  // Without a stream the first failed field index ends the walk.
  EXPECT_EQ(Tree(*root), kRoot + std::string(kTable) + IndexLine("Field", "k") + FieldIndexLine("k") +
                             IndexLine("Field", "p") + IndexLine("Field", "n") + FieldIndexLine("n") +
                             IndexLine("Table.Field.Index", "k"));
}

TEST(TableDiagnoseExplainTest, EntriesGoBelowTheGivenEntry) {
  Fixture t;
  smart_ptr<Node_Explain> root(new Node_Explain());
  smart_ptr<Node_Explain> database = Node_Explain::AddEntry(root.get(), String(u"Database"), String(u"db"));
  EXPECT_TRUE(t.table->DiagnoseStreamWithExplain(nullptr, kVerbose_None, database.get()));
  ASSERT_EQ(root->get_ChildCount(), 1u);
  ASSERT_EQ(database->get_ChildCount(), 1u);
  EXPECT_EQ(database->get_Child(1)->mKind, String(u"Table"));
  EXPECT_EQ(database->get_Child(1)->get_ChildCount(), 5u) << "three fields and two field indexes";
}

TEST(TableDiagnoseExplainTest, EachFullTextIndexHasAnEntryBelowTheTable) {
  Fixture t;
  // Two indexes over fields that hold no text: both are reported.
  FtsCatalog(t.table->get_TableStorage())
      .SaveEntries({FtsCatalog::Definition{1, {t.k->get_ID()}, false, "icu", "root", "title"},
                    FtsCatalog::Definition{2, {t.n->get_ID()}, false, "icu", "root", "body"}});
  for (bool withStream : {false, true}) {
    SCOPED_TRACE(withStream ? "with a stream" : "without a stream");
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(report));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_FALSE(
        t.table->DiagnoseStreamWithExplain(withStream ? stream.get() : nullptr, kVerbose_Low, root.get()));
    ASSERT_EQ(root->get_ChildCount(), 1u);
    EXPECT_EQ(Tree(*root), kRoot + std::string(kTable) + IndexLine("Field", "k") + FieldIndexLine("k") +
                               IndexLine("Field", "p") + IndexLine("Field", "n") + FieldIndexLine("n") +
                               IndexLine("Table.Field.Index", "k") + IndexLine("Table.Field.Index", "n") +
                               IndexLine("Table.FtsIndex", "body") + IndexLine("Table.FtsIndex", "title"));
  }
  EXPECT_FALSE(t.table->DiagnoseStreamWithExplain(nullptr, kVerbose_Low, nullptr)) << "no tree, no entry";
}

TEST(TableDiagnoseExplainTest, AResultTableAddsNoEntry) {
  smart_ptr<Table_Join> join(new Table_Join(nullptr, String(u"J"), -3));
  smart_ptr<Node_Explain> root(new Node_Explain());
  EXPECT_TRUE(join->DiagnoseStreamWithExplain(nullptr, kVerbose_VeryHigh, root.get()));
  EXPECT_EQ(root->get_ChildCount(), 0u);
}

}  // namespace
}  // namespace table_diagnose_explain_test
}  // namespace tqr
