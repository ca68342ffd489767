// Hostile inputs for the XML table dump fuzz entry, so every test run
// exercises it: empty and cut files, stray signatures, entity tricks,
// deep nesting, overlong markup, odd values, stores, pairs and custom
// properties of hostile forms, and cut or garbled copies of sound dumps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/xml_dump/xml_table_dump_fuzz_entry.h"
#include "support/kernel_environment.h"
#include "zshared/values/core/type_names.h"

namespace tqr {
namespace {

int Feed(uint8_t options, std::string const& text) {
  std::vector<uint8_t> bytes(1, options);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return fuzz::FuzzXmlTableDump(bytes.data(), bytes.size());
}

std::string const kSound =
    "\xEF\xBB\xBF<BaseObject>\n"
    "\t<BaseObjectDesc Name=\"fuzz\" TableKind=\"Permanent\">\n"
    "\t\t<FieldCount>1</FieldCount>\n"
    "\t\t<FieldDesc Name=\"extra\">\n\t\t\t<Type>VarChar</Type>\n\t\t\t<MaxLength>5</MaxLength>\n"
    "\t\t</FieldDesc>\n"
    "\t</BaseObjectDesc>\n"
    "\t<BaseObjectData Name=\"fuzz\">\n"
    "\t\t<RecordCount>2</RecordCount>\n"
    "\t\t<Record>\n\t\t\t<f n=\"RecID\">1</f>\n\t\t\t<f n=\"n\">7</f>\n"
    "\t\t\t<f n=\"s\"><![CDATA[a&lt;b]]></f>\n\t\t\t<f n=\"b\">00 FF\n</f>\n"
    "\t\t\t<f n=\"p\">\n\t\t\t\t41 42\n\t\t\t</f>\n\t\t\t<f n=\"x\">1.5</f>\n\t\t</Record>\n"
    "\t\t<Record>\n\t\t\t<f n=\"extra\">abcde</f>\n\t\t</Record>\n"
    "\t</BaseObjectData>\n"
    "</BaseObject>";

// A store with custom properties and pairs of several value kinds; the
// entry's table has no database, so its keys are cut at ':'.
std::string const kStore =
    "<BaseObject>\n"
    "\t<BaseObjectDesc Name=\"fuzz\" TableKind=\"Permanent\">\n"
    "\t\t<CustomProperty owner=\"me &amp; you\">\n\t\t</CustomProperty>\n"
    "\t\t<FieldDesc Name=\"k\">\n\t\t\t<Type>Long</Type>\n"
    "\t\t\t<CustomProperty label=\"x\">\n\t\t\t</CustomProperty>\n\t\t</FieldDesc>\n"
    "\t\t<KeyValueCount>1</KeyValueCount>\n"
    "\t\t<KeyValue Name=\"notes\" Compressed=\"1\">\n"
    "\t\t\t<CustomProperty purpose=\"memo\">\n\t\t\t</CustomProperty>\n"
    "\t\t</KeyValue>\n"
    "\t</BaseObjectDesc>\n"
    "\t<BaseObjectData Name=\"fuzz\">\n"
    "\t\t<Record>\n\t\t\t<f n=\"RecID\">5</f>\n\t\t\t<f n=\"n\">1</f>\n\t\t</Record>\n"
    "\t\t<Record>\n\t\t\t<f n=\"RecID\">9</f>\n\t\t</Record>\n"
    "\t\t<kv n=\"notes\">\n\t\t\t<Key>5:a&lt;b</Key>\n"
    "\t\t\t<Value>13 06 00 00 00 78 00 26 00 79 00</Value>\n\t\t</kv>\n"
    "\t\t<kv n=\"notes\">\n\t\t\t<Key>9:n</Key>\n\t\t\t<Value>08 FE FF FF FF</Value>\n\t\t</kv>\n"
    "\t\t<kv n=\"notes\">\n\t\t\t<Key>9:d</Key>\n\t\t\t<Value>0D 00 00 00 00 00 00 F8 3F</Value>\n"
    "\t\t</kv>\n"
    "\t\t<kv n=\"notes\">\n\t\t\t<Key>5:nothing</Key>\n\t\t\t<Value></Value>\n\t\t</kv>\n"
    "\t</BaseObjectData>\n"
    "</BaseObject>";

TEST(XmlTableDumpFuzzSeeds, HostileFilesAreLoadedOrRefused) {
  struct Seed {
    char const* name;
    uint8_t options;
    std::string text;
  };
  std::vector<Seed> const seeds = {
      {"empty", 0, ""},
      {"a sound dump", 1, kSound},
      {"a UTF-16 signature and one byte", 2, "\xFF\xFE<"},
      {"a UTF-32 signature alone", 5, std::string("\xFF\xFE\0\0", 4)},
      {"big-endian named, odd bytes", 4, std::string("\0<\0B\0", 5)},
      {"deep nesting", 1, std::string(20000, '<') + "a>"},
      {"deeply nested elements", 1,
       [] {
         std::string text = "<BaseObject><BaseObjectData Name=\"x\">";
         for (int i = 0; i < 5000; ++i) text += "<Record>";
         return text;
       }()},
      {"a huge value", 1,
       "<BaseObject><BaseObjectData><Record><f n=\"s\">" + std::string(200000, 'v') +
           "</f></Record></BaseObjectData></BaseObject>"},
      {"values past the fields' limits", 1,
       "<BaseObject><BaseObjectData><Record><f n=\"n\">99999999999999999999</f><f n=\"b\">" +
           std::string(300, 'A') + "</f><f n=\"x\">nan</f><f n=\"s\">" + std::string(100, 's') +
           "</f></Record></BaseObjectData></BaseObject>"},
      {"a huge maximal length", 1,
       "<BaseObject><BaseObjectDesc><FieldDesc "
       "Name=\"big\"><Type>String</Type><MaxLength>2147483647</MaxLength>"
       "</FieldDesc><FieldDesc Name=\"big2\"><Type>VarBinary</Type><MaxLength>-1</MaxLength></FieldDesc>"
       "<FieldDesc Name=\"arr\"><Type>Array</Type><ArrayItemsType>Long</ArrayItemsType>"
       "<ArrayItemsCount>4294967295</ArrayItemsCount></FieldDesc></BaseObjectDesc></BaseObject>"},
      {"bad hex", 1,
       "<BaseObject><BaseObjectData><Record><f n=\"b\">zz 1</f><f n=\"p\">G</f></Record>"
       "</BaseObjectData></BaseObject>"},
      {"a records element ends the description", 1,
       "<BaseObject><BaseObjectDesc><Record><f n=\"n\">1</f></Record></BaseObjectData></BaseObject>"},
      {"character references out of range", 1,
       "<BaseObject><BaseObjectData><Record><f "
       "n=\"s\">&#0;&#x110000;</f></Record></BaseObjectData></BaseObject>"},
      {"Shift_JIS named", 7, "<BaseObject><BaseObjectData><Record><f n=\"s\">\x93\xFA</f></Record>"},
      {"a store and its pairs", 1, kStore},
      {"pairs of a store that is not there", 1,
       "<BaseObject><BaseObjectData><Record><f n=\"RecID\">1</f></Record><kv n=\"none\"><Key>1.a</Key>"
       "<Value>08 01 00 00 00</Value></kv></BaseObjectData></BaseObject>"},
      {"stores and pairs of hostile forms", 1,
       "<BaseObject><BaseObjectDesc><KeyValue/><KeyValue Name=\"s\" Compressed=\"x\"><KeyValue/></KeyValue>"
       "<KeyValue Name=\"s\" Compressed=\"0\"/><KeyValue Name=\"\" Compressed=\"1\"/></BaseObjectDesc>"
       "<BaseObjectData><Record><f n=\"RecID\">1</f></Record><kv n=\"s\"><Key>1:a</Key><Key>1:b</Key>"
       "<Value>FF FF FF FF FF FF</Value></kv><kv n=\"s\"><Key>99999999999:a</Key></kv><kv n=\"s\"><Key>"
       "::::::::::</Key></kv><kv n=\"s\"><Value>08</Value></kv><kv n=\"s\"><kv n=\"s\"><Key>1:x</Key></kv>"
       "</kv></BaseObjectData></BaseObject>"},
      {"custom properties of hostile names", 1,
       "<BaseObject><BaseObjectDesc><CustomProperty Name=\"x\"/><CustomProperty/><CustomProperty "
       "a=\"1\" b=\"2\"/><FieldDesc Name=\"q\"><Type>Long</Type><CustomProperty ID=\"7\"/><CustomProperty/>"
       "</FieldDesc></BaseObjectDesc></BaseObject>"},
      {"full-text indexes", 1,
       "<BaseObject><BaseObjectDesc><FtsIndex Name=\"f\" FieldCount=\"1\" Field1=\"s\" Analyzer=\"\" "
       "Language=\"\"/><FtsIndex Name=\"g\" FieldCount=\"4294967295\"/><FtsIndex Name=\"h\" "
       "FieldCount=\"-1\" Field1=\"zz\"/></BaseObjectDesc></BaseObject>"},
  };
  for (Seed const& seed : seeds) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(Feed(seed.options, seed.text), 0);
  }
  // A description of each kind of field with every child, and a record.
  for (uint32_t type = 0; type <= 41; ++type) {
    std::string const name = TypeCode2String(type, "en_US").getBufferUtf8();
    SCOPED_TRACE(name);
    EXPECT_EQ(Feed(1, "<BaseObject><BaseObjectDesc><FieldDesc Name=\"f\"><Type>" + name +
                          "</Type><Indexed>1</Indexed><Unique>1</Unique><IndexByWords>1</IndexByWords>"
                          "<Method>n + 1</Method><MaxLength>3</MaxLength><Target>fuzz</Target>"
                          "<SegmentSize>1</SegmentSize><ArrayItemsType>Long</ArrayItemsType>"
                          "<ArrayItemsCount>2</ArrayItemsCount><Precision>99</Precision><Scale>-1</Scale>"
                          "<DefaultValue>zz</DefaultValue><DefaultExpression>1 +</DefaultExpression>"
                          "</FieldDesc></BaseObjectDesc><BaseObjectData><Record><f n=\"f\">41 42</f></Record>"
                          "</BaseObjectData></BaseObject>"),
              0);
  }
  // A pair of each payload type code, with too few bytes and with plenty.
  for (int code = 0; code < 64; ++code) {
    SCOPED_TRACE("payload code " + std::to_string(code));
    char const* const digits = "0123456789ABCDEF";
    std::string const head = std::string(1, digits[code >> 4]) + digits[code & 15];
    for (std::string const& value :
         {head + " 01", head + " 10 00 00 00 41 00 42 00 43 00 44 00 45 00 46 00 47 00 48 00"})
      EXPECT_EQ(Feed(1, "<BaseObject><BaseObjectDesc><KeyValue Name=\"s\" Compressed=\"" +
                            std::to_string(code % 2) +
                            "\"/></BaseObjectDesc><BaseObjectData><Record><f n=\"RecID\">1</f></Record><kv "
                            "n=\"s\"><Key>1:k</Key><Value>" +
                            value + "</Value></kv></BaseObjectData></BaseObject>"),
                0);
  }
  // Cut and garbled copies of the sound dumps.
  std::mt19937 random(12345);
  for (size_t cut = 0; cut < kSound.size(); cut += 97) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EQ(Feed(1, kSound.substr(0, cut)), 0);
  }
  for (size_t cut = 0; cut < kStore.size(); cut += 61) {
    SCOPED_TRACE("store cut at " + std::to_string(cut));
    EXPECT_EQ(Feed(1, kStore.substr(0, cut)), 0);
  }
  for (int round = 0; round < 32; ++round) {
    std::string garbled = round % 2 ? kStore : kSound;
    for (int k = 0; k < 4; ++k) garbled[random() % garbled.size()] = static_cast<char>(random() % 256);
    SCOPED_TRACE("garbled round " + std::to_string(round));
    EXPECT_EQ(Feed(static_cast<uint8_t>(round % 8), garbled), 0);
  }
}

}  // namespace
}  // namespace tqr
