// The key-value factories: which store each kind and owner gets.
#include "zkernel/catalog/key_values/key_value_factory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/real_table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

class MadeStore final : public UnknownImpl<I_KeyValue> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_KeyValue::kInterfaceId, FaceOffset<I_KeyValue>(this)}, {0, 0}};
    return kTable;
  }
};

class KeyValueFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    sMade.reset();
    mPrevious = SetKeyValueConstructor([](KeyValueDefinition const& store) {
      sMade = store;
      return smart_ptr<I_KeyValue>(new MadeStore());
    });
  }
  void TearDown() override { SetKeyValueConstructor(mPrevious); }

  static inline std::optional<KeyValueDefinition> sMade;
  KeyValueConstructor mPrevious = nullptr;
};

TEST_F(KeyValueFactory, KindsGiveTheirStoreOrAreRefused) {
  struct Case {
    int32_t kind;
    std::optional<KEYVALUE_KIND> made;
    uint32_t refusal;
    const char* text;
  };
  const Case cases[] = {
      {0, std::nullopt, ERR_KEYVALUE_ERROR, ""},
      {1, kKeyValue_Default, 0, ""},
      {2, kKeyValue_WithKey, 0, ""},
      {3, kKeyValue_ForTables, 0, ""},
      {4, std::nullopt, ERR_FEATURE_NOT_SUPPORTED, "Create KeyValue_ForTable"},
      {5, std::nullopt, ERR_FEATURE_NOT_SUPPORTED, "Create KeyValue_ForLink"},
      {6, std::nullopt, 0, ""},
      {-1, std::nullopt, 0, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.kind);
    sMade.reset();
    smart_ptr<I_KeyValue> store;
    uint32_t code = 0;
    std::string text;
    try {
      store = MakeKeyValueOfKind(nullptr, String(u"kv"), c.kind, 4);
    } catch (xException const& error) {
      code = error.get_ErrorCode();
      text = error.get_Param(1).getBufferUtf8();
    }
    EXPECT_EQ(code, c.refusal);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(static_cast<bool>(store), c.made.has_value());
    ASSERT_EQ(sMade.has_value(), c.made.has_value());
    if (!c.made) continue;
    EXPECT_EQ(sMade->mKind, *c.made);
    EXPECT_EQ(sMade->mAttributes, 0u);
    EXPECT_EQ(sMade->mID, 4);
    EXPECT_EQ(sMade->mItemCode, kKeyValueItemCode);
  }
}

TEST_F(KeyValueFactory, AKeyStructureChoosesTheStoreWithKey) {
  MakeKeyValue(nullptr, String(u"plain"), nullptr, 3, 1);
  ASSERT_TRUE(sMade);
  EXPECT_EQ(sMade->mKind, kKeyValue_Default);
  EXPECT_EQ(sMade->mAttributes, 3u);
  smart_ptr<I_Unknown> key(new PropertyContainer());
  MakeKeyValue(nullptr, String(u"keyed"), key, 0, 2);
  EXPECT_EQ(sMade->mKind, kKeyValue_WithKey);
  EXPECT_EQ(sMade->mKeyStructure.get(), key.get());
  EXPECT_EQ(sMade->mName, String(u"keyed"));
}

TEST_F(KeyValueFactory, OwnedStoresKeepTheirOwnerAndItemCode) {
  test::RealTable table;
  MakeKeyValueForTable(table.get(), String(u"t"), 1, 5);
  ASSERT_TRUE(sMade);
  EXPECT_EQ(sMade->mKind, kKeyValue_ForTable);
  EXPECT_EQ(sMade->mDatabase, static_cast<I_Database*>(&table.database()));
  EXPECT_EQ(sMade->mOwner.get(), static_cast<I_Unknown*>(table.get().get()));
  EXPECT_EQ(sMade->mItemCode, kKeyValueForTableItemCode);
  EXPECT_FALSE(sMade->mKeyStructure);
  MakeKeyValueForLink(nullptr, nullptr, String(u"l"), 1, 6);
  EXPECT_EQ(sMade->mKind, kKeyValue_ForLink);
  EXPECT_EQ(sMade->mItemCode, kKeyValueForLinkItemCode);
}

TEST(KeyValueFactoryWithoutStores, StoresAreNotSupportedYet) {
  KeyValueConstructor previous = SetKeyValueConstructor(nullptr);
  try {
    MakeKeyValueOfKind(nullptr, String(u"kv"), kKeyValue_WithKey, 1);
    ADD_FAILURE() << "made";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_Param(1), String(u"KeyValue_WithKey"));
  }
  SetKeyValueConstructor(previous);
}

}  // namespace
}  // namespace tqr
