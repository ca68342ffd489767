// String functions over the fields of a real table: each record's value,
// NULL records, long texts and the collation of the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../expressions/fields/field_tables.h"
#include "string_nodes.h"
#include "support/error_of.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/strings/string_measures.h"
#include "zkernel/sql/functions/strings/string_slicing.h"
#include "zkernel/sql/functions/strings/string_transforms.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace string_functions_over_tables_test {
namespace {

using test::Evaluated;
using test::Number;
using test::Text;

class StringFunctionsOverTables : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    mTable = NewTable(u"people");
    mName = AddField(*mTable, u"name", kTypeString, MaxLength(20));
    mNote = AddField(*mTable, u"note", kTypeText);
    mCount = AddField(*mTable, u"count", kTypeLong);
    mLongNote = std::string(300, 'n') + "END";
    AddRow(nullptr, nullptr, 0, true);
    AddRow("abc", "  trimmed  ", 12, false);
    AddRow(
        "Stra\xC3\x9F"
        "e",
        mLongNote.c_str(), -3, false);
  }

  void AddRow(char const* name, char const* note, int32_t count, bool countIsNull) {
    mTable->SetBlank(kValueAccess_ForAdd);
    I_Value* value = mName->get_ValueForUpdate(kValueAccess_ForAdd);
    if (name)
      value->put_String(String(name, -1, "UTF-8"));
    else
      value->put_IsNull(true);
    value = mNote->get_ValueForUpdate(kValueAccess_ForAdd);
    if (note)
      value->put_String(String(note, -1, "UTF-8"));
    else
      value->put_IsNull(true);
    value = mCount->get_ValueForUpdate(kValueAccess_ForAdd);
    if (countIsNull)
      value->put_IsNull(true);
    else
      value->put_Long(count);
    mRecords.push_back(mTable->AddRecord());
  }

  smart_ptr<I_ENode> Field(I_FieldEx* field) {
    return smart_ptr<I_ENode>(MakeFieldNode(nullptr, field, kTriggerReferencing_None).get());
  }

  // The node over the arguments, preprocessed for a statement over the table.
  template <class Node>
  smart_ptr<I_ENode> Over(std::initializer_list<smart_ptr<I_ENode>> arguments) {
    smart_ptr<I_ENode> node(new Node());
    for (smart_ptr<I_ENode> const& argument : arguments) node->AddArgument(argument);
    if (smart_ptr<I_ENode> replacement = node->Preprocess(&StatementOver({mTable}))) node = replacement;
    return node;
  }

  // The texts of the node for every record, in record order.
  std::vector<std::string> Texts(I_ENode& node) {
    std::vector<std::string> texts;
    for (uint32_t record : mRecords) texts.push_back(Evaluated(node, record));
    return texts;
  }
  std::vector<std::string> Numbers(I_ENode& node) {
    std::vector<std::string> numbers;
    for (uint32_t record : mRecords) numbers.push_back(test::IntegerShown(node, record));
    return numbers;
  }

  smart_ptr<I_Table> mTable;
  I_FieldEx* mName = nullptr;
  I_FieldEx* mNote = nullptr;
  I_FieldEx* mCount = nullptr;
  std::string mLongNote;
  std::vector<uint32_t> mRecords;
};

using Rows = std::vector<std::string>;

TEST_F(StringFunctionsOverTables, EveryRecordGivesItsOwnTextAndANullRecordNull) {
  EXPECT_EQ(Texts(*Over<ENode_Func_SubStr>({Field(mName), Number(2)})), (Rows{"NULL", "'bc'",
                                                                              "'tra\xC3\x9F"
                                                                              "e'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_Upper>({Field(mName)})), (Rows{"NULL", "'ABC'", "'STRASSE'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_Lower>({Field(mName)})), (Rows{"NULL", "'abc'",
                                                                  "'stra\xC3\x9F"
                                                                  "e'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_Trim>({Field(mNote)})),
            (Rows{"NULL", "'trimmed'", "'" + mLongNote + "'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_Concat>({Field(mName), Text("-"), Field(mCount)})),
            (Rows{"NULL", "'abc-12'",
                  "'Stra\xC3\x9F"
                  "e--3'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_Left>({Field(mNote), Field(mCount)})),
            (Rows{"NULL", "'  trimmed  '", "''"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_Right>({Field(mNote), Number(3)})), (Rows{"NULL", "'d  '", "'END'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_LPad>({Field(mName), Number(5), Text("*")})),
            (Rows{"NULL", "'**abc'", "'Stra\xC3\x9F'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_Replace>({Field(mNote), Text("n"), Text("")})),
            (Rows{"NULL", "'  trimmed  '", "'END'"}));
  EXPECT_EQ(Texts(*Over<ENode_Func_SubStr>({Field(mNote), Number(299), Number(3)})),
            (Rows{"NULL", "''", "'nnE'"}));
}

TEST_F(StringFunctionsOverTables, MeasuresReadEachRecord) {
  EXPECT_EQ(Numbers(*Over<ENode_Func_Length>({Field(mNote)})), (Rows{"NULL", "11", "303"}));
  EXPECT_EQ(Numbers(*Over<ENode_Func_Length>({Field(mCount)})), (Rows{"NULL", "2", "2"}));
  EXPECT_EQ(Numbers(*Over<ENode_Func_OctetLength>({Field(mName)})), (Rows{"NULL", "3", "7"}));
  EXPECT_EQ(Numbers(*Over<ENode_Func_Locate>({Text("END"), Field(mNote)})), (Rows{"NULL", "0", "301"}));
  EXPECT_EQ(Numbers(*Over<ENode_Func_Locate>({Text("m"), Field(mNote), Number(7)})),
            (Rows{"NULL", "7", "0"}));
  EXPECT_EQ(Numbers(*Over<ENode_Func_Locate>({Text("i"), Field(mNote), Field(mCount)})),
            (Rows{"NULL", "0", "0"}))
      << "a start past the text, a negative start";
}

TEST_F(StringFunctionsOverTables, SizesOfFieldsAndOfValues) {
  EXPECT_EQ(Numbers(*Over<ENode_Func_Size>({Field(mCount)})), (Rows{"4", "4", "4"})) << "NULL too";
  EXPECT_EQ(Numbers(*Over<ENode_Func_Size>({Number(5)})), (Rows{"NULL", "NULL", "NULL"})) << "not a field";
  EXPECT_EQ(Numbers(*Over<ENode_Func_BinaryLength>({Field(mCount)})), (Rows{"NULL", "8", "8"}));
  smart_ptr<I_ENode> name = Field(mName);
  smart_ptr<I_ENode> nameLength = Over<ENode_Func_BinaryLength>({name});
  std::vector<std::string> expected{"NULL"};
  for (size_t i = 1; i < mRecords.size(); ++i) {
    name->LoadValue(mRecords[i]);
    expected.push_back(std::to_string(name->get_Value()->get_ByteLength()));
  }
  EXPECT_EQ(Numbers(*nameLength), expected);
  EXPECT_NE(expected[1], "0");

  EXPECT_EQ(test::IntegerShown(*test::Call<ENode_Func_BinaryLength>({Number(-1)})), "8");
  smart_ptr<I_ENode> date(new ENode_Date("2024-02-29"));
  EXPECT_EQ(test::IntegerShown(*test::Call<ENode_Func_BinaryLength>({date})), "4");
  EXPECT_EQ(test::IntegerShown(*test::Call<ENode_Func_BinaryLength>({test::NullLiteral()})), "NULL");
  smart_ptr<I_ENode> text = Text("abcd");
  smart_ptr<I_Value> value = MakeValueFromNode(*text, 0);
  ASSERT_TRUE(value);
  EXPECT_EQ(test::IntegerShown(*test::Call<ENode_Func_BinaryLength>({text})),
            std::to_string(value->get_ByteLength()));
}

TEST_F(StringFunctionsOverTables, SizesOfArraysAndBlobs) {
  // Array fields hold their database: a table of its own keeps this test apart.
  smart_ptr<I_Table> table = test::StandaloneTable(u"arrays");
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  I_FieldEx* array = AddField(*table, u"arr", kTypeArray, properties);
  I_FieldEx* blob = AddField(*table, u"b", kTypeBLOB);
  table->SetBlank(kValueAccess_ForAdd);
  array->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
  uint32_t const first = table->AddRecord();
  table->SetBlank(kValueAccess_ForAdd);
  auto* items = static_cast<I_ValueArray*>(
      array->get_ValueForUpdate(kValueAccess_ForAdd)->QueryInterface(kIID_ValueArray));
  smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, internal::kValueNullable));
  item->put_Long(7);
  items->put_ValueAt(1, item);
  std::string const data(100, 'x');
  dynamic_cast<I_FldBlob&>(*blob).WriteData(data.data(), static_cast<uint32_t>(data.size()));
  uint32_t const second = table->AddRecord();

  smart_ptr<I_ENode> arraySize = test::Call<ENode_Func_Size>({Field(array)});
  EXPECT_EQ(test::IntegerShown(*arraySize, first), "0") << "a NULL array";
  EXPECT_EQ(test::IntegerShown(*arraySize, second), std::to_string(item->get_ByteLength())) << "its one item";

  smart_ptr<I_ENode> blobSize = test::Call<ENode_Func_Size>({Field(blob)});
  ASSERT_EQ(blob->get_RecID(), second) << "the added record is the current one";
  EXPECT_EQ(test::IntegerShown(*blobSize, second), "100");
  EXPECT_EQ(test::IntegerShown(*blobSize, 0), "100");
  // Another record's data are read through its reference, and the current
  // record stays as it was.
  EXPECT_EQ(test::IntegerShown(*blobSize, first), "0") << "its NULL BLOB";
  EXPECT_EQ(blob->get_RecID(), second);
  EXPECT_EQ(dynamic_cast<I_FldBlob&>(*blob).get_DataSize(), 100u);
  smart_ptr<I_ENode> blobLength = test::Call<ENode_Func_BinaryLength>({Field(blob)});
  EXPECT_EQ(test::IntegerShown(*blobLength, second), "100");
  EXPECT_EQ(test::IntegerShown(*blobLength, first), "NULL");
}

TEST_F(StringFunctionsOverTables, LocateSearchesByTheCollationOfTheStatement) {
  auto* settings = static_cast<I_Localizable*>(mDatabase->QueryInterface(kIID_Localizable));
  ASSERT_NE(settings, nullptr);
  // Strength 1 (secondary): letter case does not count.
  settings->put_CollationAttribute(5, 1);
  smart_ptr<I_ENode> collated = Over<ENode_Func_Locate>({Text("B"), Text("abc")});
  EXPECT_EQ(test::IntegerShown(*collated), "2");
  EXPECT_EQ(test::IntegerShown(*test::Call<ENode_Func_Locate>({Text("B"), Text("abc")})), "0")
      << "without a locale";

  smart_ptr<I_ENode> from = Over<ENode_Func_Locate>({Text("B"), Text("abcb"), Number(3)});
  EXPECT_EQ(test::IntegerShown(*from), "4") << "counted from the start of the text";
  // A field's own settings (here: letter case counts) win over the
  // database's, which a field without them follows through its table.
  auto* noteSettings = static_cast<I_Localizable*>(mNote->QueryInterface(kIID_Localizable));
  ASSERT_NE(noteSettings, nullptr);
  EXPECT_EQ(Numbers(*Over<ENode_Func_Locate>({Text("end"), Field(mNote)})), (Rows{"NULL", "0", "301"}));
  noteSettings->put_CollationAttribute(5, 2);
  smart_ptr<I_ENode> notes = Over<ENode_Func_Locate>({Text("end"), Field(mNote)});
  EXPECT_EQ(Numbers(*notes), (Rows{"NULL", "0", "0"}));
  // Texts shorter and longer than the room inside the node, one after another.
  notes = Over<ENode_Func_Locate>({Text("END"), Field(mNote)});
  EXPECT_EQ(Numbers(*notes), (Rows{"NULL", "0", "301"}));
  EXPECT_EQ(Numbers(*notes), (Rows{"NULL", "0", "301"}));
  smart_ptr<I_ENode> longText = Over<ENode_Func_Locate>({Text("end"), Text(mLongNote.c_str())});
  EXPECT_EQ(test::IntegerShown(*longText), "301");
  smart_ptr<I_ENode> empty = Over<ENode_Func_Locate>({Text(""), Text("abc"), Number(2)});
  EXPECT_EQ(test::IntegerShown(*empty), "2");

  smart_ptr<I_ENode> copy = collated->CloneENode();
  EXPECT_EQ(test::IntegerShown(*copy), "0") << "a copy searches by units until it is preprocessed";
  copy->Preprocess(&StatementOver({mTable}));
  EXPECT_EQ(test::IntegerShown(*copy), "2");
}

}  // namespace
}  // namespace string_functions_over_tables_test
}  // namespace tqr
