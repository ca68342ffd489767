// The EXPLAIN entries of a field's diagnosis: one entry per field below the
// caller's entry ("Field", or its kind's own: "Field.VarChar" ...), with a
// "Field.Index" entry below it for an index that was checked and one for the
// check of the kind's own file, each closed with its end time and "Diagnose" however the
// check ends; and the report lines that go with them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace field_diagnose_explain_test {
namespace {

I_FieldEx* Ex(I_Field& field) {
  return static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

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
};

// Every entry below the root is closed as a diagnose step; the times are then
// zeroed so that the tree prints the same on every run.
void CheckClosedAndZeroTimes(Node_Explain& entry, bool isRoot) {
  if (!isRoot) {
    SCOPED_TRACE(std::string(entry.mKind.getBufferUtf8()) + " " + entry.mSubject.getBufferUtf8());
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

std::string Line(int depth, char const* kind, char const* name) {
  return std::string(static_cast<size_t>(depth), '\t') + "FOR " + name + " [" + kind +
         "]  DO Diagnose : TIME = 0ms : \n";
}

constexpr char kRoot[] = "TIME = 0ms : \n";

// The report's lines that start with "Field", in order.
std::vector<std::string> FieldLines(String const& report) {
  std::vector<std::string> lines;
  std::string const text = report.getBufferUtf8();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.rfind("Field", 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST(FieldDiagnoseExplainTest, EachFieldHasAnEntryBelowTheTableWithItsIndexBelowIt) {
  Fixture t;
  std::string const expected = kRoot + Line(1, "Table", "T") + Line(2, "Field", "k") +
                               Line(3, "Field.Index", "k") + Line(2, "Field", "p") + Line(2, "Field", "n") +
                               Line(3, "Field.Index", "n") + Line(2, "Table.Field.Index", "k") +
                               Line(2, "Table.Field.Index", "n");
  for (bool withStream : {false, true}) {
    SCOPED_TRACE(withStream ? "with a stream" : "without a stream");
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(report));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_TRUE(
        t.table->DiagnoseStreamWithExplain(withStream ? stream.get() : nullptr, kVerbose_Low, root.get()));
    EXPECT_EQ(Tree(*root), expected) << "the plain field p has no index entry";
    if (withStream) {
      std::vector<std::string> const headers{"Field: k , type Long", "Field: p , type Long",
                                             "Field: n , type Long"};
      EXPECT_EQ(FieldLines(report), headers) << report.getBufferUtf8();
    } else {
      EXPECT_TRUE(report.isEmpty());
    }
  }
}

TEST(FieldDiagnoseExplainTest, AFieldDiagnosedAloneAddsItsEntryBelowTheGivenOne) {
  Fixture t;
  struct Case {
    char const* label;
    I_Field* field;
    std::string tree;
  };
  std::vector<Case> const cases{
      {"indexed", t.k.get(), kRoot + Line(1, "Field", "k") + Line(2, "Field.Index", "k")},
      {"plain", t.p.get(), kRoot + Line(1, "Field", "p")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(report));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_TRUE(Ex(*c.field)->DiagnoseToStream(stream.get(), 2, root.get()));
    EXPECT_EQ(Tree(*root), c.tree);
    // Without an entry to go below, the run is the same and adds nothing.
    EXPECT_TRUE(Ex(*c.field)->DiagnoseToStream(nullptr, 2, nullptr));
  }
}

TEST(FieldDiagnoseExplainTest, AFieldWithoutAValidKeyClosesItsEntryWithoutCheckingTheIndex) {
  Fixture t;
  auto* field = dynamic_cast<Field_Imp*>(t.k.get());
  ASSERT_NE(field, nullptr);
  field->put_IsEncrypted(true);
  ASSERT_FALSE(field->get_IsKeyValid());
  String report;
  smart_ptr<String_Stream> stream(new String_Stream(report));
  smart_ptr<Node_Explain> root(new Node_Explain());
  EXPECT_TRUE(field->DiagnoseToStream(stream.get(), 4, root.get())) << "not an error";
  EXPECT_EQ(Tree(*root), kRoot + Line(1, "Field", "k"));
  EXPECT_EQ(std::string(report.getBufferUtf8()),
            "Field: k , type Long\n"
            "Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"k\".\n");
}

// Every field class that checks more than the common part names its entry
// after its kind, with the index check and the check of its own file below it.
TEST(FieldDiagnoseExplainTest, EveryFieldKindHasItsOwnEntryWithItsIndexAndFileBelowIt) {
  struct Case {
    char const* label;
    uint32_t type;
    uint16_t flags;
    uint32_t maxLength;
    std::string tree;
  };
  std::vector<Case> const cases{
      {"VarChar", kTypeVarChar, kFieldFlagIndexed, 40,
       kRoot + Line(1, "Field.VarChar", "x") + Line(2, "Field.Index", "x") +
           Line(2, "Field.VarChar.File", "x")},
      {"VarChar unindexed", kTypeVarChar, 0, 40,
       kRoot + Line(1, "Field.VarChar", "x") + Line(2, "Field.VarChar.File", "x")},
      {"FixedBinary", kTypeFixedBinary, 0, 4,
       kRoot + Line(1, "Field.FixedBinary", "x") + Line(2, "Field.FixedBinary.File", "x")},
      {"VarBinary", kTypeVarBinary, 0, 16, kRoot + Line(1, "Field.VarBinary", "x") + Line(2, "Field", "x")},
      {"BLOB", kTypeBLOB, 0, 0, kRoot + Line(1, "Field.BLOB", "x") + Line(2, "Field.BLOB.SegmentFile", "x")},
      {"Text", kTypeText, 0, 0, kRoot + Line(1, "Field.BLOB", "x") + Line(2, "Field.BLOB.SegmentFile", "x")},
      {"String", kTypeString, kFieldFlagIndexed, 20,
       kRoot + Line(1, "Field", "x") + Line(2, "Field.Index", "x")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    smart_ptr<Table> table(new Table(nullptr, String(u"V"), 9, kTableStorage_Separate));
    table->get_TableStorage()->Create();
    smart_ptr<I_PropertyContainer> options;
    if (c.maxLength != 0) {
      options = smart_ptr<I_PropertyContainer>(new PropertyContainer());
      options->Add(smart_ptr<I_Property>(new Prop_MaxLen(c.maxLength)));
    }
    smart_ptr<I_Field> field = table->CreateField(String(u"x"), c.type, c.flags, options);
    table->AddRecord();
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(report));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_TRUE(Ex(*field)->DiagnoseToStream(stream.get(), 2, root.get())) << report.getBufferUtf8();
    EXPECT_EQ(Tree(*root), c.tree);
    EXPECT_EQ(std::string(report.getBufferUtf8()).rfind("Field: x , type ", 0), 0u) << report.getBufferUtf8();
  }
}

// Table U with the fixed binary b (4 bytes a value) before the indexed Long k;
// records 1..2. Bytes appended to b's column make its check fail.
struct DamagedFixture {
  smart_ptr<Table> table{new Table(nullptr, String(u"U"), 8, kTableStorage_Separate)};
  smart_ptr<I_Field> b;
  smart_ptr<I_Field> k;

  DamagedFixture() {
    table->get_TableStorage()->Create();
    smart_ptr<I_PropertyContainer> options(new PropertyContainer());
    options->Add(smart_ptr<I_Property>(new Prop_MaxLen(4)));
    b = table->CreateField(String(u"b"), kTypeFixedBinary, 0, options);
    k = table->CreateField(String(u"k"), kTypeLong, kFieldFlagIndexed, nullptr);
    for (int32_t i = 1; i <= 2; ++i) {
      k->get_Value()->put_Long(i);
      table->AddRecord();
    }
    auto* storage = dynamic_cast<FldStorage*>(Ex(*b)->get_Storage().get());
    if (!storage || !storage->get_DataFile()) throw std::runtime_error("b has no column file");
    I_LogicalFile* file = storage->get_DataFile();
    char const extra[3] = {};
    file->Write(extra, file->get_Length(), 3);
  }
};

TEST(FieldDiagnoseExplainTest, AFailedFieldCheckStillClosesItsEntry) {
  DamagedFixture t;
  {
    SCOPED_TRACE("without a stream");
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_FALSE(t.table->DiagnoseStreamWithExplain(nullptr, kVerbose_Low, root.get()));
    // Without a stream the first failed field ends the walk.
    EXPECT_EQ(Tree(*root), kRoot + Line(1, "Table", "U") + Line(2, "Field.FixedBinary", "b") +
                               Line(3, "Field.FixedBinary.File", "b"));
  }
  {
    SCOPED_TRACE("with a stream");
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(report));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_FALSE(t.table->DiagnoseStreamWithExplain(stream.get(), kVerbose_Low, root.get()));
    EXPECT_EQ(Tree(*root), kRoot + Line(1, "Table", "U") + Line(2, "Field.FixedBinary", "b") +
                               Line(3, "Field.FixedBinary.File", "b") + Line(2, "Field", "k") +
                               Line(3, "Field.Index", "k") + Line(2, "Table.Field.Index", "k"));
    std::vector<std::string> const headers{"Field: b , type Fixed Binary", "Field: k , type Long"};
    EXPECT_EQ(FieldLines(report), headers) << report.getBufferUtf8();
    EXPECT_NE(std::string(report.getBufferUtf8()).find("The file length is"), std::string::npos)
        << report.getBufferUtf8();
  }
}

}  // namespace
}  // namespace field_diagnose_explain_test
}  // namespace tqr
