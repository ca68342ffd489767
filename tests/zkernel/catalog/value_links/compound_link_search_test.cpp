// The link on values of several fields finds its records by evaluating the
// condition "field 1 = value 1 AND field 2 = value 2" over the other table:
// over real tables of integer, text, date and binary (fixed and variable
// length) fields, with and without field indexes, the records it finds are those the fields' own look-ups
// find, a tuple of NULLs or one mixing NULL and a value finds nothing, and a value no constant holds is
// refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/value_links/link_on_values.h"
#include "zkernel/catalog/value_links/value_condition.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::ErrorOf;

using Part = std::optional<int32_t>;

struct Shape {
  uint32_t first;   // field type of the first pair
  uint32_t second;  // of the second pair
  bool indexed;
  char const* name;
};

std::vector<uint32_t> Members(I_Set const* set) {
  std::vector<uint32_t> members;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    members.push_back(record);
  return members;
}

std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
  return Members(set ? set->get_Set().get() : nullptr);
}

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

// "Keys" (k1, k2) and "Ptrs" (p1, p2) of the shape's types, all nullable; a
// number n stands for the value n, the text "v<n>", a date of year 2000 + n,
// or bytes (below) that hold zero and high bytes, so that no text look-up
// would match them by chance.
class TypedTables {
 public:
  explicit TypedTables(Shape const& shape) {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "typed.zdb").c_str())));
    mDatabase->put_SegmentSize(4096);
    mDatabase->Create();
    const uint16_t flags = kFieldFlagNullable | (shape.indexed ? kFieldFlagIndexed : 0);
    mKeys = MakeTable(u"Keys");
    mPtrs = MakeTable(u"Ptrs");
    mKeyFields = {AddField(mKeys, u"k1", shape.first, flags), AddField(mKeys, u"k2", shape.second, flags)};
    mPtrFields = {AddField(mPtrs, u"p1", shape.first, flags), AddField(mPtrs, u"p2", shape.second, flags)};
  }
  ~TypedTables() {
    mKeyFields.clear();
    mPtrFields.clear();
    mKeys = nullptr;
    mPtrs = nullptr;
    mDatabase->Close();
  }
  TypedTables(TypedTables const&) = delete;
  TypedTables& operator=(TypedTables const&) = delete;

  Database& database() { return *mDatabase; }
  Table& keys() { return *mKeys; }
  Table& ptrs() { return *mPtrs; }
  std::vector<smart_ptr<I_Field>> const& keyFields() const { return mKeyFields; }
  std::vector<smart_ptr<I_Field>> const& ptrFields() const { return mPtrFields; }

  uint32_t AddKey(Part a, Part b) { return Add(*mKeys, mKeyFields, a, b); }
  uint32_t AddPtr(Part a, Part b) { return Add(*mPtrs, mPtrFields, a, b); }

  // Gives the second pointer field of a stored record another value.
  void ChangeSecondPointer(uint32_t record, Part value) {
    ASSERT_TRUE(mPtrs->put_RecID(record));
    Set(*mPtrFields[1], value, kValueAccess_ForUpdate);
    mPtrs->UpdateRecord();
    Reindex();
  }

 private:
  smart_ptr<Table> MakeTable(const char16_t* name) {
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    return smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
  }
  static smart_ptr<I_Field> AddField(smart_ptr<Table> const& table, const char16_t* name, uint32_t type,
                                     uint16_t flags) {
    smart_ptr<I_PropertyContainer> properties;
    if (type == kTypeFixedBinary || type == kTypeVarBinary) {
      properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
      properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(type == kTypeFixedBinary ? 4 : 16)));
    }
    smart_ptr<I_Field> field = CreateFieldFromProperties(String(name), type, flags, properties, table.get());
    Ex(*field).get_Storage()->Create();
    return field;
  }
  static void Set(I_Field& field, Part number, EValueAccess access) {
    I_Value* value = Ex(field).get_ValueForUpdate(access);
    if (!number) {
      value->put_IsNull(true);
      return;
    }
    switch (field.get_Type()) {
      case kTypeVarChar:
        value->put_String(("v" + std::to_string(*number)).c_str());
        break;
      case kTypeDate:
        value->put_Long(
            DateEncoded::Make(2000 + *number, 1 + static_cast<uint32_t>(*number) % 12, 15).encoded);
        break;
      case kTypeFixedBinary:
      case kTypeVarBinary: {
        std::string const bytes = Bytes(field.get_Type(), *number);
        value->put_String(bytes.data(), bytes.data() + bytes.size());
        break;
      }
      default:
        value->put_Long(*number);
        break;
    }
  }
  // Fixed length: 00 FF n 'x'; variable length: n zero bytes and FE, so
  // that the values differ in length and one is the other's prefix but for
  // its last byte.
  static std::string Bytes(uint32_t type, int32_t number) {
    if (type == kTypeFixedBinary) return std::string{'\0', '\xFF', static_cast<char>(number), 'x'};
    return std::string(static_cast<std::size_t>(number), '\0') + '\xFE';
  }
  uint32_t Add(Table& table, std::vector<smart_ptr<I_Field>> const& fields, Part a, Part b) {
    Set(*fields[0], a, kValueAccess_ForAdd);
    Set(*fields[1], b, kValueAccess_ForAdd);
    const uint32_t record = table.AddRecord();
    Reindex();
    return record;
  }
  // A record change a test makes directly leaves the field indexes to be
  // rebuilt.
  void Reindex() {
    for (auto const* fields : {&mKeyFields, &mPtrFields})
      for (auto const& field : *fields)
        if (field->get_Indexed()) field->Reindex();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mKeys;
  smart_ptr<Table> mPtrs;
  std::vector<smart_ptr<I_Field>> mKeyFields;
  std::vector<smart_ptr<I_Field>> mPtrFields;
};

// Keys: K1 (1,1), K2 (2,2), K3 (3,3), K4 (2,3), K5 (NULL,NULL), K6 (NULL,3).
// Pointers: P1 and P2 at (1,1), P3 (2,2), P4 (2,3), P5 (NULL,NULL),
// P6 (NULL,3), P7 (5,5) naming no key, P8 (2,NULL).
class CompoundLinkSearch : public ::testing::TestWithParam<Shape> {
 protected:
  CompoundLinkSearch() : mTables(GetParam()) {
    for (auto [a, b] :
         std::vector<std::pair<Part, Part>>{{1, 1}, {2, 2}, {3, 3}, {2, 3}, {Part(), Part()}, {Part(), 3}})
      mTables.AddKey(a, b);
    for (auto [a, b] : std::vector<std::pair<Part, Part>>{
             {1, 1}, {1, 1}, {2, 2}, {2, 3}, {Part(), Part()}, {Part(), 3}, {5, 5}, {2, Part()}})
      mTables.AddPtr(a, b);
    mLink = smart_ptr<Link_On_Values_N>(
        new Link_On_Values_N(&mTables.database(), 7, String(u"KeysPtrs"), mTables.keyFields(),
                             mTables.ptrFields(), kOnDelete_Restrict, kOnUpdate_Restrict, false, true));
  }
  I_Table* Keys() { return &mTables.keys(); }
  I_Table* Ptrs() { return &mTables.ptrs(); }
  std::vector<uint32_t> FromKey(uint32_t record) {
    return Members(mLink->FindLinked(record, Keys(), Ptrs(), kFromParentToChild));
  }
  std::vector<uint32_t> FromPointer(uint32_t record) {
    return Members(mLink->FindLinked(record, Ptrs(), Keys(), kFromChildToParent));
  }

  TypedTables mTables;
  smart_ptr<Link_On_Values_N> mLink;
};

TEST_P(CompoundLinkSearch, TheRecordsWithEqualValuesInEveryPairAreFound) {
  struct Case {
    uint32_t record;
    std::vector<uint32_t> linked;
    char const* what;
  };
  for (Case const& c : std::vector<Case>{{1, {1, 2}, "two pointers at (1,1)"},
                                         {2, {3}, "(2,2), not (2,3) nor (2,NULL)"},
                                         {4, {4}, "(2,3), not (2,2)"},
                                         {3, {}, "no pointer at (3,3)"},
                                         {5, {}, "a key of NULLs: NULL equals nothing"},
                                         {6, {}, "a key mixing NULL and a value"}}) {
    SCOPED_TRACE(std::string("key ") + std::to_string(c.record) + ": " + c.what);
    EXPECT_EQ(FromKey(c.record), c.linked);
    EXPECT_EQ(mLink->CountLinked(c.record, Keys(), Ptrs(), kFromParentToChild), c.linked.size());
  }
  for (Case const& c : std::vector<Case>{{1, {1}, "at (1,1)"},
                                         {4, {4}, "at (2,3)"},
                                         {5, {}, "a pointer of NULLs"},
                                         {6, {}, "a pointer mixing NULL and a value"},
                                         {7, {}, "naming no key"},
                                         {8, {}, "(2,NULL)"}}) {
    SCOPED_TRACE(std::string("pointer ") + std::to_string(c.record) + ": " + c.what);
    EXPECT_EQ(FromPointer(c.record), c.linked);
  }
}

TEST_P(CompoundLinkSearch, TheFindingsEqualTheFieldLookUps) {
  ValueSide const keys(mTables.keyFields());
  ValueSide const pointers(mTables.ptrFields());
  for (uint32_t record = 1; record <= 6; ++record) {
    SCOPED_TRACE("key " + std::to_string(record));
    EXPECT_EQ(FromKey(record), Members(pointers.Find(keys.Read(record)).get()));
  }
  for (uint32_t record = 1; record <= 8; ++record) {
    SCOPED_TRACE("pointer " + std::to_string(record));
    EXPECT_EQ(FromPointer(record), Members(keys.Find(pointers.Read(record)).get()));
  }
}

// From the key table: the keys that some pointer names; with the pointer
// table on either side: the pointers holding every part, whether or not they
// name a key. The compound link counts no pairs and finds no set at once.
TEST_P(CompoundLinkSearch, AllLinkedRecordsAreThoseWithoutNullParts) {
  smart_ptr<I_Table> other =
      mTables.database().CreateTable(String(u"Other"), kTblPermanent, kStorage_Default, 0);
  struct Case {
    I_Table* a;
    I_Table* b;
    std::vector<uint32_t> all;
    char const* what;
  };
  for (Case const& c : std::vector<Case>{{Keys(), Ptrs(), {1, 2, 4}, "keys to pointers"},
                                         {Keys(), Keys(), {1, 2, 4}, "the key table first"},
                                         {Ptrs(), Keys(), {1, 2, 3, 4, 7}, "pointers to keys"},
                                         {other.get(), Ptrs(), {1, 2, 3, 4, 7}, "the pointer table second"},
                                         {other.get(), Keys(), {}, "neither is the pointer table"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Members(mLink->FindAllLinked(c.a, c.b, kFromParentToChild)), c.all);
  }
  EXPECT_EQ(mLink->get_Count(), 0u);
  smart_ptr<I_RowSet> all = mTables.keys().SelectAllRecords();
  EXPECT_EQ(mLink->FindLinkedAsBitSet(all, Keys(), Ptrs(), kFromParentToChild), nullptr);
  EXPECT_EQ(mLink->FindDescendants(all, Keys(), kAllLevels, false, true), nullptr);
  EXPECT_EQ(mLink->FindAncestors(1, Keys(), 1, false, true), nullptr);
  EXPECT_EQ(mLink->FindBrothers(1, Keys(), 1, false, true), nullptr);
}

TEST_P(CompoundLinkSearch, ChangingOnePartOfAPointerTakesItOutOfTheCount) {
  mTables.ChangeSecondPointer(2, 9);
  EXPECT_EQ(mLink->CountLinked(1, Keys(), Ptrs(), kFromParentToChild), 1u);
  EXPECT_EQ(FromKey(1), (std::vector<uint32_t>{1}));
  mTables.ChangeSecondPointer(2, 1);
  EXPECT_EQ(FromKey(1), (std::vector<uint32_t>{1, 2})) << "and back";
}

TEST_P(CompoundLinkSearch, TheRulesAskTheSameSearch) {
  EXPECT_FALSE(mLink->IsDeletionAllowedFor(Keys(), 1, kFromParentToChild)) << "Restrict, pointers at K1";
  EXPECT_TRUE(mLink->IsDeletionAllowedFor(Keys(), 3, kFromParentToChild)) << "nothing points at K3";
  EXPECT_TRUE(mLink->IsDeletionAllowedFor(Keys(), 5, kFromParentToChild)) << "nothing equals a NULL key";
  EXPECT_TRUE(mLink->IsDeletionAllowedFor(Ptrs(), 1, kFromChildToParent)) << "a pointer record";
  smart_ptr<I_Table> other =
      mTables.database().CreateTable(String(u"Other"), kTblPermanent, kStorage_Default, 0);
  EXPECT_FALSE(mLink->IsDeletionAllowedFor(other.get(), 1, kFromParentToChild)) << "a table it does not join";
}

// The current values of a side stand for record 0.
TEST_P(CompoundLinkSearch, RecordZeroSearchesByTheCurrentValues) {
  ASSERT_TRUE(mTables.keys().put_RecID(4));
  EXPECT_EQ(FromKey(0), (std::vector<uint32_t>{4}));
  ASSERT_TRUE(mTables.ptrs().put_RecID(1));
  EXPECT_EQ(FromPointer(0), (std::vector<uint32_t>{1}));
}

INSTANTIATE_TEST_SUITE_P(
    Types, CompoundLinkSearch,
    ::testing::Values(Shape{kTypeLong, kTypeLong, true, "LongLongIndexed"},
                      Shape{kTypeLong, kTypeLong, false, "LongLongPlain"},
                      Shape{kTypeVarChar, kTypeLong, true, "TextLongIndexed"},
                      Shape{kTypeVarChar, kTypeDate, false, "TextDatePlain"},
                      Shape{kTypeDate, kTypeVarChar, true, "DateTextIndexed"},
                      Shape{kTypeDate, kTypeDate, false, "DateDatePlain"},
                      Shape{kTypeFixedBinary, kTypeLong, true, "FixedBinaryLongIndexed"},
                      Shape{kTypeLong, kTypeFixedBinary, false, "LongFixedBinaryPlain"},
                      Shape{kTypeVarBinary, kTypeVarChar, true, "VarBinaryTextIndexed"},
                      Shape{kTypeFixedBinary, kTypeVarBinary, false, "FixedBinaryVarBinaryPlain"}),
    [](::testing::TestParamInfo<Shape> const& shape) { return std::string(shape.param.name); });

TEST(CompoundLinkCondition, AValueNoConstantHoldsIsTheFieldTypeError) {
  TypedTables tables(Shape{kTypeLong, kTypeLong, false, ""});
  ValueSide const keys(tables.keyFields());
  ValueSide const pointers(tables.ptrFields());
  ValueTuple values = keys.Nulls();
  ASSERT_EQ(values.size(), 2u);
  values[1] = smart_ptr<I_Value>(internal::CreateValue(kTypeJSON, internal::kValueNullable));
  ASSERT_NE(values[1], nullptr);
  try {
    MakeEqualValuesCondition(pointers, keys, values);
    ADD_FAILURE() << "a JSON value became a constant";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_WRONG_TYPE));
    EXPECT_NE(std::string(error.what()).find("k2"), std::string::npos) << error.what();
  }
}

TEST(CompoundLinkCondition, OnePairIsOneComparisonAndSeveralAreJoinedByAnd) {
  TypedTables tables(Shape{kTypeLong, kTypeLong, false, ""});
  ValueSide const keys(tables.keyFields());
  ValueSide const pointers(tables.ptrFields());
  ValueSide const firstKey(std::vector<smart_ptr<I_Field>>{tables.keyFields()[0]});
  ValueSide const firstPointer(std::vector<smart_ptr<I_Field>>{tables.ptrFields()[0]});
  smart_ptr<I_ENode> one = MakeEqualValuesCondition(firstPointer, firstKey, firstKey.Nulls());
  smart_ptr<I_ENode> two = MakeEqualValuesCondition(pointers, keys, keys.Nulls());
  auto const* comparison = dynamic_cast<ENode_Pred const*>(one.get());
  ASSERT_NE(comparison, nullptr);
  EXPECT_EQ(comparison->GetPredicateKind(), kPred_Equal);
  auto const* both = dynamic_cast<ENode_Pred const*>(two.get());
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->GetPredicateKind(), kPred_And);
  EXPECT_EQ(two->get_ArgCount(), 2u);
}

}  // namespace
}  // namespace tqr
