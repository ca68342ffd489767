// Key-value stores of every kind across a close and an open of their
// database: the database's own (one text, a structured key, several
// tables), a table's and a link's, each closed with the database and found
// with its pairs afterwards, whether the same database object opens again
// or a new one does; compaction keeps every pair; a closed store refuses
// writes instead of reaching files it has let go.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/key_values/key_value_factory.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace key_value_reopen_test {
namespace {

using test::ErrorOf;

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

smart_ptr<I_Value> Text(std::u16string const& text) {
  return smart_ptr<I_Value>(toValue_string(String(text.c_str())));
}

I_KeyValueEx& Ex(smart_ptr<I_KeyValue> const& store) {
  auto* face = KeyValueExOf(store.get());
  if (!face) throw xKeyValueError(ERR_KEYVALUE_ERROR);
  return *face;
}

// The text stored under the key text, "" when the key is absent.
std::string ValueAt(smart_ptr<I_KeyValue> const& store, char16_t const* key) {
  smart_ptr<I_Value> value = Ex(store).Get(String(key));
  return value ? Utf8(value->get_String()) : std::string();
}

Table& Native(smart_ptr<I_Table> const& table) {
  auto* native = dynamic_cast<Table*>(table.get());
  if (!native) throw xTableError(ERR_TABLE_ERROR, "not a native table");
  return *native;
}

// A long value: its raw form exceeds one VarChar record and lives in a chain.
std::u16string LongText(char16_t fill) {
  return std::u16string(5000, fill);
}

enum class Reopen { kSameObject, kNewObject };

struct Case {
  Reopen mReopen;
  bool mSwapped;
};

std::string CaseName(::testing::TestParamInfo<Case> const& info) {
  return std::string(info.param.mReopen == Reopen::kSameObject ? "SameObject" : "NewObject") +
         (info.param.mSwapped ? "Swapped" : "Native");
}

class KeyValueReopen : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { InstallBinaryLinkConstructor(); }

  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "stores.zdb").c_str())));
    if (GetParam().mSwapped) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  static smart_ptr<I_Table> MakeTable(Database& database, char16_t const* name) {
    smart_ptr<I_Table> table = database.CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    table->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_Value(kValueAccess_ForAdd)->put_Long(1);
    table->AddRecord();
    return table;
  }

  static smart_ptr<I_Link> MakeLink(Database& database) {
    smart_ptr<I_Table> left = database.get_Table(String(u"lefts"));
    smart_ptr<I_Table> right = database.get_Table(String(u"rights"));
    smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(left.get()), smart_ptr<I_Unknown>(right.get()), kLinkSide_Many, kLinkSide_Many,
        kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
    return database.CreateLink(
        String(u"owns"), kLink_BinaryLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
  }

  // A store of several tables: only a stored item makes one, so the test
  // makes it as the loader does and stores its item.
  static smart_ptr<I_KeyValue> MakeStoreOfTables(Database& database) {
    int32_t const id = database.GetNextKeyValueID(false);
    smart_ptr<I_KeyValue> store = MakeKeyValueOfKind(&database, String(u"tables"), kKeyValue_ForTables, id);
    database.AddKeyValue(store);
    Ex(store).Create();
    auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(&Ex(store));
    stored->put_SchemaParent(&database);
    stored->SaveToSchema(0, 0);
    return store;
  }

  test::TempFolder mFolder;
};

TEST_P(KeyValueReopen, EveryKindOfStoreIsClosedWithItsDatabaseAndFoundWithItsPairsAfterOpen) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> lefts = MakeTable(*database, u"lefts");
  MakeTable(*database, u"rights");
  smart_ptr<I_Link> link = MakeLink(*database);
  auto& linkEx = dynamic_cast<I_LinkEx&>(*link);
  linkEx.LinkRecords({1, 1});

  smart_ptr<KeyStructure> structure(new KeyStructure(2));
  structure->Append(kTypeULong);
  structure->Append(kTypeVarChar);
  std::vector<std::pair<char const*, smart_ptr<I_KeyValue>>> stores = {
      {"plain", database->CreateKeyValue(String(u"plain"), 0)},
      {"compressed", database->CreateKeyValue(String(u"compressed"), kKeyValueAttr_Compressed)},
      {"keyed", database->CreateKeyValueImpl(String(u"keyed"), smart_ptr<I_Unknown>(structure.get()),
                                             kKeyValueAttr_None)},
      {"tables", MakeStoreOfTables(*database)},
      {"table", Native(lefts).CreateKeyValue(String(u"notes"), 0)},
      {"link", linkEx.CreateKeyValue(String(u"weights"), 0)},
  };
  struct Pair {
    char16_t const* key;
    std::u16string value;
  };
  std::vector<std::vector<Pair>> const pairs = {
      {{u"red", u"crimson"}, {u"long", LongText(u'a')}},
      {{u"red", u"scarlet"}, {u"long", LongText(u'b')}},
      {{u"5.colour", u"blue"}},
      {{u"3.4.x", u"y"}},
      {{u"1.colour", u"green"}, {u"1.long", LongText(u'c')}},
      {{u"1.1.weight", u"9"}},
  };
  for (size_t i = 0; i < stores.size(); ++i)
    for (Pair const& pair : pairs[i]) {
      SCOPED_TRACE(stores[i].first);
      Ex(stores[i].second).Insert(String(pair.key), Text(pair.value).get());
    }
  smart_ptr<I_KeyValue> scratch = database->CreateKeyValue(String(u"scratch"), kKeyValueAttr_Temporary);
  Ex(scratch).Insert(String(u"k"), Text(u"v").get());
  database->Close();
  for (auto const& [what, store] : stores) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(Ex(store).get_IsOpen()) << "closed with its database";
  }
  EXPECT_FALSE(Ex(scratch).get_Exists()) << "a temporary store goes with its files";
  scratch = nullptr;

  bool const same = GetParam().mReopen == Reopen::kSameObject;
  if (!same) {
    stores.clear();
    lefts = nullptr;
    link = nullptr;
    database = OnDisk();
  }
  {
    test::WarningsCollector collector;
    database->Open();
    for (std::string const& line : collector.Entries()) ADD_FAILURE() << line;
  }
  EXPECT_EQ(database->get_KeyValueCount(), 4u) << "the temporary store is not back";
  {
    StWarningsModeSaver const quiet;
    EXPECT_FALSE(database->get_KeyValue(String(u"scratch")));
  }
  lefts = database->get_Table(String(u"lefts"));
  link = database->get_Link(String(u"owns"));
  ASSERT_TRUE(lefts);
  ASSERT_TRUE(link);
  EXPECT_TRUE(dynamic_cast<I_LinkEx&>(*link).get_IsLinked({1, 1})) << "the link's own files open again";
  std::vector<std::pair<char const*, smart_ptr<I_KeyValue>>> const found = {
      {"plain", database->get_KeyValue(String(u"plain"))},
      {"compressed", database->get_KeyValue(String(u"compressed"))},
      {"keyed", database->get_KeyValue(String(u"keyed"))},
      {"tables", database->get_KeyValue(String(u"tables"))},
      {"table", Native(lefts).get_KeyValue(String(u"notes"))},
      {"link", dynamic_cast<I_LinkEx&>(*link).get_KeyValue(String(u"weights"))},
  };
  std::vector<EKeyValueKind> const kinds = {kKeyValue_Default,   kKeyValue_Default,  kKeyValue_WithKey,
                                            kKeyValue_ForTables, kKeyValue_ForTable, kKeyValue_ForLink};
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(found[i].first);
    ASSERT_TRUE(found[i].second);
    if (same) {
      EXPECT_EQ(found[i].second.get(), stores[i].second.get()) << "the kept object opens anew";
    }
    EXPECT_TRUE(Ex(found[i].second).get_IsOpen());
    EXPECT_EQ(Ex(found[i].second).get_Kind(), kinds[i]);
    EXPECT_EQ(Ex(found[i].second).get_PairCount(), pairs[i].size());
    for (Pair const& pair : pairs[i]) {
      SCOPED_TRACE(Utf8(String(pair.key)));
      EXPECT_EQ(ValueAt(found[i].second, pair.key), Utf8(String(pair.value.c_str())));
    }
  }
  EXPECT_TRUE(Ex(found[1].second).get_Compressed());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(found[i].first);
    EXPECT_EQ(database->GetKeyValueByID(Ex(found[i].second).get_ID()).get(), found[i].second.get());
  }
  // Written after the open, kept by the next close.
  Ex(found[0].second).Upsert(String(u"red"), Text(u"ruby").get());
  database->Close();
  database->Open();
  EXPECT_EQ(ValueAt(database->get_KeyValue(String(u"plain")), u"red"), "ruby");
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(ByReopening, KeyValueReopen,
                         ::testing::Values(Case{Reopen::kSameObject, false}, Case{Reopen::kSameObject, true},
                                           Case{Reopen::kNewObject, false}, Case{Reopen::kNewObject, true}),
                         CaseName);

class KeyValueMaintenance : public KeyValueReopen {};

TEST_P(KeyValueMaintenance, CompactingTheDatabaseKeepsEveryPairAndShortensTheStores) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> lefts = MakeTable(*database, u"lefts");
  smart_ptr<I_KeyValue> plain = database->CreateKeyValue(String(u"plain"), 0);
  smart_ptr<I_KeyValue> notes = Native(lefts).CreateKeyValue(String(u"notes"), 0);
  for (char16_t c : std::u16string(u"abcdef")) {
    std::u16string const key(1, c);
    Ex(plain).Insert(String(key.c_str()), Text(LongText(c)).get());
    Ex(notes).Insert(String((u"1." + key).c_str()), Text(LongText(c)).get());
  }
  // The last values' chains leave free segments at the segment files' ends.
  for (char16_t const* key : {u"e", u"f"}) Ex(plain).Delete(String(key));
  for (char16_t const* key : {u"1.e", u"1.f"}) Ex(notes).Delete(String(key));
  auto segments = [](smart_ptr<I_KeyValue> const& store) {
    auto& common = dynamic_cast<KeyValue_OnIndex_imp&>(Ex(store));
    return common.get_SegmentFile()->get_SegmentCount();
  };
  uint32_t const plainSegments = segments(plain);
  uint32_t const noteSegments = segments(notes);
  database->Compact();
  EXPECT_LT(segments(plain), plainSegments) << "the database's store was compacted";
  EXPECT_LT(segments(notes), noteSegments) << "the table's store was compacted";
  auto check = [&](smart_ptr<I_KeyValue> const& store, char16_t const* prefix) {
    EXPECT_EQ(Ex(store).get_PairCount(), 4u);
    for (char16_t c : std::u16string(u"abcd")) {
      std::u16string const key = prefix + std::u16string(1, c);
      SCOPED_TRACE(Utf8(String(key.c_str())));
      EXPECT_EQ(ValueAt(store, key.c_str()), Utf8(String(LongText(c).c_str())));
    }
  };
  check(plain, u"");
  check(notes, u"1.");
  database->Close();
  database->Open();
  check(database->get_KeyValue(String(u"plain")), u"");
  check(Native(database->get_Table(String(u"lefts"))).get_KeyValue(String(u"notes")), u"1.");
  database->Close();
}

TEST_P(KeyValueMaintenance, AClosedStoreRefusesWritesAndFindsNothing) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_KeyValue> plain = database->CreateKeyValue(String(u"plain"), 0);
  Ex(plain).Insert(String(u"k"), Text(u"v").get());
  Ex(plain).Close();
  EXPECT_EQ(ErrorOf([&] { Ex(plain).Insert(String(u"j"), Text(u"w").get()); }), ERR_OS_FILE_NOT_OPEN);
  EXPECT_EQ(ErrorOf([&] { Ex(plain).Upsert(String(u"k"), Text(u"w").get()); }), ERR_OS_FILE_NOT_OPEN);
  EXPECT_EQ(ErrorOf([&] { Ex(plain).Update(String(u"k"), Text(u"w").get()); }), ERR_OS_FILE_NOT_OPEN);
  EXPECT_FALSE(Ex(plain).Get(String(u"k")));
  EXPECT_FALSE(Ex(plain).Delete(String(u"k")));
  Ex(plain).Open();
  EXPECT_EQ(ValueAt(plain, u"k"), "v") << "nothing was changed while closed";
  database->Close();
}

TEST_P(KeyValueMaintenance, EveryKeyIndexTakesItsOwnIDFromTheDatabase) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<KeyStructure> structure(new KeyStructure(1));
  structure->Append(kTypeULong);
  std::vector<smart_ptr<I_KeyValue>> const stores = {
      database->CreateKeyValue(String(u"one"), 0), database->CreateKeyValue(String(u"two"), 0),
      database->CreateKeyValueImpl(String(u"keyed"), smart_ptr<I_Unknown>(structure.get()), 0)};
  std::vector<int32_t> ids;
  for (smart_ptr<I_KeyValue> const& store : stores) {
    auto* index = dynamic_cast<Index_Imp*>(dynamic_cast<KeyValue_OnIndex_imp&>(Ex(store)).get_KeyIndex());
    ASSERT_NE(index, nullptr);
    ids.push_back(index->get_ID());
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(ids[i], 0);
    if (i > 0) {
      EXPECT_GT(ids[i], ids[i - 1]) << "each takes the counter's next ID";
    }
  }
  EXPECT_GT(database->GetNextIndexID(false), ids.back());
  database->Close();
}

TEST_P(KeyValueMaintenance, AStoreIsFoundByNameAndIDUntilItLeavesTheDatabase) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_KeyValue> store = database->CreateKeyValue(String(u"gone"), 0);
  smart_ptr<I_KeyValue> other = database->CreateKeyValue(String(u"kept"), 0);
  int32_t const id = Ex(store).get_ID();
  EXPECT_EQ(database->GetKeyValueByID(id).get(), store.get());
  EXPECT_EQ(database->GetKeyValueByID(Ex(other).get_ID()).get(), other.get());
  Ex(store).ThrowOut();
  database->RemoveKeyValue(store.get());
  store = nullptr;
  {
    StWarningsModeSaver const quiet;
    EXPECT_FALSE(database->get_KeyValue(String(u"gone"))) << "the name leaves with the store";
    EXPECT_FALSE(database->GetKeyValueByID(id));
  }
  EXPECT_EQ(database->get_KeyValue(String(u"kept")).get(), other.get());
  database->Close();
}

// A store's pair operations take pairs on a read-only database, whose
// close then refuses to write them: the close goes on past that store and
// closes every other store and the storage, with or without a journal,
// reporting the refusal; the files open again, by the same object or
// another, as they were, without the pair of that session.
TEST_P(KeyValueMaintenance, AStoreRefusedAtTheCloseLeavesNothingOpen) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> lefts = MakeTable(*database, u"lefts");
  Ex(database->CreateKeyValue(String(u"first"), 0)).Insert(String(u"k"), Text(u"v").get());
  Ex(database->CreateKeyValue(String(u"second"), 0)).Insert(String(u"k"), Text(u"v").get());
  Ex(Native(lefts).CreateKeyValue(String(u"notes"), 0)).Insert(String(u"1.k"), Text(u"v").get());
  lefts = nullptr;
  database->Close();

  auto expectAsBefore = [](Database& opened) {
    EXPECT_EQ(ValueAt(opened.get_KeyValue(String(u"first")), u"k"), "v");
    EXPECT_EQ(ValueAt(opened.get_KeyValue(String(u"first")), u"lost"), "") << "the refused pair is not kept";
    EXPECT_EQ(Ex(opened.get_KeyValue(String(u"first"))).get_PairCount(), 1u);
    EXPECT_EQ(ValueAt(opened.get_KeyValue(String(u"second")), u"k"), "v");
    EXPECT_EQ(ValueAt(Native(opened.get_Table(String(u"lefts"))).get_KeyValue(String(u"notes")), u"1.k"),
              "v");
  };
  for (bool const journaled : {true, false}) {
    SCOPED_TRACE(journaled ? "journaled" : "without a journal");
    database->Open();
    if (!journaled) database->put_Journaled(false);
    database->put_IsReadOnly(true);
    std::vector<std::pair<char const*, smart_ptr<I_KeyValue>>> const stores = {
        {"first", database->get_KeyValue(String(u"first"))},
        {"second", database->get_KeyValue(String(u"second"))},
        {"notes", Native(database->get_Table(String(u"lefts"))).get_KeyValue(String(u"notes"))},
    };
    for (auto const& [name, store] : stores) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(store);
    }
    Ex(stores[0].second).Insert(String(u"lost"), Text(LongText(u'x')).get());
    EXPECT_EQ(ErrorOf([&] { database->Close(); }), ERR_OS_FILE_READ_ONLY);
    EXPECT_FALSE(database->get_IsOpen()) << "the storage closed";
    for (auto const& [name, store] : stores) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(Ex(store).get_IsOpen());
    }

    smart_ptr<Database> other = OnDisk();
    other->Open();
    EXPECT_FALSE(other->get_IsReadOnly()) << "the files' locks were let go";
    expectAsBefore(*other);
    other->Close();
    other = nullptr;

    database->put_IsReadOnly(false);
    database->Open();
    expectAsBefore(*database);
    if (!journaled) database->put_Journaled(true);
    database->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, KeyValueMaintenance,
                         ::testing::Values(Case{Reopen::kSameObject, false}, Case{Reopen::kSameObject, true}),
                         CaseName);

}  // namespace
}  // namespace key_value_reopen_test
}  // namespace tqr
