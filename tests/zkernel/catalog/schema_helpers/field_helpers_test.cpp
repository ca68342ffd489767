// The field helpers over fields the factory makes on a table in memory: the
// large-object family, index build and drop, when a search may use an index,
// and the type and size of a value.
#include "zkernel/catalog/fields/field_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/index_stand_in.h"
#include "support/real_table.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using Warnings = test::WarningsCollector;

I_FieldEx& Ex(smart_ptr<I_Field> const& field) {
  return *static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
}

smart_ptr<I_Index> MakeIndex() {
  IndexCreation creation;
  creation.mFile = smart_ptr<I_File>(new File_RAM());
  return smart_ptr<I_Index>(new test::IndexStandIn(creation));
}

smart_ptr<I_Value> Text(char16_t const* text) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 1000, nullptr));
  value->put_String(String(text));
  return value;
}

class FieldHelpers : public ::testing::Test {
 protected:
  smart_ptr<I_Field> Make(char16_t const* name, uint32_t type,
                          smart_ptr<I_PropertyContainer> properties = nullptr,
                          uint16_t flags = kFieldFlagNullable) {
    return CreateFieldFromProperties(String(name), type, flags, std::move(properties), &mTable.table());
  }
  smart_ptr<I_Field> VarChar(char16_t const* name, uint32_t maxLength) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    return Make(name, kTypeVarChar, properties);
  }

  test::RealTable mTable{test::RealTable::kInMemory, u"T"};
};

TEST_F(FieldHelpers, TextIsNotOfTheBinaryLargeObjectFamilyButJsonAndBlobAre) {
  struct Case {
    uint32_t type;
    bool family;
  } const cases[] = {{kTypeBLOB, true},  {kTypePicture, true}, {kTypeJSON, true},
                     {kTypeText, false}, {kTypeLong, false},   {kTypeVarChar, false}};
  uint32_t n = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    std::u16string name = u"f" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
    smart_ptr<I_PropertyContainer> properties;
    if (c.type == kTypeVarChar) {
      properties = new PropertyContainer();
      properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
    }
    smart_ptr<I_Field> field = Make(name.c_str(), c.type, properties);
    EXPECT_EQ(IsBinaryBlobField(*field), c.family);
  }
}

TEST_F(FieldHelpers, IndexIsBuiltOnlyWhereTheClassAllowsAndDroppedOnlyWhenPresent) {
  // A BLOB field's class never has an index.
  smart_ptr<Field_Imp> never = mTable.Add(u"never", kTypeBLOB);
  smart_ptr<Field_Imp> plain = mTable.Add(u"plain");
  {
    Warnings warnings;
    EXPECT_EQ(BuildFieldIndexIfAllowed(*never), 0u);
    EXPECT_EQ(warnings.Entries(),
              std::vector<std::string>{"Set indexed ignored : Field T.never can not be indexed."});
  }
  {
    Warnings warnings;
    StWarningsModeSaver quiet(0);
    EXPECT_EQ(BuildFieldIndexIfAllowed(*never), 0u);
    EXPECT_TRUE(warnings.Entries().empty());
  }
  EXPECT_FALSE(never->get_Indexed());
  EXPECT_EQ(DropFieldIndexIfAny(*plain), 0u);

  EXPECT_EQ(BuildFieldIndexIfAllowed(*plain), 1u);
  EXPECT_TRUE(plain->get_Indexed());
  EXPECT_EQ(DropFieldIndexIfAny(*plain), 1u);
  EXPECT_FALSE(plain->get_Indexed());
  EXPECT_EQ(plain->get_Storage()->get_Index(false), nullptr);
}

TEST_F(FieldHelpers, PatternSearchUsesAWordsIndexOnlyForOneWordBetweenPercentSigns) {
  smart_ptr<I_Field> words = VarChar(u"words", 400);
  Ex(words).get_Storage()->SetFlags(kFldIndexByWords);
  smart_ptr<I_Index> index = MakeIndex();
  struct Case {
    char16_t const* pattern;
    bool usable;
  } const cases[] = {{u"%abc%", true}, {u"%a%", true}, {u"%a bc%", false}, {u"%abc", false},
                     {u"abc%", false}, {u"%%", false}, {u"%a-b%", false},  {u"%é1%", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.pattern).getBufferUtf8());
    smart_ptr<I_Value> pattern = Text(c.pattern);
    EXPECT_EQ(CanUsePatternIndex(Ex(words), index.get(), pattern.get(), false), c.usable);
    EXPECT_FALSE(CanUsePatternIndex(Ex(words), index.get(), pattern.get(), true));
    EXPECT_FALSE(CanUsePatternIndex(Ex(words), nullptr, pattern.get(), false));
  }
  smart_ptr<I_Value> pattern = Text(u"%abc%");
  EXPECT_TRUE(CanUsePatternIndex(Ex(VarChar(u"short", 127)), index.get(), pattern.get(), false));
  EXPECT_FALSE(CanUsePatternIndex(Ex(VarChar(u"long", 128)), index.get(), pattern.get(), false));
}

TEST_F(FieldHelpers, ValueSearchFollowsTheStorageAndSearchFlags) {
  smart_ptr<I_Index> index = MakeIndex();
  smart_ptr<I_Field> shortText = VarChar(u"shorttext", 100);
  smart_ptr<I_Field> longText = VarChar(u"longtext", 300);
  smart_ptr<I_Field> hashed = VarChar(u"hashed", 100);
  Ex(hashed).get_Storage()->SetFlags(kFldHashIndex);
  smart_ptr<I_Field> words = VarChar(u"words", 300);
  Ex(words).get_Storage()->SetFlags(kFldIndexByWords);
  smart_ptr<I_Value> small = Text(u"abc");
  smart_ptr<I_Value> big = Text(std::u16string(128, u'x').c_str());
  struct Case {
    char const* name;
    I_Field* field;
    I_Value* value;
    uint32_t flags;
    bool usable;
  } const cases[] = {
      {"short field, plain search", shortText.get(), small.get(), 0, true},
      {"hashed index refuses a search that needs order", hashed.get(), small.get(), kSearchFlagNotHashed,
       false},
      {"hashed index serves a plain search", hashed.get(), small.get(), 0, true},
      {"short-values search refuses a long field", longText.get(), small.get(), kSearchFlagShortValuesOnly,
       false},
      {"short-values search takes a short field", shortText.get(), big.get(), kSearchFlagShortValuesOnly,
       true},
      {"long field finds a short value", longText.get(), small.get(), 0, true},
      {"long field cannot find a long value", longText.get(), big.get(), 0, false},
      {"long field cannot find no value", longText.get(), nullptr, 0, false},
      {"words index serves a long value", words.get(), big.get(), 0, true},
      {"not-by-words search refuses a words index", words.get(), small.get(), kSearchFlagNotByWords, false},
      {"not-by-words search takes another index", shortText.get(), small.get(), kSearchFlagNotByWords, true},
  };
  StWarningsModeSaver quiet(0);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    I_FieldEx& field = *static_cast<I_FieldEx*>(c.field->QueryInterface(kIID_FieldEx));
    EXPECT_EQ(CanUseFieldIndex(field, index.get(), c.value, c.flags, "FindValues", false), c.usable);
    EXPECT_FALSE(CanUseFieldIndex(field, index.get(), c.value, c.flags, "FindValues", true));
    EXPECT_FALSE(CanUseFieldIndex(field, nullptr, c.value, c.flags, "FindValues", false));
  }
}

TEST_F(FieldHelpers, WordsIndexWarnsOfANullOrSeveralWordsValue) {
  smart_ptr<I_Index> index = MakeIndex();
  smart_ptr<I_Field> words = VarChar(u"words", 300);
  Ex(words).get_Storage()->SetFlags(kFldIndexByWords);
  smart_ptr<I_Value> one = Text(u"abc");
  smart_ptr<I_Value> two = Text(u"abc def");
  Warnings warnings;
  EXPECT_TRUE(CanUseFieldIndex(Ex(words), index.get(), one.get(), 0, "FindValues", false));
  EXPECT_TRUE(warnings.Entries().empty());
  EXPECT_TRUE(CanUseFieldIndex(Ex(words), index.get(), two.get(), 0, "FindRegEx", false));
  EXPECT_TRUE(CanUseFieldIndex(Ex(words), index.get(), nullptr, 0, "FindValues", false));
  EXPECT_EQ(warnings.Entries(), (std::vector<std::string>{
                                    "Multiple/NULL words Index-By_Words search : FindRegEx T::words",
                                    "Multiple/NULL words Index-By_Words search : FindValues T::words",
                                }));
}

TEST_F(FieldHelpers, VariantReportsTheTypeAndSizeOfWhatItHolds) {
  smart_ptr<I_Field> variant = Make(u"v", kTypeVariant);
  variant->put_IsNull(true, kValueAccess_ForAdd);
  EXPECT_EQ(EffectiveValueType(Ex(variant), 0), kTypeVariant);
  EXPECT_EQ(ValueDataSize(Ex(variant), 0), 0u);

  smart_ptr<I_Value> text = Text(u"hello");
  auto* held = static_cast<I_ValueVariant*>(
      Ex(variant).get_ValueForUpdate(kValueAccess_ForAdd)->QueryInterface(kIID_ValueVariant));
  ASSERT_NE(held, nullptr);
  held->put_VariantValue(text);
  EXPECT_EQ(EffectiveValueType(Ex(variant), 0), kTypeString);
  EXPECT_EQ(ValueDataSize(Ex(variant), 0), text->get_ByteLength());
  EXPECT_GT(text->get_ByteLength(), 0u);
}

TEST_F(FieldHelpers, ArraySizeSumsTheItemsThatAreNotNull) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeString)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  smart_ptr<I_Field> array = Make(u"arr", kTypeArray, properties);
  array->put_IsNull(true, kValueAccess_ForAdd);
  EXPECT_EQ(ValueDataSize(Ex(array), 0), 0u);
  EXPECT_EQ(EffectiveValueType(Ex(array), 0), kTypeArray);

  smart_ptr<I_Value> text = Text(u"abcd");
  auto* items = static_cast<I_ValueArray*>(
      Ex(array).get_ValueForUpdate(kValueAccess_ForAdd)->QueryInterface(kIID_ValueArray));
  ASSERT_NE(items, nullptr);
  items->put_ValueAt(1, text);
  EXPECT_EQ(ValueDataSize(Ex(array), 0), text->get_ByteLength());
  items->put_ValueAt(3, text);
  EXPECT_EQ(ValueDataSize(Ex(array), 0), 2 * text->get_ByteLength());
}

TEST_F(FieldHelpers, OtherFieldsReportTheirValuesByteLength) {
  smart_ptr<I_Field> number = Make(u"n", kTypeLong);
  Ex(number).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5);
  EXPECT_EQ(ValueDataSize(Ex(number), 0), 4u);
  EXPECT_EQ(EffectiveValueType(Ex(number), 0), kTypeLong);
}

// A large-object field of any type code whose data size a test sets.
class BlobStub final : public UnknownImpl<I_FieldEx, I_FldBlob> {
 public:
  explicit BlobStub(uint32_t type) : mType(type) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{kIID_Field, FaceOffset<I_FieldEx>(this)},
                                           {kIID_FieldEx, FaceOffset<I_FieldEx>(this)},
                                           {kIID_FldBlob, FaceOffset<I_FldBlob>(this)},
                                           {0, 0}};
    return table;
  }
  uint32_t get_Type() const override { return mType; }
  smart_ptr<I_Value> get_Value() const override { return mValue; }
  const String& get_Name() const override { return mName; }
  bool get_Nullable() const override { return true; }
  bool get_IsMethod() const override { return false; }
  uint32_t get_MaxLength() const override { return 0; }
  bool get_Identity() const override { return false; }
  smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
  bool get_IsNull() const override { return mSize == 0; }
  void put_Value(smart_ptr<I_Value>) override {}
  uint32_t get_DataSize() const override { return mSize; }
  uint32_t ReadData(char*, uint32_t) const override { return 0; }
  void WriteData(const char*, uint32_t size) override { mSize = size; }

  uint32_t mType;
  uint32_t mSize = 0;
  String mName{u"blob"};
  // A text of three units: the size of the large-object data must not come from it.
  smart_ptr<I_Value> mValue = Text(u"abc");
};

TEST(FieldHelpersBlobTest, LargeObjectKindsReportTheirDataSizeAndTextIsNotOfTheFamily) {
  struct Case {
    uint32_t type;
    bool family;
    bool dataSize;
  } const cases[] = {{kTypeBLOB, true, true},  {kTypePicture, true, true}, {kTypeSound, true, true},
                     {kTypeMovie, true, true}, {kTypeText, false, false},  {kTypeJSON, true, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    smart_ptr<BlobStub> field(new BlobStub(c.type));
    field->WriteData("hello, world", 12);
    EXPECT_EQ(IsBinaryBlobField(*field), c.family);
    uint32_t const expected = c.dataSize ? 12u : field->mValue->get_ByteLength();
    EXPECT_EQ(ValueDataSize(*field, 0), expected);
    EXPECT_EQ(EffectiveValueType(*field, 0), c.type);
  }
}

}  // namespace
}  // namespace tqr
