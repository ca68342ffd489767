// Hostile inputs for the XML table dump fuzz entry, so every test run
// exercises it: empty and cut files, stray signatures, entity tricks,
// deep nesting, overlong markup, odd values, and cut or garbled copies of a
// sound dump.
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
  // Cut and garbled copies of the sound dump.
  std::mt19937 random(12345);
  for (size_t cut = 0; cut < kSound.size(); cut += 97) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EQ(Feed(1, kSound.substr(0, cut)), 0);
  }
  for (int round = 0; round < 16; ++round) {
    std::string garbled = kSound;
    for (int k = 0; k < 4; ++k) garbled[random() % garbled.size()] = static_cast<char>(random() % 256);
    SCOPED_TRACE("garbled round " + std::to_string(round));
    EXPECT_EQ(Feed(static_cast<uint8_t>(round % 8), garbled), 0);
  }
}

}  // namespace
}  // namespace tqr
