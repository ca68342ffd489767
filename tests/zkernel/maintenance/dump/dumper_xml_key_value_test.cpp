// The key-value stores and custom properties of a table in its XML dump:
// the bytes written, the round trip into an empty table and into one that
// has records already, and the documents the loader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_fixture.h"
#include "support/error_of.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/maintenance/dump/dumpable_xml_custom_property.h"
#include "zkernel/maintenance/dump/dumpable_xml_key_value.h"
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

TEST_F(DumpKeyValues, CustomPropertiesStandInsideTheirObjects) {
  smart_ptr<Table> table = WithStore(u"things");
  SetProperty(static_cast<I_Table*>(table.get()), u"owner", u"a & \"b\"\n");
  SetProperty(static_cast<I_Table*>(table.get()), u"level", u"2");
  SetProperty(table->get_Field(1).get(), u"label", u"<x>");
  SetProperty(table->get_KeyValue(String(u"notes")).get(), u"purpose", u"memo");
  EXPECT_EQ(Dumped(*table, kDumpStructureOnly),
            "\xEF\xBB\xBF<BaseObject>\n"
            "\t<BaseObjectDesc Name=\"things\" TableKind=\"Permanent\">\n"
            "\t\t<FieldCount>1</FieldCount>\n"
            "\t\t<CustomProperty owner=\"a &amp; &quot;b&quot;&#x0A;\">\n"
            "\t\t</CustomProperty>\n"
            "\t\t<CustomProperty level=\"2\">\n"
            "\t\t</CustomProperty>\n"
            "\t\t<FieldDesc Name=\"s\">\n"
            "\t\t\t<Type>String</Type>\n"
            "\t\t\t<Indexed>0</Indexed>\n"
            "\t\t\t<Unique>0</Unique>\n"
            "\t\t\t<Nullable>1</Nullable>\n"
            "\t\t\t<IndexByWords>0</IndexByWords>\n"
            "\t\t\t<IndexHashed>0</IndexHashed>\n"
            "\t\t\t<MaxLength>10</MaxLength>\n"
            "\t\t\t<CustomProperty label=\"&lt;x&gt;\">\n"
            "\t\t\t</CustomProperty>\n"
            "\t\t</FieldDesc>\n"
            "\t\t<KeyValueCount>1</KeyValueCount>\n"
            "\t\t<KeyValue Name=\"notes\" Compressed=\"0\">\n"
            "\t\t\t<CustomProperty purpose=\"memo\">\n"
            "\t\t\t</CustomProperty>\n"
            "\t\t</KeyValue>\n"
            "\t</BaseObjectDesc>\n"
            "</BaseObject>");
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

// A document of the table's records 1 and 2 and the given pairs.
std::string WithPairs(std::string const& pairs) {
  return "<BaseObject><BaseObjectData Name=\"t\"><Record><f n=\"RecID\">1</f><f n=\"s\">a</f></Record>"
         "<Record><f n=\"RecID\">2</f><f n=\"s\">b</f></Record>" +
         pairs + "</BaseObjectData></BaseObject>";
}

TEST_F(DumpKeyValues, PairsTheStoreCannotTakeAreRefused) {
  struct Case {
    char const* name;
    std::string pairs;
    uint32_t error;
    size_t pairsLoaded;
  };
  std::vector<Case> const cases = {
      {"a sound pair", "<kv n=\"notes\"><Key>2.x</Key><Value>08 01 00 00 00</Value></kv>", 0, 1},
      {"no Value stores NULL", "<kv n=\"notes\"><Key>2.x</Key></kv>", 0, 1},
      {"a store the table does not have", "<kv n=\"other\"><Key>2.x</Key><Value>08</Value><x/></kv>", 0, 0},
      {"three pieces for two parts", "<kv n=\"notes\"><Key>1.a.b</Key><Value></Value></kv>",
       ERR_KEYVALUE_BAD_KEY, 0},
      {"one piece for two parts", "<kv n=\"notes\"><Key>1</Key><Value></Value></kv>", ERR_KEYVALUE_BAD_KEY,
       0},
      {"a record the dump does not hold", "<kv n=\"notes\"><Key>7.a</Key><Value></Value></kv>",
       ERR_TABLE_RECORD_NOT_FOUND, 0},
      {"a record number past 32 bits", "<kv n=\"notes\"><Key>4294967297.a</Key><Value></Value></kv>",
       ERR_TABLE_RECORD_NOT_FOUND, 0},
      {"a record number with more after it", "<kv n=\"notes\"><Key>1x.a</Key><Value></Value></kv>",
       ERR_TABLE_RECORD_NOT_FOUND, 0},
      {"no Key", "<kv n=\"notes\"><Value>08 01 00 00 00</Value></kv>", ERR_XML_PARSER_ERROR, 0},
      {"an overlong key", "<kv n=\"notes\"><Key>1." + std::string(5000, 'k') + "</Key></kv>",
       ERR_XML_PARSER_ERROR, 0},
      {"a payload past its bytes", "<kv n=\"notes\"><Key>1.a</Key><Value>08 01</Value></kv>",
       ERR_VALUE_INVALID, 0},
      {"a payload of no type", "<kv n=\"notes\"><Key>1.a</Key><Value>00 01</Value></kv>",
       ERR_XML_PARSER_ERROR, 0},
      {"a payload type no variant holds", "<kv n=\"notes\"><Key>1.a</Key><Value>26 00</Value></kv>",
       ERR_FEATURE_NOT_SUPPORTED, 0},
      {"a kv without its name", "<kv><Key>1.a</Key></kv>", ERR_XML_PARSER_ERROR, 0},
      {"a store without a name", "<KeyValue/>", ERR_XML_PARSER_ERROR, 0},
      {"a store of a name the table has", "<KeyValue Name=\"notes\" Compressed=\"0\"/>",
       ERR_KEYVALUE_NAME_NOT_UNIQUE, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> table = MakeTable(u"t");
    table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, test::Options({test::MaxLen(10)}));
    smart_ptr<I_KeyValue> store = table->CreateKeyValue(String(u"notes"));
    std::optional<xException> const error = Load(*table, WithPairs(c.pairs));
    EXPECT_EQ(error ? error->get_ErrorCode() : 0u, c.error) << (error ? Utf8(error->get_Param(1)) : "");
    EXPECT_EQ(Pairs(Ex(store)).size(), c.pairsLoaded);
    mDatabase->DropTable(smart_ptr<I_Table>(table.get()));
  }
  // The message names the parts the store has and the pieces the key gave.
  smart_ptr<Table> table = MakeTable(u"t");
  table->CreateKeyValue(String(u"notes"));
  std::optional<xException> const error =
      Load(*table, WithPairs("<kv n=\"notes\"><Key>1.a.b</Key><Value></Value></kv>"));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(Utf8(error->get_Param(1)), "notes");
  EXPECT_EQ(Utf8(error->get_Param(2)), "1.a.b");
  EXPECT_EQ(Utf8(error->get_Param(3)), "Key must contain 2 parts but contains 3.");
}

TEST_F(DumpKeyValues, KeysAndPropertiesThatCannotComeBackRefuseTheDump) {
  struct Case {
    char const* name;
    char16_t const* keyText;
    char16_t const* propertyName;
    char16_t const* propertyValue;
    uint32_t error;
  };
  for (Case const& c : std::vector<Case>{
           {"the key delimiter in a key", u"a.b", u"p", u"v", ERR_KEYVALUE_BAD_KEY},
           {"blanks around a key", u" a", u"p", u"v", ERR_KEYVALUE_BAD_KEY},
           {"a line break in a key", u"a\nb", u"p", u"v", ERR_KEYVALUE_BAD_KEY},
           {"a property name with a blank", u"a", u"two words", u"v", ERR_FEATURE_NOT_SUPPORTED},
           {"a property name that is markup", u"a", u"a=\"x\" b", u"v", ERR_FEATURE_NOT_SUPPORTED},
           {"a property value with a control character", u"a", u"p", u"v\x01", ERR_FEATURE_NOT_SUPPORTED},
           {"a property named like an attribute of a field", u"a", u"Name", u"v", ERR_FEATURE_NOT_SUPPORTED},
           {"a sound key and property", u"a b", u"\u00E9t\u00E9:x", u"\t<&>\r\n\u00E9", 0},
           {"markup and quotes in a key", u"<a&\"b'>&amp;", u"p", u"v", 0},
       }) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> table = MakeTable(u"t");
    table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, test::Options({test::MaxLen(10)}));
    Add(*table, {"a"});
    smart_ptr<I_KeyValue> store = table->CreateKeyValue(String(u"notes"));
    Ex(store).Insert(KeyOf(Ex(store), 1, c.keyText).get(), smart_ptr<I_Value>(toValue_long(1)).get());
    SetProperty(table->get_Field(1).get(), c.propertyName, c.propertyValue);
    // A refused dump leaves the file as it was.
    test::WriteBytes(mFolder / "t.xml", "kept bytes");
    EXPECT_EQ(ErrorOf([&] { Dumped(*table, kDumpStructureAndRecords); }), c.error);
    if (c.error != 0) {
      EXPECT_EQ(FileText(Path("t.xml")), "kept bytes");
    }
    // The pairs stop only dumps that carry them, the properties only those
    // that carry the description.
    bool const keyRefused = c.error == ERR_KEYVALUE_BAD_KEY;
    EXPECT_EQ(ErrorOf([&] { Dumped(*table, kDumpStructureOnly); }), keyRefused ? 0u : c.error);
    EXPECT_EQ(ErrorOf([&] { Dumped(*table, kDumpRecordsOnly); }), keyRefused ? c.error : 0u);
    if (c.error == 0) {
      Dumped(*table, kDumpStructureAndRecords);
      smart_ptr<Table> copy = MakeTable(u"copy");
      copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
      EXPECT_EQ(Pairs(Ex(copy->get_KeyValue(1))), Pairs(Ex(store)));
      EXPECT_EQ(Properties(copy->get_Field(1).get()), Properties(table->get_Field(1).get()));
      mDatabase->DropTable(smart_ptr<I_Table>(copy.get()));
    }
    mDatabase->DropTable(smart_ptr<I_Table>(table.get()));
  }
}

TEST_F(DumpKeyValues, APropertyNamingAnAttributeOfItsObjectIsRefused) {
  smart_ptr<Table> table = MakeTable(u"t");
  std::optional<xException> const error =
      Load(*table,
           "<BaseObject><BaseObjectDesc Name=\"t\"><CustomProperty Name=\"other\"/>"
           "</BaseObjectDesc></BaseObject>");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->get_ErrorCode(), static_cast<uint32_t>(ERR_XML_PARSER_ERROR));
  EXPECT_EQ(table->get_Name(), String(u"t"));
  EXPECT_TRUE(Properties(static_cast<I_Table*>(table.get())).empty());
  // A property of another name is kept in the schema: it is there after a reopen.
  ASSERT_FALSE(Load(*table,
                    "<BaseObject><BaseObjectDesc Name=\"t\"><CustomProperty Note=\"kept &amp; stored\"/>"
                    "<FieldDesc Name=\"f\"><Type>Long</Type><CustomProperty Unit=\"kg\"/></FieldDesc>"
                    "<KeyValue Name=\"kv\" Compressed=\"0\"><CustomProperty Use=\"x\"/></KeyValue>"
                    "</BaseObjectDesc></BaseObject>")
                   .has_value());
  // One without a property names nothing to add: refused.
  std::optional<xException> const empty =
      Load(*table, "<BaseObject><BaseObjectDesc Name=\"t\"><CustomProperty/></BaseObjectDesc></BaseObject>");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->get_ErrorCode(), static_cast<uint32_t>(ERR_XML_PARSER_ERROR));
  mDatabase->Close();
  mDatabase->Open();
  smart_ptr<I_Table> reopened = mDatabase->get_Table(String(u"t"));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(Properties(reopened.get()), std::vector<std::string>{"Note=kept & stored"});
  EXPECT_EQ(Properties(reopened->get_Field(1).get()), std::vector<std::string>{"Unit=kg"});
  auto* reopenedEx = dynamic_cast<I_TableEx*>(reopened.get());
  ASSERT_NE(reopenedEx, nullptr);
  EXPECT_EQ(Properties(reopenedEx->get_KeyValue(String(u"kv")).get()), std::vector<std::string>{"Use=x"});
}

TEST(XmlAttributeNames, TheParserDecides) {
  struct Case {
    char16_t const* name;
    bool valid;
  };
  for (Case const& c : std::vector<Case>{{u"owner", true},
                                         {u"a:b", true},
                                         {u"_x-1.2", true},
                                         {u"\u00E9t\u00E9", true},
                                         {u"", false},
                                         {u"1a", false},
                                         {u"two words", false},
                                         {u"a=\"\" b", false},
                                         {u"a/", false},
                                         {u"\xD800", false}}) {
    SCOPED_TRACE(Utf8(String(c.name)));
    EXPECT_EQ(IsXmlAttributeName(String(c.name)), c.valid);
  }
}

}  // namespace
}  // namespace tqr
