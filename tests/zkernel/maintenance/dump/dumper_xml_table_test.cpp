// The XML dump of one table through its database: the bytes written for a
// small table of every field kind with NULLs, escapes and binary values;
// the content kinds; line ends; encodings; and the round trip into an empty
// table.
#include "zkernel/maintenance/dump/dumper_xml_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "dump_fixture.h"
#include "support/error_of.h"
#include "support/fts_test_engine.h"
#include "support/test_field_methods.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/maintenance/dump/dumpable_xml_custom_property.h"
#include "zkernel/maintenance/dump/dumpable_xml_table.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::FileText;

class DumpTable : public test::DumpFixture {
 protected:
  // Three records: values of every kind with escapes; all NULL but an empty
  // text; plain values.
  smart_ptr<Table> Filled(char16_t const* name) {
    smart_ptr<Table> table = EveryKind(name);
    Add(*table, {"7", "a<b & \"c\"", "0123456789ABCDEFGHIJ", "xyz", "1.5"});
    Add(*table, {nullptr, "", nullptr, nullptr, nullptr});
    Add(*table, {"-3", "plain", nullptr, nullptr, "0"});
    return table;
  }
  std::string Dumped(Table& table, EDumpData content, bool formatted, OS_Type lineEnds,
                     char const* encoding) {
    table.Dump(Location("t.xml"), kDumpXml, content, formatted, lineEnds, encoding);
    return FileText(Path("t.xml"));
  }
};

std::string const kDescription =
    "\t<BaseObjectDesc Name=\"things\" TableKind=\"Permanent\">\n"
    "\t\t<FieldCount>5</FieldCount>\n"
    "\t\t<FieldDesc Name=\"n\">\n"
    "\t\t\t<Type>Long</Type>\n"
    "\t\t\t<Indexed>0</Indexed>\n"
    "\t\t\t<Unique>0</Unique>\n"
    "\t\t\t<Nullable>1</Nullable>\n"
    "\t\t\t<IndexHashed>0</IndexHashed>\n"
    "\t\t</FieldDesc>\n"
    "\t\t<FieldDesc Name=\"s\">\n"
    "\t\t\t<Type>String</Type>\n"
    "\t\t\t<Indexed>0</Indexed>\n"
    "\t\t\t<Unique>0</Unique>\n"
    "\t\t\t<Nullable>1</Nullable>\n"
    "\t\t\t<IndexByWords>0</IndexByWords>\n"
    "\t\t\t<IndexHashed>0</IndexHashed>\n"
    "\t\t\t<MaxLength>40</MaxLength>\n"
    "\t\t</FieldDesc>\n"
    "\t\t<FieldDesc Name=\"b\">\n"
    "\t\t\t<Type>VarBinary</Type>\n"
    "\t\t\t<Indexed>0</Indexed>\n"
    "\t\t\t<Unique>0</Unique>\n"
    "\t\t\t<Nullable>1</Nullable>\n"
    "\t\t\t<IndexHashed>0</IndexHashed>\n"
    "\t\t\t<MaxLength>20</MaxLength>\n"
    "\t\t</FieldDesc>\n"
    "\t\t<FieldDesc Name=\"p\">\n"
    "\t\t\t<Type>BLOB</Type>\n"
    "\t\t\t<Indexed>0</Indexed>\n"
    "\t\t\t<Unique>0</Unique>\n"
    "\t\t\t<Nullable>1</Nullable>\n"
    "\t\t\t<IndexHashed>0</IndexHashed>\n"
    "\t\t\t<Compressed>0</Compressed>\n"
    "\t\t\t<SegmentSize>1024</SegmentSize>\n"
    "\t\t</FieldDesc>\n"
    "\t\t<FieldDesc Name=\"d\">\n"
    "\t\t\t<Type>Double</Type>\n"
    "\t\t\t<Indexed>0</Indexed>\n"
    "\t\t\t<Unique>0</Unique>\n"
    "\t\t\t<Nullable>1</Nullable>\n"
    "\t\t\t<IndexHashed>0</IndexHashed>\n"
    "\t\t\t<Precision>15</Precision>\n"
    "\t\t\t<Scale>6</Scale>\n"
    "\t\t</FieldDesc>\n"
    "\t\t<KeyValueCount>0</KeyValueCount>\n"
    "\t</BaseObjectDesc>\n";

// The text needing escapes goes into CDATA escaped; binary values as hex
// lines ended by LF (directly after the tag; a BLOB on lines of its own one
// tab deeper); NULL gives no element, an empty text an empty one.
std::string const kData =
    "\t<BaseObjectData Name=\"things\">\n"
    "\t\t<RecordCount>3</RecordCount>\n"
    "\t\t<Record>\n"
    "\t\t\t<f n=\"RecID\">1</f>\n"
    "\t\t\t<f n=\"n\">7</f>\n"
    "\t\t\t<f n=\"s\"><![CDATA[a&lt;b &amp; &quot;c&quot;]]></f>\n"
    "\t\t\t<f n=\"b\">30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46\n47 48 49 4A\n</f>\n"
    "\t\t\t<f n=\"p\">\n\t\t\t\t78 79 7A\n\t\t\t</f>\n"
    "\t\t\t<f n=\"d\">1.5</f>\n"
    "\t\t</Record>\n"
    "\t\t<Record>\n"
    "\t\t\t<f n=\"RecID\">2</f>\n"
    "\t\t\t<f n=\"s\" />\n"
    "\t\t</Record>\n"
    "\t\t<Record>\n"
    "\t\t\t<f n=\"RecID\">3</f>\n"
    "\t\t\t<f n=\"n\">-3</f>\n"
    "\t\t\t<f n=\"s\">plain</f>\n"
    "\t\t\t<f n=\"d\">0</f>\n"
    "\t\t</Record>\n"
    "\t</BaseObjectData>\n";

TEST_F(DumpTable, TheBytesOfEachContentKindFormattedInUtf8) {
  smart_ptr<Table> table = Filled(u"things");
  struct Case {
    EDumpData content;
    std::string body;
  };
  for (Case const& c : std::vector<Case>{{kDumpStructureOnly, kDescription},
                                         {kDumpStructureAndRecords, kDescription + kData},
                                         {kDumpRecordsOnly, kData},
                                         {static_cast<EDumpData>(7), ""}}) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(Dumped(*table, c.content, true, kOS_Unix, "UTF-8"),
              "\xEF\xBB\xBF<BaseObject>\n" + c.body + "</BaseObject>");
  }
}

// Every LF of the formatted text but those of the hex lines.
std::string WithLineEnds(std::string const& text, std::string const& lineEnd) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool const hexLine = text[i] == '\n' && i > 0 && (std::isxdigit(static_cast<unsigned char>(text[i - 1])));
    if (text[i] == '\n' && !hexLine)
      out += lineEnd;
    else
      out += text[i];
  }
  return out;
}

TEST_F(DumpTable, LineEndsFollowTheSystemKindAndAnUnformattedDumpHasNone) {
  smart_ptr<Table> table = Filled(u"things");
  std::string const unix = "<BaseObject>\n" + kData + "</BaseObject>";
  struct Case {
    OS_Type lineEnds;
    std::string lineEnd;
  };
  for (Case const& c :
       std::vector<Case>{{kOS_Default, "\r\n"}, {kOS_Mac, "\n"}, {kOS_Windows, "\r\n"}, {kOS_Unix, "\n"}}) {
    SCOPED_TRACE(c.lineEnds);
    EXPECT_EQ(Dumped(*table, kDumpRecordsOnly, true, c.lineEnds, "utf-8"),
              "\xEF\xBB\xBF" + WithLineEnds(unix, c.lineEnd));
  }
  // Only the hex lines keep their LF, and the BLOB its tabs (its level is above 0).
  EXPECT_EQ(
      Dumped(*table, kDumpRecordsOnly, false, kOS_Windows, "UTF-8"),
      "\xEF\xBB\xBF<BaseObject><BaseObjectData Name=\"things\"><RecordCount>3</RecordCount>"
      "<Record><f n=\"RecID\">1</f><f n=\"n\">7</f><f n=\"s\"><![CDATA[a&lt;b &amp; &quot;c&quot;]]></f>"
      "<f n=\"b\">30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46\n47 48 49 4A\n</f>"
      "<f n=\"p\">\t\t\t\t78 79 7A\n</f><f n=\"d\">1.5</f></Record>"
      "<Record><f n=\"RecID\">2</f><f n=\"s\" /></Record>"
      "<Record><f n=\"RecID\">3</f><f n=\"n\">-3</f><f n=\"s\">plain</f><f n=\"d\">0</f>"
      "</Record></BaseObjectData></BaseObject>");
}

std::string Utf16LE(std::string const& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST_F(DumpTable, EncodingsChooseTheSignatureAndTheUnits) {
  smart_ptr<Table> table = MakeTable(u"e");
  table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, test::Options({test::MaxLen(10)}));
  Add(*table, {"\xC3\xA9"});  // U+00E9
  std::string const text =
      "<BaseObject><BaseObjectData Name=\"e\"><RecordCount>1</RecordCount><Record>"
      "<f n=\"RecID\">1</f><f n=\"s\">\xE9</f></Record></BaseObjectData></BaseObject>";
  std::string utf16 = Utf16LE(text);
  std::string utf32;
  for (char c : text) utf32 += std::string(1, c) + std::string(3, '\0');
  std::string utf8;
  for (char c : text) utf8 += c == '\xE9' ? std::string("\xC3\xA9") : std::string(1, c);
  struct Case {
    char const* encoding;
    std::string bytes;
  };
  for (Case const& c : std::vector<Case>{{"UTF-16", "\xFF\xFE" + utf16},
                                         {"utf16", "\xFF\xFE" + utf16},
                                         {"", "\xFF\xFE" + utf16},
                                         {"utf-16le", utf16},
                                         {"UTF-8", "\xEF\xBB\xBF" + utf8},
                                         {"UTF-32", std::string("\xFF\xFE\0\0", 4) + utf32},
                                         {"ISO-8859-1", text}}) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(Dumped(*table, kDumpRecordsOnly, false, kOS_Unix, c.encoding), c.bytes);
    // Read back with the same name: a second record of the same value.
    table->LoadDump(Location("t.xml"), kDumpXml, c.encoding);
    ASSERT_EQ(Rows(*table).size(), 2u);
    EXPECT_EQ(Rows(*table)[1], "\xC3\xA9");
    table->DeleteAllRecords();
    Add(*table, {"\xC3\xA9"});
  }
  // A signature wins over the name given for the load.
  Dumped(*table, kDumpRecordsOnly, true, kOS_Windows, "UTF-8");
  table->LoadDump(Location("t.xml"), kDumpXml, "UTF-16");
  EXPECT_EQ(Rows(*table), (std::vector<std::string>{"\xC3\xA9", "\xC3\xA9"}));
}

TEST_F(DumpTable, AnUnknownEncodingIsRefusedBeforeTheFileIsTouched) {
  smart_ptr<Table> table = Filled(u"things");
  test::WriteBytes(mFolder / "t.xml", "kept bytes");
  EXPECT_EQ(ErrorOf([&] { Dumped(*table, kDumpRecordsOnly, true, kOS_Unix, "no-such-encoding"); }),
            static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
  EXPECT_EQ(FileText(Path("t.xml")), "kept bytes");
  // What the dump cannot carry is refused as early: a custom property
  // whose name is no XML name.
  SchemaStorableOf(static_cast<I_Table*>(table.get()))
      ->get_SchemaProperties()
      ->Add(smart_ptr<I_Property>(new PropertyString(String(u"two words"), String(u"v"))));
  EXPECT_EQ(ErrorOf([&] { Dumped(*table, kDumpStructureOnly, true, kOS_Unix, "UTF-8"); }),
            static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
  EXPECT_EQ(FileText(Path("t.xml")), "kept bytes");
  table->get_SchemaProperties()->Remove(u"two words");
  // A character the encoding has no form for stops the dump.
  smart_ptr<Table> greek = MakeTable(u"g");
  greek->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, test::Options({test::MaxLen(10)}));
  Add(*greek, {"\xCE\xB1"});
  EXPECT_EQ(ErrorOf([&] { Dumped(*greek, kDumpRecordsOnly, true, kOS_Unix, "ISO-8859-1"); }),
            static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
}

TEST_F(DumpTable, ARoundTripIntoAnEmptyTableGivesTheSameFieldsAndRecords) {
  smart_ptr<Table> source = Filled(u"things");
  // Texts the loader must give back exactly: blanks around, line breaks,
  // tabs, control characters, markup and references as text.
  Add(*source, {"1", "  lead and trail  ", nullptr, "\x01\x02", "-2.25"});
  Add(*source, {"2", "a\r\nb\tc\x01", "\x00\xFF", nullptr, nullptr});
  Add(*source, {"3", "&amp; &#x41; ]]> <x/>", nullptr, nullptr, nullptr});
  for (EDumpData content : {kDumpStructureAndRecords, kDumpStructureOnly}) {
    for (bool formatted : {true, false}) {
      SCOPED_TRACE(std::to_string(content) + (formatted ? " formatted" : " unformatted"));
      source->Dump(Location("t.xml"), kDumpXml, content, formatted, kOS_Windows, "UTF-16");
      smart_ptr<Table> target = MakeTable(formatted ? u"copy1" : u"copy2");
      target->LoadDump(Location("t.xml"), kDumpXml, "");
      ASSERT_EQ(target->get_FieldCount(), source->get_FieldCount());
      for (uint16_t i = 1; i <= source->get_FieldCount(); ++i) {
        SCOPED_TRACE(i);
        smart_ptr<I_Field> const a = source->get_Field(i);
        smart_ptr<I_Field> const b = target->get_Field(i);
        EXPECT_EQ(b->get_Name(), a->get_Name());
        EXPECT_EQ(b->get_Type(), a->get_Type());
        EXPECT_EQ(b->get_MaxLength(), a->get_MaxLength());
        EXPECT_EQ(b->get_Nullable(), a->get_Nullable());
      }
      if (content == kDumpStructureOnly)
        EXPECT_EQ(target->get_RecordCount(), 0u);
      else
        EXPECT_EQ(Rows(*target), Rows(*source));
      mDatabase->DropTable(smart_ptr<I_Table>(target.get()));
    }
  }
}

TEST_F(DumpTable, MoreKindsComeBackWithTheirValues) {
  smart_ptr<I_Type> colour = mDatabase->CreateType(String(u"colour"), 11);
  auto* members = static_cast<I_Type_Enumerated*>(colour->QueryInterface(I_Type_Enumerated::kInterfaceId));
  ASSERT_NE(members, nullptr);
  members->AddIdent(String(u"red"));
  members->AddIdent(String(u"green"));
  smart_ptr<Table> source = MakeTable(u"kinds");
  source->CreateField(
      String(u"e"), kTypeEnum8, kFieldFlagNullable,
      test::Options({smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(colour.get())))}));
  source->CreateField(String(u"day"), kTypeDate, kFieldFlagNullable, nullptr);
  source->CreateField(String(u"at"), kTypeDateTime, kFieldFlagNullable, nullptr);
  source->CreateField(String(u"fb"), kTypeFixedBinary, kFieldFlagNullable, test::Options({test::MaxLen(4)}));
  source->CreateField(String(u"tx"), kTypeText, kFieldFlagNullable, nullptr);
  source->CreateField(String(u"ok"), kTypeBoolean, kFieldFlagNullable, nullptr);
  source->CreateField(String(u"big"), kTypeULLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
  smart_ptr<I_IndexStyle> style = mDatabase->CreateIndexStyle(String(u"style&1"), false);
  source->get_Field(7)->put_IndexStyle(style.get());
  Add(*source, {"green", "2024-02-29", "2024-02-29 13:14:15", "\x01\x02\x03\x04", " a text\n<with> &lines\t ",
                "1", "18446744073709551615"});
  Add(*source, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  std::vector<std::string> const before = Rows(*source);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0].substr(0, 17), "green|02/29/2024|");
  EXPECT_NE(before[0].find("| a text\n<with> &lines\t |"), std::string::npos) << before[0];
  std::string const text = Dumped(*source, kDumpStructureAndRecords, true, kOS_Unix, "UTF-8");
  EXPECT_NE(text.find("\t\t\t<Type>Enum8</Type>\n\t\t\t<TypeName>colour</TypeName>\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\t\t\t<IndexStyleName>style&amp;1</IndexStyleName>\n"), std::string::npos) << text;
  mDatabase->DropTable(smart_ptr<I_Table>(source.get()));
  smart_ptr<Table> copy = MakeTable(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  ASSERT_EQ(copy->get_FieldCount(), 7u);
  EXPECT_TRUE(copy->get_Field(7)->get_Indexed());
  EXPECT_EQ(copy->get_Field(7)->get_IndexStyle(), style.get());
  EXPECT_EQ(Rows(*copy), before);
}

// A real's text form keeps its field's scale and 39 characters; the dump
// must keep every number as it is.
TEST_F(DumpTable, RealsComeBackAsTheSameNumbers) {
  smart_ptr<Table> source = MakeTable(u"reals");
  source->CreateField(String(u"d"), kTypeDouble, kFieldFlagNullable, nullptr);
  source->CreateField(String(u"f"), kTypeFloat, kFieldFlagNullable, nullptr);
  std::vector<std::pair<double, float>> const numbers = {
      {1e-10, 3.4028234663852886e38f},
      {1e300, 1.1754943508222875e-38f},
      {123456789.123456789, 1.401298464324817e-45f},
      {-0.0, -0.0f},
      {1.7976931348623157e308, 0.1f},
      {4.9406564584124654e-324, -3.4028234663852886e38f},
  };
  for (auto const& [d, f] : numbers) {
    source->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<I_FieldEx&>(*source->get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Double(d);
    dynamic_cast<I_FieldEx&>(*source->get_Field(2)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Float(f);
    source->AddRecord();
  }
  Dumped(*source, kDumpStructureAndRecords, true, kOS_Unix, "UTF-8");
  mDatabase->DropTable(smart_ptr<I_Table>(source.get()));
  smart_ptr<Table> copy = MakeTable(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  ASSERT_EQ(copy->get_RecordCount(), numbers.size());
  size_t row = 0;
  for (bool more = copy->FirstRecord(); more; more = copy->NextRecord(), ++row) {
    SCOPED_TRACE("record " + std::to_string(row + 1));
    ASSERT_LT(row, numbers.size());
    double const d = copy->get_Field(1)->get_Value()->get_Double();
    float const f = copy->get_Field(2)->get_Value()->get_Float();
    EXPECT_EQ(d, numbers[row].first);
    EXPECT_EQ(std::signbit(d), std::signbit(numbers[row].first));
    EXPECT_EQ(f, numbers[row].second);
  }
  EXPECT_EQ(row, numbers.size());
}

TEST_F(DumpTable, RecordsOnlyGoIntoATableOfTheSameStructureAndKeepItsFields) {
  smart_ptr<Table> source = Filled(u"things");
  source->Dump(Location("t.xml"), kDumpXml, kDumpRecordsOnly, true, kOS_Unix, "UTF-8");
  smart_ptr<Table> target = EveryKind(u"copy");
  Add(*target, {"99", "kept", nullptr, nullptr, nullptr});
  target->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  std::vector<std::string> expected{"99|kept|<null>|<null>|<null>"};
  for (std::string const& row : Rows(*source)) expected.push_back(row);
  EXPECT_EQ(Rows(*target), expected);
  // A description of fields the table has changes none of them.
  source->Dump(Location("d.xml"), kDumpXml, kDumpStructureOnly, true, kOS_Unix, "UTF-8");
  target->LoadDump(Location("d.xml"), kDumpXml, "UTF-8");
  EXPECT_EQ(target->get_FieldCount(), 5u);
  EXPECT_EQ(target->get_Field(2)->get_MaxLength(), 40u);
}

TEST_F(DumpTable, CompoundIndexesAreWrittenAndMadeAgain) {
  smart_ptr<Table> source = EveryKind(u"things");
  source->CreateCompoundIndex(String(u"i<1>"), {source->get_Field(1).get(), source->get_Field(2).get()},
                              true);
  std::string const text = Dumped(*source, kDumpStructureOnly, true, kOS_Unix, "UTF-8");
  EXPECT_NE(text.find("\t\t</FieldDesc>\n"
                      "\t\t<CompoundIndex Name=\"i&lt;1&gt;\" Unique=\"True\" Fields=\"n,s,\">\n"
                      "\t\t</CompoundIndex>\n"
                      "\t\t<KeyValueCount>"),
            std::string::npos)
      << text;

  // Constraint names are the database's: the source goes first.
  mDatabase->DropTable(smart_ptr<I_Table>(source.get()));
  smart_ptr<Table> copy = MakeTable(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  ASSERT_EQ(copy->get_CompoundIndexCount(), 1u);
  auto const* index = dynamic_cast<Index_Imp const*>(copy->get_CompoundIndex(1).get());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->get_Name(), String(u"i<1>"));
  EXPECT_TRUE(index->get_IsUniqueIndex());
  ASSERT_EQ(index->get_FieldCount(), 2u);
  EXPECT_EQ(index->get_Field(1), copy->get_Field(1).get());
  EXPECT_EQ(index->get_Field(2), copy->get_Field(2).get());

  // Text after the last comma names no field; a name of no field is refused.
  struct Case {
    char const* fields;
    uint32_t error;
    uint32_t indexFields;
  };
  for (Case const& c : std::vector<Case>{{"n,s", 0, 1}, {"n,zz,", ERR_INTERNAL_ERROR, 0}}) {
    SCOPED_TRACE(c.fields);
    smart_ptr<Table> other = EveryKind(u"other");
    test::WriteBytes(mFolder / "i.xml",
                     std::string("<BaseObject><BaseObjectDesc Name=\"x\"><CompoundIndex Name=\"j\" "
                                 "Unique=\"false\" Fields=\"") +
                         c.fields + "\"/></BaseObjectDesc></BaseObject>");
    EXPECT_EQ(ErrorOf([&] { other->LoadDump(Location("i.xml"), kDumpXml, "UTF-8"); }), c.error);
    ASSERT_EQ(other->get_CompoundIndexCount(), c.indexFields ? 1u : 0u);
    if (c.indexFields) {
      auto const* made = dynamic_cast<Index_Imp const*>(other->get_CompoundIndex(1).get());
      EXPECT_EQ(made->get_FieldCount(), c.indexFields);
      EXPECT_FALSE(made->get_IsUniqueIndex());
    }
    mDatabase->DropTable(smart_ptr<I_Table>(other.get()));
  }
}

// "<field> > <n>" over a table's Long fields: the expression compiler the
// checks of these tests are made by.
class GreaterThan final : public UnknownImpl<I_TableExpression> {
 public:
  GreaterThan(I_Field* field, int32_t bound) : mField(field), mBound(bound) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return true; }
  void EvaluateInto(I_Value& value) const override {
    smart_ptr<I_Value> current = mField->get_Value();
    if (current->get_IsNull())
      value.put_IsNull(true);
    else
      value.put_Long(current->get_Long() > mBound ? 1 : 0);
  }

 private:
  I_Field* mField;
  int32_t mBound;
};

smart_ptr<I_TableExpression> CompileGreaterThan(I_Table* table, String const& text,
                                                std::vector<smart_ptr<I_Unknown>>& reads) {
  std::string const source = text.getBufferUtf8();
  size_t const gt = source.find(" > ");
  for (uint16_t i = 1; gt != std::string::npos && i <= table->get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = table->get_Field(i);
    if (field->get_Name() != source.substr(0, gt).c_str()) continue;
    reads.push_back(smart_ptr<I_Unknown>(field.get()));
    return smart_ptr<I_TableExpression>(new GreaterThan(field.get(), std::stoi(source.substr(gt + 3))));
  }
  return nullptr;
}

TEST_F(DumpTable, CheckConstraintsAreWrittenAndMadeAgainByTheCompiler) {
  struct CompilerInPlace {
    TableExpressionCompiler saved = SetTableExpressionCompiler(&CompileGreaterThan);
    ~CompilerInPlace() { SetTableExpressionCompiler(saved); }
  } compiler;
  smart_ptr<Table> source = EveryKind(u"things");
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(u"n > 0"))));
  source->CreateTableConstraint(String(u"c&1"), kConstraint_Check, false,
                                smart_ptr<const I_PropertyContainer>(properties.get()));
  std::string const text = Dumped(*source, kDumpStructureOnly, true, kOS_Unix, "UTF-8");
  EXPECT_NE(text.find("\t\t</FieldDesc>\n"
                      "\t\t<CheckConstraint Name=\"c&amp;1\" Level=\"Table\" Text=\"n &gt; 0\">\n"
                      "\t\t</CheckConstraint>\n"
                      "\t\t<KeyValueCount>"),
            std::string::npos)
      << text;

  mDatabase->DropTable(smart_ptr<I_Table>(source.get()));
  smart_ptr<Table> copy = MakeTable(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  ASSERT_EQ(copy->get_ConstraintCount(), 1u);
  I_Constraint const* check = copy->get_ConstraintAt(1);
  EXPECT_EQ(check->get_Name(), String(u"c&1"));
  EXPECT_EQ(check->get_Kind(), kConstraint_Check);
  EXPECT_EQ(check->get_Level(), kConstraintLevel_Table);
  EXPECT_EQ(ErrorOf([&] {
              Add(*copy, {"-1", nullptr, nullptr, nullptr, nullptr});
            }),
            static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));

  // "Field" in any case is the field level; without a table-expression
  // compiler the kernel's formula compiler makes the check, and a text it
  // cannot compile is refused, not dropped.
  smart_ptr<Table> other = EveryKind(u"other");
  test::WriteBytes(mFolder / "c.xml",
                   "<BaseObject><BaseObjectDesc Name=\"x\"><CheckConstraint Name=\"f1\" "
                   "Level=\"fIELD\" Text=\"n &gt; 5\"/></BaseObjectDesc></BaseObject>");
  other->LoadDump(Location("c.xml"), kDumpXml, "UTF-8");
  ASSERT_NE(other->get_ConstraintByName(String(u"f1")), nullptr);
  EXPECT_EQ(other->get_ConstraintByName(String(u"f1"))->get_Level(), kConstraintLevel_Column);
  SetTableExpressionCompiler(nullptr);
  test::WriteBytes(mFolder / "c.xml",
                   "<BaseObject><BaseObjectDesc Name=\"x\"><CheckConstraint Name=\"f2\" "
                   "Level=\"Table\" Text=\"n &gt; 5\"/></BaseObjectDesc></BaseObject>");
  other->LoadDump(Location("c.xml"), kDumpXml, "UTF-8");
  ASSERT_NE(other->get_ConstraintByName(String(u"f2")), nullptr);
  EXPECT_EQ(other->get_ConstraintByName(String(u"f2"))->get_Field(1), other->get_Field(1).get());
  test::WriteBytes(mFolder / "c.xml",
                   "<BaseObject><BaseObjectDesc Name=\"x\"><CheckConstraint Name=\"f3\" "
                   "Level=\"Table\" Text=\"n &gt;\"/></BaseObjectDesc></BaseObject>");
  EXPECT_EQ(ErrorOf([&] { other->LoadDump(Location("c.xml"), kDumpXml, "UTF-8"); }),
            static_cast<uint32_t>(ERR_METHOD_BAD_EXPRESSION));
  EXPECT_EQ(other->get_ConstraintByName(String(u"f3")), nullptr);
}

smart_ptr<I_Method> MakeTestMethod(I_Table*, String const& text) {
  return smart_ptr<I_Method>(new test::TestMethod(text));
}

TEST_F(DumpTable, CalculatedFieldsCarryTheirMethodAndNoValues) {
  struct FactoryInPlace {
    FieldMethodFactory saved = SetFieldMethodFactory(&MakeTestMethod);
    ~FactoryInPlace() { SetFieldMethodFactory(saved); }
  } factory;
  smart_ptr<Table> source = MakeTable(u"calc");
  source->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  source->CreateField(String(u"m"), kTypeLong, kFieldFlagNullable,
                      test::Options({smart_ptr<I_Property>(new Prop_MethodSql(String(u"n > 2")))}));
  ASSERT_TRUE(source->get_Field(2)->get_IsMethod());
  Add(*source, {"5"});
  std::string const text = Dumped(*source, kDumpStructureAndRecords, true, kOS_Unix, "UTF-8");
  EXPECT_NE(text.find("\t\t\t<Method>n &gt; 2</Method>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\t\t<f n=\"n\">5</f>\n\t\t</Record>"), std::string::npos)
      << "no value of m: " << text;
  std::vector<std::string> const before = Rows(*source);
  mDatabase->DropTable(smart_ptr<I_Table>(source.get()));
  smart_ptr<Table> copy = MakeTable(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  ASSERT_EQ(copy->get_FieldCount(), 2u);
  EXPECT_TRUE(copy->get_Field(2)->get_IsMethod());
  EXPECT_EQ(Rows(*copy), before);
}

TEST_F(DumpTable, ATablesOwnLocaleSettingsTravel) {
  smart_ptr<Table> source = EveryKind(u"things");
  auto* locale = static_cast<I_Localizable*>(source->QueryInterface(kIID_Localizable));
  ASSERT_NE(locale, nullptr);
  locale->put_LocaleName("de_DE");
  locale->put_CollationAttribute(5, 0);
  locale->put_IOEncoding("ISO-8859-1");
  std::string const text = Dumped(*source, kDumpStructureOnly, true, kOS_Unix, "UTF-8");
  std::string const expected =
      "\t\t<FieldCount>5</FieldCount>\n"
      "\t\t<LocaleInfo>\n"
      "\t\t<LocaleName>de_DE</LocaleName>\n"
      "\t\t<CollationAttributes>\n"
      "\t\t\t<Strength>0</Strength>\n"
      "\t\t</CollationAttributes>\n"
      "\t\t<IOEncoding>ISO-8859-1</IOEncoding>\n"
      "\t\t</LocaleInfo>\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;

  smart_ptr<Table> copy = MakeTable(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  auto* copied = static_cast<I_Localizable*>(copy->QueryInterface(kIID_Localizable));
  EXPECT_STREQ(copied->get_LocaleName(), "de_DE");
  EXPECT_TRUE(copied->get_HasOwnCollationAttribute(5));
  EXPECT_EQ(copied->get_CollationAttribute(5), 0);
  EXPECT_EQ(copied->get_IOEncoding(), String(u"ISO-8859-1"));
  EXPECT_FALSE(copied->get_HasOwnStorageConverter());
}

TEST_F(DumpTable, DoDumpTakesOnlyATableElement) {
  smart_ptr<Table> table = Filled(u"things");
  smart_ptr<I_File> file(CreateFile(Location("x.xml")));
  file->Create();
  smart_ptr<Dumper_XML_Table> dumper(
      new Dumper_XML_Table(MakeNewFileIterator(1, file), kDumpRecordsOnly, true, kOS_Unix, String(u"UTF-8")));
  smart_ptr<Dumpable_XML> other(new Dumpable_XML());
  EXPECT_EQ(ErrorOf([&] { dumper->DoDump(smart_ptr<I_Dumpable>(other.get())); }),
            static_cast<uint32_t>(ERR_INTERNAL_INVALID_PARAMETER));
  file->Close();
}

TEST_F(DumpTable, APointerFieldCarriesItsDeletionRule) {
  smart_ptr<Table> target = EveryKind(u"target");
  smart_ptr<Table> source = MakeTable(u"source");
  source->CreateField(String(u"p"), kTypeObjectPtr, kFieldFlagNullable,
                      test::Options({smart_ptr<I_Property>(
                          new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))))}));
  auto* pointer =
      static_cast<I_FldObjectPtr*>(source->get_Field(1)->QueryInterface(I_FldObjectPtr::kInterfaceId));
  ASSERT_NE(pointer, nullptr);
  pointer->put_OnDelete(kOnDelete_Cascade);
  std::string const text = Dumped(*source, kDumpStructureOnly, true, kOS_Unix, "UTF-8");
  EXPECT_NE(text.find("\t\t\t<IndexHashed>0</IndexHashed>\n"
                      "\t\t\t<Target>target</Target>\n"
                      "\t\t\t<DeletionControl>2</DeletionControl>\n"
                      "\t\t</FieldDesc>\n"),
            std::string::npos)
      << text;
  // The rule is not read back: it travels with the pointer's link.
  smart_ptr<Table> copy = MakeTable(u"copy");
  copy->LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  ASSERT_EQ(copy->get_FieldCount(), 1u);
  auto* loaded =
      static_cast<I_FldObjectPtr*>(copy->get_Field(1)->QueryInterface(I_FldObjectPtr::kInterfaceId));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->get_Target().get(), static_cast<I_Table*>(target.get()));
}

TEST_F(DumpTable, FullTextIndexesOfTheCatalogAreWrittenWithTheirFields) {
  smart_ptr<Table> table(new Table(nullptr, String(u"words"), 1, kTableStorage_Separate));
  table->CreateField(String(u"a&b"), kTypeVarChar, kFieldFlagNullable, test::Options({test::MaxLen(10)}));
  table->CreateField(String(u"c"), kTypeText, kFieldFlagNullable, nullptr);
  table->get_TableStorage()->Create();
  uint16_t const first = table->get_Field(1)->get_ID();
  uint16_t const second = table->get_Field(2)->get_ID();
  // An index whose fields are all gone and a field id that names no field
  // are passed over.
  FtsCatalog(table->get_TableStorage())
      .SaveEntries({FtsCatalog::Definition{1, {first, 999, second}, false, "words", "en", "both<"},
                    FtsCatalog::Definition{3, {999}, false, "icu", "root", "gone"},
                    FtsCatalog::Definition{4, {second}, true, "icu", "root", "one"}});
  smart_ptr<I_File> file(CreateFile(Location("f.xml")));
  file->Create();
  smart_ptr<I_FileIterator> out = MakeNewFileIterator(1, file);
  DumpXmlTable(*table, *out, kDumpStructureOnly, true, kOS_Unix, String(u"UTF-8"));
  out->Flush();
  file->Close();
  std::string const text = FileText(Path("f.xml"));
  EXPECT_NE(
      text.find(
          "\t\t</FieldDesc>\n"
          "\t\t<FtsIndex Name=\"both&lt;\" FieldCount=\"2\" Field1=\"a&amp;b\" Field2=\"c\" "
          "Analyzer=\"words\" Language=\"en\">\n"
          "\t\t</FtsIndex>\n"
          "\t\t<FtsIndex Name=\"one\" FieldCount=\"1\" Field1=\"c\" Analyzer=\"icu\" Language=\"root\">\n"
          "\t\t</FtsIndex>\n"
          "\t\t<KeyValueCount>0</KeyValueCount>\n"),
      std::string::npos)
      << text;
  {
    // Read back without an engine, the index is refused: nothing can make it.
    test::NoFtsEngine const none;
    smart_ptr<Table> copy = MakeTable(u"copy");
    EXPECT_EQ(ErrorOf([&] { copy->LoadDump(Location("f.xml"), kDumpXml, "UTF-8"); }),
              static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
  }
  test::InstalledFtsEngine const engine;
  smart_ptr<Table> copy = MakeTable(u"again");
  copy->LoadDump(Location("f.xml"), kDumpXml, "UTF-8");
  std::vector<FtsCatalog::Definition> const made = FtsCatalog(copy->get_TableStorage()).LoadEntries();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].name, "both<");
  EXPECT_EQ(made[0].analyzer, "words");
  EXPECT_EQ(made[0].language, "en");
  EXPECT_EQ(made[0].fieldIds.size(), 2u);
  EXPECT_EQ(made[1].name, "one");
  EXPECT_FALSE(made[1].needsRebuild) << "made and built anew";
}

}  // namespace
}  // namespace tqr
