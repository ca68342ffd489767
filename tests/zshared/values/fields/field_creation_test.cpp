#include "zshared/values/fields/field_creation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "support/kernel_strings.h"
#include "support/two_member_enum.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {
namespace field_creation_test {
namespace {

class FakeField : public UnknownImpl<test::FieldStub> {
 public:
  explicit FakeField(uint32_t type) : mType(type), mValue(new Value_long()) {}
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_Field::kInterfaceId, 0}, {0, 0}};
    return kTable;
  }
  uint32_t get_Type() const override { return mType; }
  smart_ptr<I_Value> get_Value() const override { return mValue; }

 private:
  uint32_t mType;
  smart_ptr<I_Value> mValue;
};

// Records what CreateField received; fields are added by type.
class FakeTable : public UnknownImpl<test::TableStub> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_Table::kInterfaceId, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_Field> CreateField(const String&, uint32_t typeCode, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override {
    lastType = typeCode;
    lastFlags = flags;
    lastOptions = options;
    fields.push_back(smart_ptr<I_Field>(new FakeField(typeCode)));
    return fields.back();
  }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(fields.size()); }
  smart_ptr<I_Field> get_Field(uint16_t position) const override {
    return position >= 1 && position <= fields.size() ? fields[position - 1] : smart_ptr<I_Field>();
  }

  // "name=value" for every option, in order; "<null>" for no container.
  std::vector<std::string> Options() const {
    if (!lastOptions) return {"<null>"};
    std::vector<std::string> out;
    for (uint32_t i = 1; i <= lastOptions->get_Count(); ++i) {
      smart_ptr<I_Property> p = lastOptions->get_Property(i);
      std::string text = p->get_Name().getBufferUtf8();
      if (p->get_Type() == kPropLong) text += "=" + std::to_string(p->get_Long());
      if (p->get_Type() == kPropString || p->get_Type() == kPropMethod)
        text += "=" + std::string(p->get_String().getBufferUtf8());
      out.push_back(text);
    }
    return out;
  }

  uint32_t lastType = 0;
  uint16_t lastFlags = 0;
  smart_ptr<I_PropertyContainer> lastOptions;
  std::vector<smart_ptr<I_Field>> fields;
};

using Strings = std::vector<std::string>;

TEST(FieldCreation, EachHelperPassesItsOptions) {
  smart_ptr<FakeTable> table(new FakeTable());
  const String name(u"f");
  const String sql(u"a + 1");
  struct Case {
    std::function<void()> create;
    uint32_t type;
    Strings options;
  };
  const Case cases[] = {
      {[&] { CreateNumericField(table, name, kTypeLong, 7); }, kTypeLong, {"<null>"}},
      {[&] { CreateNumericField(table, name, kTypeLong, 7, sql); }, kTypeLong, {"METHOD_TEXT=a + 1"}},
      {[&] { CreateFloatField(table, name, 7); }, kTypeFloat, {}},
      {[&] { CreateDoubleField(table, name, 7, sql, 10, 2); },
       kTypeDouble,
       {"Precision=10", "Scale=2", "METHOD_TEXT=a + 1"}},
      {[&] { CreateStringField(table, name, 0, 7); }, kTypeString, {"maxlen=0"}},
      {[&] { CreateVarCharField(table, name, 300, 7, sql); },
       kTypeVarChar,
       {"maxlen=300", "METHOD_TEXT=a + 1"}},
      {[&] { CreateVarBinaryField(table, name, 16, 7); }, kTypeVarBinary, {"maxlen=16"}},
      {[&] { CreateBLOBField(table, name, 512, 7); }, kTypeBLOB, {"segmentSize=512"}},
      {[&] { CreateTextField(table, name, 512, 7, sql); },
       kTypeText,
       {"segmentSize=512", "METHOD_TEXT=a + 1"}},
      {[&] { CreatePictureField(table, name, 0, 7); }, kTypePicture, {"segmentSize=0"}},
      {[&] { CreateObjectPtr(table, name, table, kOnDelete_Cascade, 7); },
       kTypeObjectPtr,
       {"Target", "OnDeletion=2"}},
      {[&] { CreateObjectPtr(table, name, table, kOnDelete_Cascade, 7, String(u"link")); },
       kTypeObjectPtr,
       {"Target", "OnDeletion=2", "LINK_NAME=link"}},
      {[&] { CreateMoneyField(table, name, 7); }, kTypeMoney, {}},
      {[&] { CreateVariantField(table, name, 7); }, kTypeVariant, {"<null>"}},
      {[&] { CreateArrayField(table, name, kTypeLong, 5, 7); },
       kTypeArray,
       {"arrayitemtype=8", "arrayitemcount=5"}},
      {[&] { CreateEnumField(table, name, test::MakeTwoMemberEnum({.maximum = 255}), 7); },
       kTypeEnum8,
       {"EnumType"}},
      {[&] { CreateEnumField(table, name, test::MakeTwoMemberEnum({.maximum = 65535}), 7); },
       kTypeEnum16,
       {"EnumType"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    cases[i].create();
    EXPECT_EQ(table->lastType, cases[i].type) << i;
    EXPECT_EQ(table->lastFlags, 7) << i;
    EXPECT_EQ(table->Options(), cases[i].options) << i;
  }
  try {
    CreateEnumField(table, name, test::MakeTwoMemberEnum({.maximum = 1000}));
    FAIL() << "no error";
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(std::string(e.get_Param(1).getBufferUtf8()), "Not enum8 or enum16");
  }
}

TEST(FieldCreation, ValuesWithoutBlobsAndTheirPacketFaces) {
  smart_ptr<FakeTable> empty(new FakeTable());
  EXPECT_EQ(GetNotBLOBValues(empty), nullptr);

  smart_ptr<FakeTable> table(new FakeTable());
  CreateNumericField(table, String(u"a"), kTypeLong);
  CreateBLOBField(table, String(u"b"), 0);
  CreateTextField(table, String(u"c"), 0);
  auto values = GetNotBLOBValues(table);
  ASSERT_EQ(values->get_Count(), 3u);
  EXPECT_EQ(values->get_ItemAt(1).get(), table->fields[0]->get_Value().get()) << "the field's own value";
  EXPECT_EQ(values->get_ItemAt(2), nullptr);
  EXPECT_NE(values->get_ItemAt(3), nullptr);

  auto faces = GetSerializables(values);
  ASSERT_EQ(faces->get_Count(), 3u);
  EXPECT_NE(faces->get_ItemAt(1), nullptr);
  EXPECT_EQ(faces->get_ItemAt(2), nullptr);
  EXPECT_EQ(GetSerializables(smart_ptr<ValueList>(new ValueList())), nullptr);
  EXPECT_EQ(GetSerializables(nullptr), nullptr);
}

}  // namespace
}  // namespace field_creation_test
}  // namespace tqr
