#include "zkernel/catalog/schema/stored_property.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// A schema definition in memory.
class MemoryStorage : public I_SchemaStorage {
 public:
  void PutString(uint32_t id, String const& value) override { strings[id] = Utf8(value); }
  void PutLong(uint32_t id, int32_t value) override { longs[id] = value; }
  void PutLongText(uint32_t id, String const& value) override { texts[id] = Utf8(value); }
  String GetString(uint32_t id) const override {
    auto it = strings.find(id);
    return it == strings.end() ? String() : String(it->second.c_str());
  }
  String GetLongText(uint32_t id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? String() : String(it->second.c_str());
  }
  bool get_IsReadOnly() const override { return readOnly; }

  std::map<uint32_t, std::string> strings;
  std::map<uint32_t, std::string> texts;
  std::map<uint32_t, int32_t> longs;
  bool readOnly = false;
};

TEST(StoredProperty, ValuesAreKeptAsText) {
  smart_ptr<StoredProperty> property(new StoredProperty(String(u"owner")));
  EXPECT_EQ(property->get_Type(), kPropString);
  EXPECT_FALSE(property->Clone());
  property->put_Long(42);
  EXPECT_EQ(Utf8(property->get_String()), "42");
  EXPECT_TRUE(property->get_Boolean());
  property->put_String(String(u"abc"));
  EXPECT_FALSE(property->get_Boolean());
  EXPECT_EQ(property->get_Long(), 0);
  property->put_Boolean(true);
  EXPECT_EQ(Utf8(property->get_String()), "1");
  property->put_String(static_cast<char16_t const*>(nullptr));
  EXPECT_EQ(Utf8(property->get_String()), "1");
}

TEST(StoredProperty, AnswersAsAPropertyAndAsASchemaObject) {
  smart_ptr<StoredProperty> property(new StoredProperty(String(u"owner")));
  EXPECT_EQ(property->QueryInterface(kIID_I_Property), static_cast<I_Property*>(property.get()));
  EXPECT_EQ(property->QueryInterface(kIID_I_SchemaStorable),
            static_cast<I_SchemaStorable_Impl*>(property.get()));
}

TEST(StoredProperty, LongValuesAreStoredAsLongTextAndReadBackEqual) {
  for (int length : {503, 504}) {
    SCOPED_TRACE(length);
    MemoryStorage storage;
    smart_ptr<StoredProperty> written(new StoredProperty(String(u"note")));
    written->put_SchemaStorage(&storage);
    written->put_String(String(std::string(static_cast<size_t>(length), 'n').c_str()));
    written->WriteDefinition();
    EXPECT_EQ(storage.longs.at(StoredProperty::kValueTypeId), 19);
    EXPECT_EQ(storage.strings.at(StoredProperty::kNameId), "note");
    EXPECT_EQ(storage.texts.contains(StoredProperty::kValueId), length > 503);

    smart_ptr<StoredProperty> read(new StoredProperty(String()));
    read->put_SchemaStorage(&storage);
    read->ReadDefinition();
    EXPECT_EQ(Utf8(read->get_Name()), "note");
    EXPECT_EQ(read->get_String().length(), length);
  }
}

TEST(StoredProperty, AReadOnlyDatabaseKeepsTheValue) {
  MemoryStorage storage;
  smart_ptr<StoredProperty> property(new StoredProperty(String(u"owner")));
  property->put_SchemaStorage(&storage);
  property->put_String(String(u"before"));
  storage.readOnly = true;
  try {
    property->put_Long(7);
    ADD_FAILURE() << "a read-only database took a new value";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_READ_ONLY);
  }
  EXPECT_THROW(property->put_Boolean(false), xDBError);
  EXPECT_EQ(Utf8(property->get_String()), "before");
}

TEST(StoredProperty, WithoutAStorageNothingIsWritten) {
  smart_ptr<StoredProperty> property(new StoredProperty(String(u"owner")));
  property->put_String(String(u"x"));
  property->WriteDefinition();
  property->ReadDefinition();
  EXPECT_EQ(Utf8(property->get_String()), "x");
}

}  // namespace
}  // namespace tqr
