// Field reference nodes over the fields of real tables: the class each type
// gets, the typed reads of stored records and of the current record, NULL
// through the is-NULL flag, joined rows, trigger NEW and OLD records,
// assignment and its checks, printing and the re-entered load.
#include "zkernel/sql/expressions/fields/field_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../value_test_node.h"
#include "field_tables.h"
#include "support/error_of.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace field_node_test {
namespace {

using test::ErrorOf;
using test::FieldTablesTest;
using test::TestTrigger;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

std::string Printed(I_Node& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return Utf8(text);
}

struct ReadCase {
  char const* name;
  uint32_t type;
  uint32_t maxLength;  // 0: no length property
  std::function<void(I_Value&)> put;
  I_ENode::ResultType result;
  int32_t asLong;
  int64_t asLLong;
  double asDouble;
};

class FieldNodeReads : public FieldTablesTest {};

TEST_F(FieldNodeReads, EveryTypeReadsItsStoredRecordAndNull) {
  uint64_t const twoTo63 = uint64_t{1} << 63;
  ReadCase const cases[] = {
      {"Boolean", kTypeBoolean, 0, [](I_Value& v) { v.put_Boolean(true); }, I_ENode::kResult_INT, 1, 1, 1.0},
      {"Byte", kTypeByte, 0, [](I_Value& v) { v.put_Byte(200); }, I_ENode::kResult_INT, 200, 200, 200.0},
      {"Short", kTypeShort, 0, [](I_Value& v) { v.put_Short(-5); }, I_ENode::kResult_INT, -5, -5, -5.0},
      {"UShort", kTypeUShort, 0, [](I_Value& v) { v.put_UShort(65000); }, I_ENode::kResult_INT, 65000, 65000,
       65000.0},
      {"Long", kTypeLong, 0, [](I_Value& v) { v.put_Long(-7); }, I_ENode::kResult_INT, -7, -7, -7.0},
      {"ULongKeepsThe32Bits", kTypeULong, 0, [](I_Value& v) { v.put_ULong(4000000000u); },
       I_ENode::kResult_INT, static_cast<int32_t>(4000000000u), 4000000000, 4000000000.0},
      {"LLongLow32Bits", kTypeLLong, 0, [](I_Value& v) { v.put_LLong((int64_t{1} << 40) + 3); },
       I_ENode::kResult_INT, 3, (int64_t{1} << 40) + 3, 1099511627779.0},
      {"ULLongFromTwoTo63IsNegative", kTypeULLong, 0, [&](I_Value& v) { v.put_ULLong(twoTo63); },
       I_ENode::kResult_INT, 0, std::numeric_limits<int64_t>::min(), 9223372036854775808.0},
      {"FloatTruncatesTowardZero", kTypeFloat, 0, [](I_Value& v) { v.put_Float(-2.7f); },
       I_ENode::kResult_DOUBLE, -2, -2, static_cast<double>(-2.7f)},
      {"Double", kTypeDouble, 0, [](I_Value& v) { v.put_Double(3.9); }, I_ENode::kResult_DOUBLE, 3, 3, 3.9},
      {"StringByItsTextRules", kTypeString, 10, [](I_Value& v) { v.put_String(String(u"42")); },
       I_ENode::kResult_STRING, 42, 42, 42.0},
      {"VarChar", kTypeVarChar, 20, [](I_Value& v) { v.put_String(String(u"-8")); }, I_ENode::kResult_STRING,
       -8, -8, -8.0},
      {"Text", kTypeText, 0, [](I_Value& v) { v.put_String(String(u"17")); }, I_ENode::kResult_STRING, 17, 17,
       17.0},
  };
  smart_ptr<I_Table> table = NewTable(u"t");
  for (ReadCase const& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string name(c.name, c.name + std::char_traits<char>::length(c.name));
    I_FieldEx* field = AddField(*table, name.c_str(), c.type, c.maxLength ? MaxLength(c.maxLength) : nullptr);
    ASSERT_TRUE(field);
    smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->get_ResultType(), c.result);
    EXPECT_EQ(node->get_NodeType(), kENode_FieldRef);
    table->SetBlank(kValueAccess_ForAdd);
    c.put(*field->get_ValueForUpdate(kValueAccess_ForAdd));
    uint32_t const set = table->AddRecord();
    table->SetBlank(kValueAccess_ForAdd);
    field->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    uint32_t const null = table->AddRecord();

    EXPECT_EQ(node->get_Long(set), c.asLong);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(node->get_LLong(set), c.asLLong);
    EXPECT_EQ(node->get_Double(set), c.asDouble);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(node->get_CurrentRecord(), set);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "null record" : "null again");
      EXPECT_EQ(node->get_Long(null), 0);
      EXPECT_TRUE(node->get_IsNull());
      EXPECT_EQ(node->get_Double(null), 0.0);
      EXPECT_TRUE(node->get_IsNull());
      EXPECT_EQ(node->get_String(null, -1), String());
      EXPECT_TRUE(node->get_IsNull());
    }
    // The value object is loaded in place: reading the set record again sees it.
    String const text = node->get_String(set, -1);
    EXPECT_FALSE(node->get_IsNull()) << Utf8(text);
    smart_ptr<I_Value> stored = field->get_Value()->Clone(false);
    field->ReadValueInto(set, *stored);
    EXPECT_FALSE(stored->get_IsNull());
    // A real reads as the text of its literal, any other value as its own
    // text (a real's pads it to its precision).
    if (c.type == kTypeFloat || c.type == kTypeDouble)
      EXPECT_EQ(Utf8(text), c.type == kTypeFloat ? "-2.7" : "3.9");
    else
      EXPECT_EQ(text, stored->get_String());
  }
}

TEST_F(FieldNodeReads, DatesTimesAndDateTimesYieldTheirPackedForm) {
  struct Case {
    char16_t const* name;
    uint32_t type;
    char16_t const* text;
  };
  Case const cases[] = {{u"d", kTypeDate, u"2024-02-29"},
                        {u"tm", kTypeTime, u"13:45:10"},
                        {u"dt", kTypeDateTime, u"2024-02-29 13:45:10"}};
  // Date fields hold their database: a table of its own keeps this test apart.
  smart_ptr<I_Table> table = test::StandaloneTable(u"t");
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.name)));
    I_FieldEx* field = AddField(*table, c.name, c.type);
    field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(c.text));
    uint32_t const record = table->AddRecord();
    smart_ptr<I_Value> stored = field->get_Value()->Clone(false);
    field->ReadValueInto(record, *stored);
    smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
    int64_t const packed = c.type == kTypeDateTime ? stored->get_LLong()
                           : c.type == kTypeDate   ? int64_t{stored->get_Long()}
                                                   : int64_t{stored->get_ULong()};
    EXPECT_NE(packed, 0);
    EXPECT_EQ(node->get_LLong(record), packed);
    EXPECT_EQ(node->get_Double(record), static_cast<double>(packed));
    EXPECT_EQ(node->get_String(record, -1), stored->get_String());
  }
}

TEST_F(FieldNodeReads, ABlobHoldingDataStillReadsAsNoNumber) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* field = AddField(*table, u"b", kTypeBLOB);
  table->SetBlank(kValueAccess_ForAdd);
  std::string const data(100, 'x');
  dynamic_cast<ZBlob&>(*field).WriteData(data.data(), static_cast<uint32_t>(data.size()));
  uint32_t const record = table->AddRecord();
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  // Its data compare and convert as a binary field's bytes do.
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(node->get_String(record, -1), String(data.c_str()));
  EXPECT_EQ(node->get_Long(record), 0);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_Double(record), 0.0);
  EXPECT_TRUE(node->get_IsNull());
  smart_ptr<I_Value> value = node->get_Value();
  ASSERT_TRUE(value);
  EXPECT_FALSE(value->get_IsNull()) << "the value object is there to read";
  EXPECT_FALSE(node->get_IsNull());
}

TEST_F(FieldNodeReads, ABlobReadsTheDataOfTheRecordItIsAskedFor) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* field = AddField(*table, u"b", kTypeBLOB);
  struct Case {
    char const* name;
    std::string data;
  };
  // Larger than a segment of the chain, a short run, and none (NULL).
  Case const cases[] = {{"long", std::string(3000, 'q') + "end"}, {"short", "ab"}, {"null", ""}};
  std::vector<uint32_t> records;
  for (Case const& c : cases) {
    table->SetBlank(kValueAccess_ForAdd);
    if (!c.data.empty())
      dynamic_cast<ZBlob&>(*field).WriteData(c.data.data(), static_cast<uint32_t>(c.data.size()));
    records.push_back(table->AddRecord());
  }
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  // Read out of order: each read names its record, none is made current.
  for (size_t i : {size_t{1}, size_t{0}, size_t{2}, size_t{1}}) {
    Case const& c = cases[i];
    SCOPED_TRACE(c.name);
    uint32_t const record = records[i];
    EXPECT_EQ(node->CalcStringLength(record), static_cast<int32_t>(c.data.size()));
    uint8_t const* bytes = node->get_Bytes(record);
    ASSERT_NE(bytes, nullptr) << "a BLOB column always holds bytes";
    EXPECT_EQ(node->get_IsNull(), c.data.empty());
    if (!c.data.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<char const*>(bytes), c.data.size()), c.data);
    }
    EXPECT_EQ(node->get_String(record, 4), c.data.empty() ? String() : String(c.data.substr(0, 4).c_str()));
    EXPECT_EQ(node->get_IsNull(), c.data.empty());
  }
}

TEST_F(FieldNodeReads, ANodeWithoutAFieldReadsNullAndNullFieldsMakeNoNode) {
  EXPECT_FALSE(MakeFieldNode(nullptr, nullptr, kTriggerReferencing_None));
  smart_ptr<ENode_Field> node(new ENode_Field(nullptr, nullptr, kTriggerReferencing_None));
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_NULL);
  EXPECT_EQ(node->get_String(1, -1), String());
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_FALSE(node->get_Value());
  EXPECT_EQ(node->get_StorageValueType(nullptr, nullptr), 0u);
  EXPECT_EQ(Printed(*node), "ENode_Field(  )\n");
}

TEST_F(FieldNodeReads, BlobAndOtherTextOnlyFieldsCannotBeReadAsOld) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* blob = AddField(*table, u"b", kTypeBLOB);
  I_FieldEx* number = AddField(*table, u"n", kTypeLong);
  EXPECT_EQ(ErrorOf([&] { MakeFieldNode(nullptr, blob, kTriggerReferencing_Old); }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_TRUE(MakeFieldNode(nullptr, blob, kTriggerReferencing_New));
  EXPECT_TRUE(MakeFieldNode(nullptr, number, kTriggerReferencing_Old));
}

class FieldNodeRecords : public FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    table = NewTable(u"t");
    field = AddField(*table, u"v", kTypeLong);
    for (int32_t value : {10, 20, 30}) {
      field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
      table->AddRecord();
    }
  }

  smart_ptr<I_Table> table;
  I_FieldEx* field = nullptr;
};

TEST_F(FieldNodeRecords, WithoutARecordTheCurrentRecordBufferIsRead) {
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  ASSERT_TRUE(Ex(*table).put_RecID(2));
  EXPECT_EQ(node->get_Long(0), 20);
  // The buffer being edited is what an unnamed record reads.
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(25);
  EXPECT_EQ(node->get_Long(0), 25);
  EXPECT_EQ(node->get_Long(3), 30) << "a named record is read from storage";
  smart_ptr<I_Value> value = node->get_Value();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Long(), 25);
}

TEST_F(FieldNodeRecords, ALoadedValueStaysForUnnamedRecordsUntilTheFlagClears) {
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  ASSERT_TRUE(Ex(*table).put_RecID(1));
  node->LoadValue(3);
  EXPECT_EQ(node->get_Long(0), 30);
  node->put_ValueLoaded(false);
  EXPECT_EQ(node->get_Long(0), 10);
}

TEST_F(FieldNodeRecords, TheStoredValueIsReadWhenTheSourceSaysSo) {
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  int source = 0;
  node->put_ValueSource(&source);
  EXPECT_EQ(node->get_Long(2), 20);
  EXPECT_EQ(node->get_Long(3), 30);
  node->put_ValueSource(nullptr);
  EXPECT_EQ(node->get_Long(1), 10);
}

TEST_F(FieldNodeRecords, AJoinedRowEntryZeroReadsNullUntilTheNextRow) {
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  EXPECT_EQ(node->get_JoinIndex().mKind, JoinIndex::kNoTable) << "not part of a join";
  node->put_JoinPosition(2);
  EXPECT_EQ(node->get_JoinIndex().mKind, JoinIndex::kOneTable);
  EXPECT_EQ(node->get_JoinIndex().mPosition, 2u);
  ASSERT_TRUE(Ex(*table).put_RecID(1));

  uint32_t const withRecord[] = {7, 3};
  node->BindJoinRow(withRecord);
  EXPECT_EQ(node->get_Long(0), 30);
  EXPECT_FALSE(node->get_IsNull());

  uint32_t const outer[] = {7, 0};
  node->BindJoinRow(outer);
  EXPECT_EQ(node->get_Long(0), 0);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_String(0, -1), String());
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_Long(2), 20) << "a named record is read instead";
  node->BindJoinRow(withRecord);
  EXPECT_EQ(node->get_Long(0), 30);

  // Outside the join, or with a trigger alias, the row is ignored.
  smart_ptr<ENode_Field> plain = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  plain->BindJoinRow(outer);
  EXPECT_EQ(plain->get_Long(0), 10);
  EXPECT_FALSE(plain->get_IsNull());
}

TEST_F(FieldNodeRecords, NewReadsTheRecordBeingWrittenAndOldTheKeptValues) {
  ASSERT_TRUE(Ex(*table).put_RecID(2));
  field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(99);
  smart_ptr<ENode_Field> newNode = MakeFieldNode(nullptr, field, kTriggerReferencing_New);
  smart_ptr<ENode_Field> oldNode = MakeFieldNode(nullptr, field, kTriggerReferencing_Old);
  for (uint32_t record : {0u, 1u, 3u}) {
    SCOPED_TRACE(record);
    EXPECT_EQ(newNode->get_Long(record), 99);
    EXPECT_EQ(oldNode->get_Long(record), 20);
  }
  uint32_t const row[] = {1};
  newNode->put_JoinPosition(1);
  newNode->BindJoinRow(row);
  EXPECT_EQ(newNode->get_Long(0), 99) << "trigger aliases ignore joined rows";
}

class ConstantNode final : public ENode {
 public:
  explicit ConstantNode(smart_ptr<I_Value> value) : ENode(kENode_IntConst), mValue(std::move(value)) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ConstantNode(mValue)); }
  smart_ptr<I_Value> get_Value() override { return mValue; }

 private:
  smart_ptr<I_Value> mValue;
};

TEST_F(FieldNodeRecords, AssignmentWritesTheRecordBufferOrTheLoadedValue) {
  ASSERT_TRUE(Ex(*table).put_RecID(1));
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_New);
  smart_ptr<I_Value> five = field->get_Value()->Clone(false);
  five->put_Long(5);
  node->Assign(smart_ptr<I_ENode>(new ConstantNode(five)));
  EXPECT_EQ(field->get_Value()->get_Long(), 5);
  EXPECT_TRUE(field->get_IsDirty());
  node->Assign(smart_ptr<I_ENode>(new ConstantNode(nullptr)));
  EXPECT_TRUE(field->get_Value()->get_IsNull()) << "a source without a value writes NULL";

  smart_ptr<ENode_Field> loaded = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  loaded->LoadValue(3);
  loaded->Assign(smart_ptr<I_ENode>(new ConstantNode(five)));
  EXPECT_EQ(loaded->get_Long(0), 5);
  EXPECT_TRUE(field->get_Value()->get_IsNull()) << "the record buffer is left alone";
}

TEST_F(FieldNodeRecords, AssignmentIsAllowedToNewColumnsOfBeforeRowTriggersOnly) {
  struct Case {
    char const* name;
    bool trigger;
    TriggeredTime time;
    uint16_t events;
    ETriggerReferencing mode;
    uint32_t error;
  };
  Case const cases[] = {
      {"OutsideTrigger", false, kTriggeredTime_Before, kTriggerEvent_Update, kTriggerReferencing_New,
       ERR_FEATURE_NOT_SUPPORTED},
      {"BeforeUpdateNew", true, kTriggeredTime_Before, kTriggerEvent_Update, kTriggerReferencing_New, 0},
      {"BeforeInsertNew", true, kTriggeredTime_Before, kTriggerEvent_Insert, kTriggerReferencing_New, 0},
      {"BeforeDeleteNew", true, kTriggeredTime_Before, kTriggerEvent_Delete, kTriggerReferencing_New,
       ERR_TRIGGER_ALIAS_ERROR},
      {"BeforeUpdateOld", true, kTriggeredTime_Before, kTriggerEvent_Update, kTriggerReferencing_Old,
       ERR_TRIGGER_ALIAS_ERROR},
      {"BeforePlainColumn", true, kTriggeredTime_Before, kTriggerEvent_Update, kTriggerReferencing_None,
       ERR_TRIGGER_ALIAS_ERROR},
      {"After", true, kTriggeredTime_After, kTriggerEvent_Update, kTriggerReferencing_New, ERR_TRIGGER_TIME},
      {"InsteadOf", true, kTriggeredTime_InsteadOf, kTriggerEvent_Update, kTriggerReferencing_New,
       ERR_TRIGGER_TIME},
      {"NoTime", true, kTriggeredTime_Unknown, kTriggerEvent_Update, kTriggerReferencing_New,
       ERR_TRIGGER_TIME},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Environment& environment = StatementOver({table});
    smart_ptr<TestTrigger> trigger(new TestTrigger());
    trigger->mTime = c.time;
    trigger->mEvents = c.events;
    if (c.trigger) environment.put_RunningTrigger(trigger.get());
    smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, c.mode);
    EXPECT_EQ(ErrorOf([&] { node->CheckAssignment(environment); }), c.error);
  }
}

TEST_F(FieldNodeRecords, TheNodeTellsItsFieldAndPrintsItsName) {
  I_FieldEx* other = AddField(*table, u"w", kTypeLong);
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  smart_ptr<ENode_Field> otherNode = MakeFieldNode(nullptr, other, kTriggerReferencing_None);
  EXPECT_EQ(Printed(*node), "ENode_Field( v )\n");
  EXPECT_FALSE(node->Clone()) << "field nodes are not copied with a tree";
  EXPECT_TRUE(node->IsSame(otherNode.get())) << "the base compares node types and arguments only";
  EXPECT_TRUE(node->UsesField(field));
  EXPECT_FALSE(node->UsesField(other));
  EXPECT_EQ(node->get_Stability(), kStability_PerRecord);
  EXPECT_EQ(node->get_Table().get(), table.get());

  smart_ptr<ArrayOfENodeFields> fields(new ArrayOfENodeFields());
  EXPECT_FALSE(node->IsCoveredByFields(fields));
  node->CollectFields(fields);
  node->CollectFields(fields);
  otherNode->CollectFields(fields);
  ASSERT_EQ(fields->get_Count(), 2u) << "each field once";
  EXPECT_TRUE(node->IsCoveredByFields(fields));

  node->put_BoundField(other);
  EXPECT_TRUE(node->UsesField(other));
  node->Reset();
  EXPECT_TRUE(node->UsesField(field)) << "Reset returns to the own field";

  uint32_t length = 0;
  EXPECT_EQ(node->get_StorageValueType(&length, nullptr), kTypeLong);
}

// A field whose record reads come back to the node that reads it, as a
// formula that reads its own field would.
TEST_F(FieldNodeRecords, ALoadThatComesBackToItsNodeFailsAndTheNodeStaysUsable) {
  smart_ptr<ENode_Field> node;
  struct ReadsBack {
    ENode_Field* node = nullptr;
    int depth = 0;
  } readsBack;
  class LoopingField final : public UnknownImpl<I_FieldEx> {
   public:
    LoopingField(smart_ptr<I_Value> value, ReadsBack& back) : mValue(std::move(value)), mBack(back) {}
    INTERFACE_ITEM const* GetInterfaceTable() const override {
      static INTERFACE_ITEM const kTable[] = {{I_FieldEx::kInterfaceId, FaceOffset<I_FieldEx>(this)}, {0, 0}};
      return kTable;
    }
    uint32_t get_Type() const override { return kTypeLong; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    String const& get_Name() const override { return mName; }
    bool get_Nullable() const override { return true; }
    bool get_IsMethod() const override { return true; }
    uint32_t get_MaxLength() const override { return 4; }
    bool get_Identity() const override { return false; }
    smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
    bool get_IsNull() const override { return false; }
    void put_Value(smart_ptr<I_Value>) override {}
    void ReadValueInto(uint32_t record, I_Value& value) override {
      if (mBack.depth++ < 3) mBack.node->get_Long(record);
      value.put_Long(static_cast<int32_t>(record));
    }

   private:
    smart_ptr<I_Value> mValue;
    ReadsBack& mBack;
    String mName{u"calc"};
  };
  smart_ptr<LoopingField> looping(new LoopingField(field->get_Value()->Clone(false), readsBack));
  node = MakeFieldNode(nullptr, looping.get(), kTriggerReferencing_None);
  readsBack.node = node.get();
  EXPECT_EQ(ErrorOf([&] { node->get_Long(2); }), uint32_t{ERR_METHOD_BAD_EXPRESSION});
  EXPECT_EQ(readsBack.depth, 1) << "the second entry stops at once";
  readsBack.depth = 5;
  EXPECT_EQ(node->get_Long(2), 2) << "the guard was cleared";
}

}  // namespace
}  // namespace field_node_test
}  // namespace tqr
