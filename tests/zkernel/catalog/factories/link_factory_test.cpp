// The link factories: which kinds give links, the required properties, the
// refused combinations of table kinds, the class a binary link gets, and the
// checks that a link on values runs over its fields and their data.
#include "zkernel/catalog/links/link_factory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "support/real_table.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_record.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::RealTable;

// A table of another library: no kernel face, so of no storage kind.
class OtherTable final : public test::FakeTable {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Table::kInterfaceId, FaceOffset<I_Table>(this)}, {0, 0}};
    return kTable;
  }
};

// A table of a chosen storage kind, 0 for one of another library; a
// negative id makes it temporary.
smart_ptr<I_Table> KindTable(int32_t id, uint32_t kind) {
  if (kind == 0) return smart_ptr<I_Table>(new OtherTable());
  return smart_ptr<I_Table>(static_cast<I_TableEx*>(new Table(nullptr, String(u"k"), id, kind)));
}

// A database that can say it is loading its schema.
class LoadingDatabase final : public UnknownImpl<Database_imp> {
 public:
  LoadingDatabase() : UnknownImpl<Database_imp>(kStorage_RAM, false) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kFaces[] = {{I_Database::kInterfaceId, FaceOffset<I_Database>(this)}, {0, 0}};
    return kFaces;
  }
  bool get_IsLoadingSchema() const override { return mLoading; }

  bool mLoading = false;

 protected:
  void OnFinalRelease() const override { LockForDestruction(); }
};

// A link that only tells it was made.
class MadeLink final : public UnknownImpl<I_Link> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Link::kInterfaceId, FaceOffset<I_Link>(this)}, {0, 0}};
    return kTable;
  }
};

// Installs constructors that record what they were asked to build.
class LinkFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    sBinary.reset();
    sOnValues.reset();
    mPrevious = SetLinkConstructors({[](BinaryLinkDefinition const& link) {
                                       sBinary = link;
                                       return smart_ptr<I_Link>(new MadeLink());
                                     },
                                     [](LinkOnValuesDefinition const& link) {
                                       sOnValues = link;
                                       return smart_ptr<I_Link>(new MadeLink());
                                     },
                                     nullptr});
  }
  void TearDown() override { SetLinkConstructors(mPrevious); }

  static smart_ptr<I_PropertyContainer> Binary(I_Table* left, I_Table* right) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (left) properties->Add(smart_ptr<I_Property>(new Prop_LeftTable(smart_ptr<I_Unknown>(left))));
    if (right) properties->Add(smart_ptr<I_Property>(new Prop_RightTable(smart_ptr<I_Unknown>(right))));
    return properties;
  }
  static void AddLong(I_PropertyContainer& properties, const char16_t* name, int32_t value) {
    properties.Add(smart_ptr<I_Property>(new PropertyLong(String(name), value)));
  }

  static inline std::optional<BinaryLinkDefinition> sBinary;
  static inline std::optional<LinkOnValuesDefinition> sOnValues;
  LinkConstructors mPrevious;
};

template <class Error, class Action>
std::pair<uint32_t, std::string> ErrorOf(Action action) {
  try {
    action();
  } catch (Error const& error) {
    return {error.get_ErrorCode(), error.get_Param(1).getBufferUtf8()};
  }
  return {0, ""};
}

TEST_F(LinkFactory, OnlyTheBuiltKindsGiveLinks) {
  smart_ptr<I_Table> left = KindTable(1, 1);
  smart_ptr<I_Table> right = KindTable(2, 1);
  smart_ptr<I_PropertyContainer> properties = Binary(left.get(), right.get());
  AddLong(*properties, u"StorageType", 1);
  for (int32_t kind : {int32_t{kLink_ObjectsPtr}, int32_t{kLink_PredicateLink}, 6, -1}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(MakeLinkOfKind(1, String(u"L"), nullptr, kind, properties, 0, false));
  }
  EXPECT_FALSE(sBinary);
  EXPECT_FALSE(MakeLinkOfKind(1, String(u"L"), nullptr, kLink_ObjectPtr, properties, 0, false))
      << "an ObjectPtr link needs its main table";
  EXPECT_TRUE(MakeLinkOfKind(1, String(u"L"), nullptr, kLink_BinaryLink, properties, 0, false));
  EXPECT_TRUE(MakeLinkOfKind(1, String(u"L"), nullptr, kLink_BinaryWithOrderLink, properties, 0, false));
}

TEST_F(LinkFactory, BinaryLinksNeedBothTablesAndTheStorageType) {
  smart_ptr<I_Table> table = KindTable(1, 1);
  auto make = [](smart_ptr<I_PropertyContainer> properties) {
    return [properties] { MakeBinaryLink(String(u"L"), 1, nullptr, properties, false, false); };
  };
  const std::pair<uint32_t, std::string> tables{ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY,
                                                "LeftTable and(or) RightTable"};
  EXPECT_EQ(ErrorOf<xConstraintError>(make(Binary(table.get(), nullptr))), tables);
  EXPECT_EQ(ErrorOf<xConstraintError>(make(Binary(nullptr, table.get()))), tables);
  EXPECT_EQ(ErrorOf<xConstraintError>(make(Binary(table.get(), table.get()))),
            (std::pair<uint32_t, std::string>{ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, "StorageType"}));
  EXPECT_FALSE(sBinary);
}

TEST_F(LinkFactory, TheSidesAndTheOrderChooseTheClass) {
  smart_ptr<I_Table> left = KindTable(1, 1);
  smart_ptr<I_Table> right = KindTable(2, 1);
  struct Case {
    std::optional<int32_t> leftType, rightType;
    bool withOrder;
    std::optional<EBinaryLinkClass> made;  // none: refused
  };
  const Case cases[] = {
      {1, 1, false, kBinary_Link_11},
      {1, 0, false, kBinary_Link_1M},
      {0, 1, false, kBinary_Link_M1},
      {0, 0, false, kBinary_Link_MM},
      {std::nullopt, std::nullopt, false, kBinary_Link_MM},
      {7, 1, false, kBinary_Link_M1},
      {1, 0, true, kBinary_Link_1M_WithOrder},
      {0, 1, true, kBinary_Link_M1_WithOrder},
      {0, 0, true, kBinary_Link_MM_WithOrder},
      {1, 1, true, std::nullopt},
  };
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(index++);
    sBinary.reset();
    smart_ptr<I_PropertyContainer> properties = Binary(left.get(), right.get());
    AddLong(*properties, u"StorageType", 2);
    if (c.leftType) AddLong(*properties, u"LeftType", *c.leftType);
    if (c.rightType) AddLong(*properties, u"RightType", *c.rightType);
    auto make = [&] { MakeBinaryLink(String(u"L"), 7, nullptr, properties, false, c.withOrder); };
    if (!c.made) {
      EXPECT_EQ(ErrorOf<xLinkError>(make),
                (std::pair<uint32_t, std::string>{ERR_LINK_WITH_ORDER_CANNOT_BE_11, "L"}));
      EXPECT_FALSE(sBinary);
      continue;
    }
    make();
    ASSERT_TRUE(sBinary);
    EXPECT_EQ(sBinary->mClass, *c.made);
    EXPECT_EQ(sBinary->mID, 7);
    EXPECT_EQ(sBinary->mStorageType, 2);
    EXPECT_EQ(sBinary->mOnDeletion, kLinkAction_Restrict);
    EXPECT_EQ(sBinary->mLeft.get(), left.get());
  }
}

TEST_F(LinkFactory, SolidTablesPairOnlyWithTheirLike) {
  struct Case {
    int32_t leftId;
    uint32_t leftKind;
    uint32_t rightKind;
    bool temporaryLink;
    std::optional<int32_t> storageKind;
    uint32_t refusal;  // 0: made
  };
  const Case cases[] = {
      {1, 2, 0, false, std::nullopt, ERR_LINK_TABLES_KIND_NOT_CORRESPONDED},
      {1, 0, 2, false, std::nullopt, ERR_LINK_TABLES_KIND_NOT_CORRESPONDED},
      {1, 2, 0, true, std::nullopt, 0},
      {-1, 2, 0, false, std::nullopt, 0},
      {1, 2, 1, false, std::nullopt, ERR_LINK_INCONSISTENT_STORAGE_KIND},
      {1, 3, 2, false, 0, ERR_LINK_INCONSISTENT_STORAGE_KIND},
      {1, 2, 1, false, 1, 0},
      {1, 2, 2, false, std::nullopt, 0},
      {1, 1, 0, false, std::nullopt, 0},
  };
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(index++);
    smart_ptr<I_Table> left = KindTable(c.leftId, c.leftKind);
    smart_ptr<I_Table> right = KindTable(2, c.rightKind);
    smart_ptr<I_PropertyContainer> properties = Binary(left.get(), right.get());
    AddLong(*properties, u"StorageType", 1);
    AddLong(*properties, u"OnDeletion", kLinkAction_Cascade);
    if (c.storageKind) AddLong(*properties, u"StorageKind", *c.storageKind);
    auto [code, name] = ErrorOf<xLinkError>(
        [&] { MakeBinaryLink(String(u"L"), 1, nullptr, properties, c.temporaryLink, false); });
    EXPECT_EQ(code, c.refusal);
    if (c.refusal) {
      EXPECT_EQ(name, "L");
    }
  }
  ASSERT_TRUE(sBinary);
  EXPECT_EQ(sBinary->mOnDeletion, kLinkAction_Cascade);
}

TEST_F(LinkFactory, ALoadingSchemaSkipsTheTableKindCheck) {
  smart_ptr<LoadingDatabase> database(new LoadingDatabase());
  smart_ptr<I_Table> solid = KindTable(1, 2);
  smart_ptr<I_Table> unstored = KindTable(2, 0);
  smart_ptr<I_PropertyContainer> properties = Binary(solid.get(), unstored.get());
  AddLong(*properties, u"StorageType", 1);
  auto make = [&] { return MakeBinaryLink(String(u"L"), 1, database.get(), properties, false, false); };
  EXPECT_EQ(ErrorOf<xLinkError>(make).first, ERR_LINK_TABLES_KIND_NOT_CORRESPONDED);
  database->mLoading = true;
  EXPECT_TRUE(make());
}

// A table whose field factory notes what it is asked; told to, it makes a
// Long field instead, which has no link face.
class MainTable final : public Table {
 public:
  MainTable() : Table(nullptr, String(u"main"), 1, kTableStorage_Separate) {}
  smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> properties) override {
    mAsked.push_back({name, type, flags, properties});
    if (mPlainField) return Table::CreateField(name, kTypeLong, 0, nullptr);
    return Table::CreateField(name, type, flags, properties);
  }

  struct Asked {
    String name;
    uint32_t type;
    uint16_t flags;
    smart_ptr<I_PropertyContainer> properties;
  };
  std::vector<Asked> mAsked;
  bool mPlainField = false;
};

TEST_F(LinkFactory, AnObjectPtrLinkIsAnIndexedPointerFieldOfTheMainTable) {
  smart_ptr<MainTable> table(new MainTable());
  RealTable target(RealTable::kNoDatabase, u"target");
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(
      String(u"MainTable"), smart_ptr<I_Unknown>(static_cast<I_TableEx*>(table.get())))));
  properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(target.get().get()))));
  // A field without a link face gives no link.
  table->mPlainField = true;
  EXPECT_FALSE(MakeLinkOfKind(1, String(u"Plain"), nullptr, kLink_ObjectPtr, properties, 0, false));
  table->mPlainField = false;
  smart_ptr<I_Link> link =
      MakeLinkOfKind(1, String(u"Owner"), nullptr, kLink_ObjectPtr, properties, 0, false);
  ASSERT_TRUE(link);
  ASSERT_EQ(table->mAsked.size(), 2u);
  EXPECT_EQ(table->mAsked[1].name, String(u"Owner"));
  EXPECT_EQ(table->mAsked[1].type, kTypeObjectPtr);
  EXPECT_EQ(table->mAsked[1].flags, kFieldFlagIndexed);
  EXPECT_EQ(table->mAsked[1].properties.get(), properties.get());
  // The link is the main table's new pointer field, indexed.
  I_Field* owner = table->FindField(String(u"Owner"));
  ASSERT_TRUE(owner);
  EXPECT_EQ(static_cast<I_Link*>(owner->QueryInterface(kIID_Link)), link.get());
  EXPECT_EQ(owner->get_Type(), kTypeObjectPtr);
  EXPECT_TRUE(owner->get_Indexed());
  // The properties name the table, which keeps them: break the cycle; the
  // field goes with its table.
  table->mAsked.clear();
  link = nullptr;
  table->UnregisterField(owner);
}

TEST_F(LinkFactory, WithoutConstructorsACheckedLinkIsNotSupported) {
  SetLinkConstructors({});
  smart_ptr<I_Table> table = KindTable(1, 1);
  smart_ptr<I_PropertyContainer> properties = Binary(table.get(), table.get());
  AddLong(*properties, u"StorageType", 1);
  EXPECT_EQ(
      ErrorOf<xFeatureError>([&] { MakeBinaryLink(String(u"L"), 1, nullptr, properties, false, true); }),
      (std::pair<uint32_t, std::string>{ERR_FEATURE_NOT_SUPPORTED, "Binary_Link_MM_WithOrder"}));
}

// ---- links on values

// A key table and a pointer table with one field each, both empty.
class OnValues : public LinkFactory {
 protected:
  void SetUp() override {
    LinkFactory::SetUp();
    mKey = mKeys.Add(u"id", kTypeShort, kFieldFlagUnique);
    mPtr = mPtrs.Add(u"ref", kTypeShort, kFieldFlagIndexed | kFieldFlagNullable);
  }
  void AppendKey(int16_t value) {
    mKeys.AddRecord([&] { mKey->get_ValueForUpdate(kValueAccess_ForAdd)->put_Short(value); });
  }
  void AppendPtr(std::optional<int16_t> value) {
    mPtrs.AddRecord([&] {
      if (value)
        mPtr->get_ValueForUpdate(kValueAccess_ForAdd)->put_Short(*value);
      else
        mPtr->SetCurrentNull();
    });
  }
  std::pair<uint32_t, std::string> Check() {
    return ErrorOf<xLinkError>([&] {
      CheckLinkOnValuesFields(kLinkAction_Restrict, kLinkAction_Restrict, mKey.get(), mPtr.get(), false);
    });
  }

  RealTable mKeys{RealTable::kNoDatabase, u"Keys"};
  RealTable mPtrs{RealTable::kNoDatabase, u"Ptrs"};
  smart_ptr<Field_Imp> mKey;
  smart_ptr<Field_Imp> mPtr;
};

TEST_F(OnValues, TheFieldsMustSuitALink) {
  EXPECT_EQ(ErrorOf<xFieldError>([&] { CheckLinkOnValuesFields(3, 3, nullptr, mPtr.get(), false); }).first,
            ERR_FIELD_NOT_FOUND);
  smart_ptr<Field_Imp> text = mPtrs.Add(u"text", kTypeString, kFieldFlagIndexed);
  smart_ptr<Field_Imp> wide = mPtrs.Add(u"wide", kTypeLong, kFieldFlagIndexed);
  smart_ptr<Field_Imp> plain = mKeys.Add(u"plain", kTypeShort, kFieldFlagIndexed);
  smart_ptr<Field_Imp> bare = mKeys.Add(u"bare", kTypeShort);
  smart_ptr<Field_Imp> strict = mPtrs.Add(u"strict", kTypeShort, kFieldFlagIndexed);
  smart_ptr<Field_Imp> unindexed = mPtrs.Add(u"unindexed", kTypeShort);
  smart_ptr<Field_Imp> longText =
      mKeys.Add(u"longText", kTypeString, kFieldFlagUnique, RealTable::MaxLength(40));
  smart_ptr<Field_Imp> shortText =
      mPtrs.Add(u"shortText", kTypeString, kFieldFlagIndexed, RealTable::MaxLength(10));
  smart_ptr<Field_Imp> sameText =
      mPtrs.Add(u"sameText", kTypeString, kFieldFlagIndexed, RealTable::MaxLength(40));
  struct Case {
    const char* what;
    uint32_t onDeletion, onUpdate;
    I_Field* key;
    I_Field* ptr;
    bool skipTypes;
    std::pair<uint32_t, std::string> refusal;
  };
  const Case cases[] = {
      {"other category", 3, 3, mKey.get(), text.get(), false, {ERR_LINK_BAD_PTR_TYPE, "id"}},
      {"types not compared", 3, 3, mKey.get(), text.get(), true, {0, ""}},
      {"wider pointer", 3, 3, mKey.get(), wide.get(), false, {0, ""}},
      {"narrower pointer", 3, 3, longText.get(), shortText.get(), false, {ERR_LINK_BAD_PTR_SIZE, "longText"}},
      {"as long a pointer", 3, 3, longText.get(), sameText.get(), false, {0, ""}},
      {"set null on deletion", 1, 3, mKey.get(), strict.get(), false, {ERR_LINK_PTR_NOT_NULLABLE, "strict"}},
      {"set null on update", 3, 1, mKey.get(), strict.get(), false, {ERR_LINK_PTR_NOT_NULLABLE, "strict"}},
      {"cascade", 2, 2, mKey.get(), strict.get(), false, {0, ""}},
      {"key not unique", 3, 3, plain.get(), mPtr.get(), false, {ERR_LINK_KEY_NOT_UNIQUE, "plain"}},
      {"key without index", 3, 3, bare.get(), mPtr.get(), false, {ERR_LINK_KEY_NOT_UNIQUE, "bare"}},
      {"pointer without index",
       3,
       3,
       mKey.get(),
       unindexed.get(),
       false,
       {ERR_LINK_PTR_NOT_INDEXED, "unindexed"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf<xLinkError>(
                  [&] { CheckLinkOnValuesFields(c.onDeletion, c.onUpdate, c.key, c.ptr, c.skipTypes); }),
              c.refusal);
  }
}

TEST_F(OnValues, PointersOverAnEmptyKeyTableNameTheirFirstRecord) {
  AppendPtr(std::nullopt);
  AppendPtr(std::nullopt);
  EXPECT_EQ(Check().first, 0u) << "NULL pointers need no key";
  AppendPtr(5);
  AppendPtr(6);
  EXPECT_EQ(Check(), (std::pair<uint32_t, std::string>{
                         ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED, "ref"}));
  try {
    CheckLinkOnValuesFields(3, 3, mKey.get(), mPtr.get(), false);
    ADD_FAILURE() << "linked";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_Param(2), String(u"3"));
    EXPECT_EQ(error.get_Param(3), String(u"id"));
  }
}

TEST_F(OnValues, EveryPointerValueMustBeAKey) {
  for (int16_t key : {3, -1, 7}) AppendKey(key);
  for (std::optional<int16_t> ptr :
       {std::optional<int16_t>(-1), {}, std::optional<int16_t>(-1), std::optional<int16_t>(7)})
    AppendPtr(ptr);
  EXPECT_EQ(Check().first, 0u) << "-1 matches -1";
  AppendPtr(3);
  AppendPtr(4);
  AppendPtr(-1);
  try {
    CheckLinkOnValuesFields(3, 3, mKey.get(), mPtr.get(), false);
    ADD_FAILURE() << "linked";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED);
    EXPECT_EQ(error.get_Param(2), String(u"6"));
  }
}

TEST_F(OnValues, TextPointersAreLookedUpInTheKeyField) {
  smart_ptr<Field_Imp> key = mKeys.Add(u"code", kTypeString, 0, RealTable::MaxLength(40));
  smart_ptr<Field_Imp> ptr = mPtrs.Add(u"codeRef", kTypeString, 0, RealTable::MaxLength(40));
  int16_t id = 0;
  for (const char16_t* text : {u"a", u"b"})
    mKeys.AddRecord([&] {
      key->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(text);
      mKey->get_ValueForUpdate(kValueAccess_ForAdd)->put_Short(++id);
    });
  for (const char16_t* text : {u"b", u"a", u"c"})
    mPtrs.AddRecord([&] {
      ptr->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(text);
      mPtr->SetCurrentNull();
    });
  // Indexed once filled, as a column of records gets its index.
  key->put_Unique(true);
  ptr->put_Indexed(true);
  try {
    CheckLinkOnValuesFields(3, 3, key.get(), ptr.get(), false);
    ADD_FAILURE() << "linked";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED);
    EXPECT_EQ(error.get_Param(1), String(u"codeRef"));
    EXPECT_EQ(error.get_Param(2), String(u"3"));
  }
}

TEST(LinkFastCheck, RunsOfEqualPointersAreLookedUpOnce) {
  EXPECT_EQ(FindFirstUnmatchedPointer({}, {}), -1);
  EXPECT_EQ(FindFirstUnmatchedPointer({5, 1, 3}, {1, 1, 3, 5, 5}), -1);
  EXPECT_EQ(FindFirstUnmatchedPointer({5, 1, 3}, {1, 2, 3}), 1);
  EXPECT_EQ(FindFirstUnmatchedPointer({5, 1, 3}, {5, 5, 6, 6}), 2);
  EXPECT_EQ(FindFirstUnmatchedPointer({0xFFFFFFFF}, {0xFFFFFFFF, 0}), 1);
}

TEST_F(OnValues, RdbLinksTakeOnePairOrListsOfOneLength) {
  auto fields = [](std::vector<I_Field*> const& list) {
    smart_ptr<ArrayOfFields> array(new ArrayOfFields());
    for (I_Field* field : list) array->AddItem(smart_ptr<I_Field>(field));
    return smart_ptr<I_Unknown>(array.get());
  };
  smart_ptr<Field_Imp> key2 = mKeys.Add(u"id2", kTypeShort, kFieldFlagUnique);
  smart_ptr<Field_Imp> ptr2 = mPtrs.Add(u"ref2", kTypeShort, kFieldFlagIndexed);
  smart_ptr<Field_Imp> ptr3 = mPtrs.Add(u"ref3", kTypeShort, kFieldFlagIndexed);
  auto lists = [&](smart_ptr<I_Unknown> keys, smart_ptr<I_Unknown> ptrs) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (keys) properties->Add(smart_ptr<I_Property>(new Prop_RDB_Keys(keys)));
    if (ptrs) properties->Add(smart_ptr<I_Property>(new Prop_RDB_Ptrs(ptrs)));
    return properties;
  };
  EXPECT_FALSE(MakeRdbLink(
      nullptr, lists(fields({mKey.get(), key2.get()}), fields({mPtr.get(), ptr2.get(), ptr3.get()})), 0,
      false, 1, String(u"L")));
  EXPECT_FALSE(sOnValues);
  EXPECT_FALSE(MakeRdbLink(nullptr,
                           lists(fields({mKey.get()}), smart_ptr<I_Unknown>(new PropertyContainer())), 0,
                           false, 1, String(u"L")))
      << "a list that is no list of fields";
  EXPECT_EQ(ErrorOf<xConstraintError>([&] {
              MakeRdbLink(nullptr, lists(fields({mKey.get()}), nullptr), 0, false, 1, String(u"L"));
            }),
            (std::pair<uint32_t, std::string>{ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY,
                                              " Key and Ptr (Keys and Ptrs)"}));

  ASSERT_TRUE(
      MakeRdbLink(nullptr, lists(fields({mKey.get()}), fields({mPtr.get()})), 5, true, 9, String(u"One")));
  ASSERT_TRUE(sOnValues);
  EXPECT_EQ(sOnValues->mKeys.size(), 1u);
  EXPECT_EQ(sOnValues->mFlag, 5u);
  EXPECT_TRUE(sOnValues->mTemporary);
  EXPECT_EQ(sOnValues->mName, String(u"One"));

  sOnValues.reset();
  ASSERT_TRUE(MakeRdbLink(nullptr, lists(fields({mKey.get(), key2.get()}), fields({mPtr.get(), ptr2.get()})),
                          0, false, 9, String(u"Two")));
  ASSERT_TRUE(sOnValues);
  EXPECT_EQ(sOnValues->mPtrs.size(), 2u);

  EXPECT_EQ(ErrorOf<xLinkError>([&] {
              MakeLinkOnValues_N(nullptr, {mKey, key2}, {mPtr, smart_ptr<I_Field>(key2.get())}, 3, 3, 0,
                                 false, 1, String(u"Mixed"));
            }).first,
            ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
}

TEST_F(OnValues, NamesOfTablesAreTakenAndALoadingSchemaIsNotCheckedAgain) {
  smart_ptr<LoadingDatabase> database(new LoadingDatabase());
  database->AddTable(mKeys.get(), false);
  database->AddTableName(&mKeys.table());
  auto make = [&](smart_ptr<I_Field> ptr, const char16_t* name) {
    return MakeLinkOnValues(database.get(), mKey, ptr, 3, 3, 0, false, 1, String(name));
  };
  EXPECT_EQ(ErrorOf<xLinkError>([&] { make(mPtr, u"Keys"); }),
            (std::pair<uint32_t, std::string>{ERR_LINK_NAME_NOT_UNIQUE, "Keys"}));
  smart_ptr<Field_Imp> unindexed = mPtrs.Add(u"unindexed", kTypeShort);
  EXPECT_EQ(ErrorOf<xLinkError>([&] { make(unindexed, u"Fresh"); }).first, ERR_LINK_PTR_NOT_INDEXED);
  database->mLoading = true;
  EXPECT_TRUE(make(unindexed, u"Keys"));
  database->RemoveTable(&mKeys.table());
}

TEST_F(OnValues, LinkNamesAreChecked) {
  for (const char16_t* name : {u"", u"-x"}) {
    SCOPED_TRACE(String(name).getBufferUtf8());
    EXPECT_EQ(ErrorOf<xLinkError>([&] {
                MakeLinkOnValues(nullptr, mKey, mPtr, 3, 3, 0, false, 1, String(name));
              }).first,
              ERR_LINK_BAD_NAME);
  }
  EXPECT_FALSE(sOnValues);
  EXPECT_TRUE(MakeLinkOnValues(nullptr, mKey, mPtr, 3, 3, 0, false, 1, String(u"_ok")));
}

}  // namespace
}  // namespace tqr
