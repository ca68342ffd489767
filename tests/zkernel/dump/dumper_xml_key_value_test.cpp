// The key-value stores and custom properties of a table in its XML dump:
// the bytes written, the round trip into an empty table and into one that
// has records already, and the documents the loader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_fixture.h"
#include "support/error_of.h"
#include "zkernel/dump/dumpable_xml_custom_property.h"
#include "zkernel/dump/dumpable_xml_key_value.h"
#include "zkernel/key_values/i_key_value_ex.h"
#include "zkernel/schema/schema_storable.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::FileText;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

I_KeyValueEx& Ex(smart_ptr<I_KeyValue> const& store) {
  return *static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kInterfaceId));
}

smart_ptr<I_Value> KeyOf(I_KeyValueEx& store, uint32_t record, char16_t const* text) {
  smart_ptr<I_Value> key = store.MakeNewKeyHolder();
  auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_ValueCompound));
  parts->get_SubValue(1)->put_ULong(record);
  parts->get_SubValue(2)->put_String(String(text));
  return key;
}

// "<null>" for NULL, "-" for an absent pair, else the value's text.
std::string ValueAt(I_KeyValueEx& store, uint32_t record, char16_t const* text) {
  smart_ptr<I_Value> const value = store.Get(KeyOf(store, record, text).get());
  if (!value) return "-";
  return value->get_IsNull() ? "<null>" : Utf8(value->get_String());
}

// Every pair as "record;text=value", in key order.
std::vector<std::string> Pairs(I_KeyValueEx& store) {
  std::vector<std::string> pairs;
  smart_ptr<I_KeyValueIterator> walk = store.MakeNewIterator();
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  for (bool more = walk->GetFirst(key, value); more; more = walk->GetNext(key, value))
    pairs.push_back(Utf8(store.KeyToString(key)) + "=" +
                    (!value || value->get_IsNull() ? std::string("<null>") : Utf8(value->get_String())));
  return pairs;
}

void SetProperty(I_Unknown* object, char16_t const* name, char16_t const* value) {
  I_SchemaStorable_Impl* storable = SchemaStorableOf(object);
  ASSERT_NE(storable, nullptr);
  storable->get_SchemaProperties()->Add(
      smart_ptr<I_Property>(new PropertyString(String(name), String(value))));
}

// The custom properties of the object as "name=value".
std::vector<std::string> Properties(I_Unknown* object) {
  std::vector<std::string> found;
  smart_ptr<I_PropertyContainer> const properties = SchemaStorableOf(object)->get_SchemaProperties();
  for (uint32_t i = 1; i <= properties->get_Count(); ++i)
    found.push_back(Utf8(properties->get_Property(i)->get_Name()) + "=" +
                    Utf8(properties->get_Property(i)->get_String()));
  return found;
}

class DumpKeyValues : public test::DumpFixture {
 protected:
  // A table of one VarChar field with three records and a store "notes"
  // whose pairs hold values of several kinds.
  smart_ptr<Table> WithStore(char16_t const* name) {
    smart_ptr<Table> table = MakeTable(name);
    table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, test::Options({test::MaxLen(10)}));
    Add(*table, {"one"});
    Add(*table, {"two"});
    Add(*table, {"three"});
    smart_ptr<I_KeyValue> store = table->CreateKeyValue(String(u"notes"));
    I_KeyValueEx& notes = Ex(store);
    notes.Insert(KeyOf(notes, 1, u"n").get(), smart_ptr<I_Value>(toValue_long(-2)).get());
    notes.Insert(KeyOf(notes, 1, u"a<b").get(), smart_ptr<I_Value>(toValue_varchar(String(u"x&y"))).get());
    notes.Insert(KeyOf(notes, 3, u"d").get(), smart_ptr<I_Value>(toValue_double(1.5)).get());
    notes.Insert(KeyOf(notes, 3, u"nothing").get(), nullptr);
    return table;
  }
  std::string Dumped(Table& table, EDumpData content, bool formatted = true) {
    table.Dump(Location("t.xml"), kDumpXml, content, formatted, kOS_Unix, "UTF-8");
    return FileText(Path("t.xml"));
  }
  std::optional<xException> Load(Table& table, std::string const& document) {
    test::WriteBytes(mFolder / "l.xml", document);
    try {
      table.LoadDump(Location("l.xml"), kDumpXml, "UTF-8");
    } catch (xException const& error) {
      return error;
    }
    return std::nullopt;
  }
};

TEST_F(DumpKeyValues, TheBytesOfAStoreAndItsPairs) {
  smart_ptr<Table> table = WithStore(u"things");
  std::string const text = Dumped(*table, kDumpStructureAndRecords);
  EXPECT_NE(text.find("\t\t<KeyValueCount>1</KeyValueCount>\n"
                      "\t\t<KeyValue Name=\"notes\" Compressed=\"0\">\n"
                      "\t\t</KeyValue>\n"
                      "\t</BaseObjectDesc>\n"),
            std::string::npos)
      << text;
  // Keys in key order, their parts joined by the database's delimiter; the
  // values' stored bytes: the payload's type code and its binary form
  // (String: a byte count and UTF-16 units; Long and Double little-endian).
  std::string const pairs =
      "\t\t</Record>\n"
      "\t\t<kv n=\"notes\">\n"
      "\t\t\t<Key>1.a&lt;b</Key>\n"
      "\t\t\t<Value>13 06 00 00 00 78 00 26 00 79 00</Value>\n"
      "\t\t</kv>\n"
      "\t\t<kv n=\"notes\">\n"
      "\t\t\t<Key>1.n</Key>\n"
      "\t\t\t<Value>08 FE FF FF FF</Value>\n"
      "\t\t</kv>\n"
      "\t\t<kv n=\"notes\">\n"
      "\t\t\t<Key>3.d</Key>\n"
      "\t\t\t<Value>0D 00 00 00 00 00 00 F8 3F</Value>\n"
      "\t\t</kv>\n"
      "\t\t<kv n=\"notes\">\n"
      "\t\t\t<Key>3.nothing</Key>\n"
      "\t\t\t<Value></Value>\n"
      "\t\t</kv>\n"
      "\t</BaseObjectData>\n"
      "</BaseObject>";
  ASSERT_GE(text.size(), pairs.size());
  EXPECT_EQ(text.substr(text.size() - pairs.size()), pairs);
  // Unformatted, the same with no indentation and no line breaks; a
  // temporary store is counted and not written.
  smart_ptr<I_KeyValue> memo = table->CreateKeyValue(String(u"memo"), kKeyValueAttr_RAM);
  Ex(memo).Insert(KeyOf(Ex(memo), 2, u"m").get(), smart_ptr<I_Value>(toValue_long(1)).get());
  std::string const flat = Dumped(*table, kDumpStructureAndRecords, false);
  EXPECT_NE(flat.find("<KeyValueCount>2</KeyValueCount><KeyValue Name=\"notes\" Compressed=\"0\"></KeyValue>"
                      "</BaseObjectDesc>"),
            std::string::npos)
      << flat;
  EXPECT_NE(flat.find("</Record><kv n=\"notes\"><Key>1.a&lt;b</Key><Value>13 06 00 00 00 78 00 26 00 79 "
                      "00</Value></kv><kv n=\"notes\"><Key>1.n</Key>"),
            std::string::npos)
      << flat;
  EXPECT_EQ(flat.find("memo"), std::string::npos) << flat;
}

TEST_F(DumpKeyValues, AStoreComesBackWithItsPairsAndProperties) {
  smart_ptr<Table> source = WithStore(u"things");
  smart_ptr<I_KeyValue> notes = source->get_KeyValue(String(u"notes"));
  Ex(notes).put_Compressed(true);
  SetProperty(static_cast<I_Table*>(source.get()), u"owner", u"a \"quoted\" <owner> & co\nnext line");
  SetProperty(source->get_Field(1).get(), u"label", u"");
  SetProperty(notes.get(), u"purpose", u"memo");
  std::vector<std::string> const pairs = Pairs(Ex(notes));
  ASSERT_EQ(pairs.size(), 4u);
  for (bool formatted : {true, false}) {
    SCOPED_TRACE(formatted ? "formatted" : "unformatted");
    Dumped(*source, kDumpStructureAndRecords, formatted);
    smart_ptr<Table> copy = MakeTable(u"copy");
    copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
    EXPECT_EQ(Rows(*copy), Rows(*source));
    ASSERT_EQ(copy->get_KeyValueCount(), 1u);
    smart_ptr<I_KeyValue> const loaded = copy->get_KeyValue(1);
    EXPECT_EQ(Ex(loaded).get_Name(), String(u"notes"));
    EXPECT_TRUE(Ex(loaded).get_Compressed());
    EXPECT_EQ(Pairs(Ex(loaded)), pairs);
    EXPECT_EQ(ValueAt(Ex(loaded), 1, u"n"), "-2");
    EXPECT_EQ(ValueAt(Ex(loaded), 3, u"nothing"), "<null>");
    EXPECT_EQ(Properties(static_cast<I_Table*>(copy.get())),
              std::vector<std::string>{"owner=a \"quoted\" <owner> & co\nnext line"});
    EXPECT_EQ(Properties(copy->get_Field(1).get()), std::vector<std::string>{"label="});
    EXPECT_EQ(Properties(loaded.get()), std::vector<std::string>{"purpose=memo"});
    mDatabase->DropTable(smart_ptr<I_Table>(copy.get()));
  }
}

TEST_F(DumpKeyValues, PairsFollowTheirRecordsIntoATableThatHasRecords) {
  smart_ptr<Table> source = WithStore(u"things");
  Dumped(*source, kDumpRecordsOnly);
  smart_ptr<Table> target = MakeTable(u"target");
  target->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, test::Options({test::MaxLen(10)}));
  Add(*target, {"kept"});
  Add(*target, {"kept too"});
  smart_ptr<I_KeyValue> store = target->CreateKeyValue(String(u"notes"));
  Ex(store).Insert(KeyOf(Ex(store), 1, u"n").get(), smart_ptr<I_Value>(toValue_long(99)).get());
  target->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  EXPECT_EQ(Rows(*target), (std::vector<std::string>{"kept", "kept too", "one", "two", "three"}));
  // The dump's records 1 and 3 are now 3 and 5.
  EXPECT_EQ(Pairs(Ex(store)), (std::vector<std::string>{"1.n=99", "3.a<b=x&y", "3.n=-2",
                                                        "5.d=       1.500000", "5.nothing=<null>"}));
}

}  // namespace
}  // namespace tqr
