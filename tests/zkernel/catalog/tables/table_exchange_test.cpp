// A table's exchange with files: the selection of the other records with its
// EXPLAIN entry; the delimited text written byte for byte and read back into
// an empty table for every field kind with NULLs; the reader's rules and its
// refusals of damaged text; the dump through the database with the triggers
// silent; and the in-memory tables, which exchange nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"
#include "support/two_member_enum.h"
#include "table_ops_fixture.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_on_values.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/maintenance/exchange/exchange.h"
#include "zkernel/maintenance/exchange/text_format.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace table_exchange_test {
namespace {

using test::ErrorOf;

smart_ptr<I_PropertyContainer> Options(std::vector<smart_ptr<I_Property>> const& properties) {
  smart_ptr<I_PropertyContainer> container(new PropertyContainer());
  for (smart_ptr<I_Property> const& property : properties) container->Add(property);
  return container;
}

smart_ptr<I_Property> MaxLen(uint32_t length) {
  return smart_ptr<I_Property>(new Prop_MaxLen(length));
}

smart_ptr<I_PropertyContainer> EnumProperties(uint16_t maximum) {
  test::TwoMembers shape;
  shape.maximum = maximum;
  smart_ptr<test::TwoMemberEnum> type(new test::TwoMemberEnum(shape));
  return Options({smart_ptr<I_Property>(
      new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type_Enumerated*>(type.get()))))});
}

std::string Bytes(std::string const& path) {
  std::vector<unsigned char> const bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A database on disk whose tables the tests make.
class TableExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(Location("exchange.zdb"));
    mDatabase->Create();
  }
  void TearDown() override { mDatabase->Close(); }

  smart_ptr<I_Location> Location(std::string const& name) const {
    return smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str()));
  }
  smart_ptr<Table> MakeTable(char16_t const* name) {
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    return smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
  }
  // Table "nl" with the nullable fields n (Long) and s (VarChar).
  smart_ptr<Table> NumberAndText(char16_t const* name = u"nl") {
    smart_ptr<Table> table = MakeTable(name);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, Options({MaxLen(200)}));
    return table;
  }
  // Adds a record; a null pointer leaves the field NULL.
  static void Add(Table& table, std::vector<char16_t const*> const& texts) {
    table.SetBlank(kValueAccess_ForAdd);
    for (size_t i = 0; i < texts.size(); ++i) {
      smart_ptr<I_Field> field = table.get_Field(static_cast<uint16_t>(i + 1));
      I_Value* value = dynamic_cast<I_FieldEx&>(*field).get_ValueForUpdate(kValueAccess_ForAdd);
      auto* blob = field->get_Type() == kTypeBLOB ? dynamic_cast<I_FldBlob*>(field.get()) : nullptr;
      std::string const bytes = texts[i] ? String(texts[i]).getBufferUtf8() : "";
      if (!texts[i])
        value->put_IsNull(true);
      else if (blob)
        blob->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
      else if (value->get_Category() == VALUE_CATEGORY::Binary)
        value->put_String(bytes.data(), bytes.data() + bytes.size());
      else
        value->put_String(texts[i]);
    }
    table.AddRecord();
  }
  static std::vector<std::string> Rows(Table& table) { return test::TableRows(table); }
  // Imports the file into the table; the failed lines go to `failed`.
  uint32_t ImportFile(Table& table, std::string const& name, I_PropertyContainer const* options,
                      std::vector<uint32_t>* failed = nullptr) {
    smart_ptr<ArraySet> lines;
    auto tell = [&] {
      if (failed) failed->assign(lines ? lines->begin() : nullptr, lines ? lines->end() : nullptr);
    };
    try {
      uint32_t const added =
          Import(smart_ptr<I_Table>(&table), Location(name), options, kExchangeText, &lines);
      tell();
      return added;
    } catch (xException const&) {
      tell();
      throw;
    }
  }
  // Writes the bytes to a file and imports it into the table.
  uint32_t ImportBytes(Table& table, std::string const& bytes,
                       smart_ptr<I_PropertyContainer> options = nullptr,
                       std::vector<uint32_t>* failed = nullptr) {
    test::WriteBytes(mFolder / "in.txt", bytes);
    return ImportFile(table, "in.txt", options.get(), failed);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

// ---- the selection of the other records

TEST_F(TableExchange, InvertSelectionExplainedAddsOneEntryOfTheTable) {
  smart_ptr<Table> table = NumberAndText();
  for (char16_t const* n : {u"1", u"2", u"3"}) Add(*table, {n, u"x"});
  smart_ptr<BitSet> second(new BitSet(table->get_PhysicalRecordCount()));
  second->Append(2);
  smart_ptr<Node_Explain> explain(new Node_Explain());
  smart_ptr<I_RowSet> rest = table->InvertSelectionExplained(smart_ptr<I_Set>(second), explain.get());
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->get_Set()->get_Count(), 2u);
  EXPECT_FALSE(rest->get_Set()->Include(2));
  ASSERT_EQ(explain->get_ChildCount(), 1u);
  Node_Explain const& entry = *explain->get_Child(1);
  EXPECT_EQ(entry.mKind, String(u"Table"));
  EXPECT_EQ(entry.mSubject, String(u"nl"));
  EXPECT_EQ(entry.mAction, String(u"InvertSelection"));
  EXPECT_EQ(entry.mRows, 2u);
  EXPECT_TRUE(entry.mHasRows);
  EXPECT_LE(entry.mStartTime, entry.mEndTime);

  // No set gives every record, every record gives none; without a tree
  // nothing is noted.
  EXPECT_EQ(table->InvertSelectionExplained(nullptr, explain.get())->get_Set()->get_Count(), 3u);
  smart_ptr<I_Set> all = table->SelectAllRecords()->get_Set();
  EXPECT_EQ(table->InvertSelectionExplained(all, nullptr)->get_Set()->get_Count(), 0u);
  ASSERT_EQ(explain->get_ChildCount(), 2u);
  EXPECT_EQ(explain->get_Child(2)->mRows, 3u);
}

// ---- the text as written

TEST_F(TableExchange, TheDefaultTextIsUtf8WithCrLfLinesAndQuotedTexts) {
  smart_ptr<Table> table = NumberAndText();
  Add(*table, {u"1", u"abc"});
  Add(*table, {nullptr, u"say \"hi\", ok\\"});
  Add(*table, {u"-2", nullptr});
  Add(*table, {u"3", u""});
  EXPECT_EQ(table->Export(kExchangeText, Location("out.txt"), nullptr), 4u);
  EXPECT_EQ(Bytes(mFolder / "out.txt"),
            "\xEF\xBB\xBF"
            "1,\"abc\"\r\n"
            ",\"say \\\"hi\"\", ok\\\"\r\n"
            "-2,\r\n"
            "3,\"\"\r\n");
}

TEST_F(TableExchange, AHeaderOtherDelimitersAndUtf16AreWrittenAsAsked) {
  smart_ptr<Table> table = NumberAndText();
  Add(*table, {u"7", u"\u00e9;"});
  smart_ptr<I_PropertyContainer> options =
      Options({smart_ptr<I_Property>(new Prop_FieldDelimiter(u";")),
               smart_ptr<I_Property>(new Prop_RecordDelimiter(u"")),
               smart_ptr<I_Property>(new Prop_Encoding_Export(u"UTF-16")),
               smart_ptr<I_Property>(new Prop_HasColumnHeader(true))});
  EXPECT_EQ(table->Export(kExchangeText, Location("out16.txt"), options), 1u);
  std::u16string const text = u"\"n\";\"s\"\n7;\"\u00e9;\"\n";
  std::string expected = "\xFF\xFE";
  for (char16_t c : text) {
    expected += static_cast<char>(c & 0xFF);
    expected += static_cast<char>(c >> 8);
  }
  EXPECT_EQ(Bytes(mFolder / "out16.txt"), expected);

  // An empty table writes the signature and the header only.
  smart_ptr<Table> empty = NumberAndText(u"empty");
  EXPECT_EQ(empty->Export(kExchangeText, Location("empty.txt"),
                          Options({smart_ptr<I_Property>(new Prop_HasColumnHeader(true))})),
            0u);
  EXPECT_EQ(Bytes(mFolder / "empty.txt"), "\xEF\xBB\xBF\"n\",\"s\"\r\n");
}

TEST_F(TableExchange, RefusalsComeBeforeTheFileIsMade) {
  smart_ptr<Table> table = NumberAndText();
  Add(*table, {u"1", u"a\\\",b"});
  struct Case {
    char const* name;
    uint32_t kind;
    smart_ptr<I_PropertyContainer> options;
    uint32_t code;
  };
  Case const cases[] = {
      {"kind 1", 1, nullptr, ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT},
      {"kind 2", 2, nullptr, ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT},
      {"same delimiters", kExchangeText, Options({smart_ptr<I_Property>(new Prop_FieldDelimiter(u"\r\n"))}),
       ERR_INTERNAL_INVALID_PARAMETER},
      {"quote in a delimiter", kExchangeText,
       Options({smart_ptr<I_Property>(new Prop_FieldDelimiter(u"\""))}), ERR_INTERNAL_INVALID_PARAMETER},
      {"unknown encoding", kExchangeText,
       Options({smart_ptr<I_Property>(new Prop_Encoding_Export(u"no-such-encoding"))}),
       ERR_INVALID_CHARACTER_SET},
      {"a delimiter the encoding cannot write", kExchangeText,
       Options({smart_ptr<I_Property>(new Prop_Encoding_Export(u"ISO-8859-1")),
                smart_ptr<I_Property>(new Prop_FieldDelimiter(u"\u00a7\u4e2d"))}),
       ERR_INTERNAL_INVALID_PARAMETER},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { table->Export(c.kind, Location("refused.txt"), c.options); }), c.code);
    EXPECT_FALSE(std::filesystem::exists(mFolder / "refused.txt"));
  }
  try {
    table->Export(1, Location("refused.txt"), nullptr);
  } catch (xException const& error) {
    EXPECT_EQ(error.get_Param(1), String(u"1"));
  }
  // A backslash, a quote and a delimiter in a row have no written form: the
  // export fails rather than write a text that reads back otherwise.
  EXPECT_EQ(ErrorOf([&] { table->Export(kExchangeText, Location("lossy.txt"), nullptr); }),
            static_cast<uint32_t>(ERR_FIELD_VALUE_NOT_CONVERTED));
}

// A number whose end and the delimiter after it would read as an earlier
// delimiter is quoted.
TEST_F(TableExchange, AValueThatCouldJoinADelimiterIsQuoted) {
  smart_ptr<Table> table = MakeTable(u"numbers");
  table->CreateField(String(u"a"), kTypeLong, kFieldFlagNullable, nullptr);
  table->CreateField(String(u"b"), kTypeLong, kFieldFlagNullable, nullptr);
  Add(*table, {u"1", u"2"});
  smart_ptr<I_PropertyContainer> options = Options({smart_ptr<I_Property>(new Prop_FieldDelimiter(u"11")),
                                                    smart_ptr<I_Property>(new Prop_RecordDelimiter(u"9"))});
  table->Export(kExchangeText, Location("digits.txt"), options);
  EXPECT_EQ(Bytes(mFolder / "digits.txt"),
            "\xEF\xBB\xBF\"1\"112"
            "9");
  smart_ptr<Table> back = MakeTable(u"back");
  back->CreateField(String(u"a"), kTypeLong, kFieldFlagNullable, nullptr);
  back->CreateField(String(u"b"), kTypeLong, kFieldFlagNullable, nullptr);
  EXPECT_EQ(ImportFile(*back, "digits.txt", options.get()), 1u);
  EXPECT_EQ(Rows(*back), std::vector<std::string>{"1|2"});
}

// ---- written and read back

struct KindCase {
  uint32_t type;
  char16_t const* value;
  smart_ptr<I_PropertyContainer> properties;
};

class TableExchangeRoundTrip : public TableExchange, public ::testing::WithParamInterface<char16_t const*> {};

TEST_P(TableExchangeRoundTrip, EveryFieldKindAndNullComeBack) {
  std::vector<KindCase> const kinds = {
      {kTypeBoolean, u"1", nullptr},
      {kTypeByte, u"200", nullptr},
      {kTypeShort, u"-12345", nullptr},
      {kTypeUShort, u"54321", nullptr},
      {kTypeMedium, u"-8000000", nullptr},
      {kTypeUMedium, u"16000000", nullptr},
      {kTypeLong, u"-2000000000", nullptr},
      {kTypeULong, u"4000000000", nullptr},
      {kTypeLLong, u"-9000000000000", nullptr},
      {kTypeULLong, u"18000000000000000000", nullptr},
      {kTypeFloat, u"1.5", nullptr},
      {kTypeDouble, u"-2.25", nullptr},
      {kTypeDecimal, u"3.125", nullptr},
      {kTypeDate, u"2024-02-29", nullptr},
      {kTypeTime, u"13:45:30", nullptr},
      {kTypeDateTime, u"2024-02-29 13:45:30", nullptr},
      {kTypeString, u"a, \"quoted\"\r\nline", Options({MaxLen(40)})},
      {kTypeVarChar, u"NULL", Options({MaxLen(40)})},
      {kTypeText, u"\\\"x\u00e9\U0001F600,", nullptr},
      {kTypeFixedBinary, u"abcd", Options({MaxLen(4)})},
      {kTypeVarBinary, u"bytes", Options({MaxLen(16)})},
      {kTypeBLOB, u"a BLOB value", nullptr},
      {kTypeJSONB, u"{\"a\":1,\"b\":\"\\\"\"}", nullptr},
      {kTypeMoney, u"12.34", nullptr},
      {kTypeEnum8, u"green", EnumProperties(255)},
      {kTypeEnum16, u"red", EnumProperties(65535)},
  };
  smart_ptr<Table> source = MakeTable(u"source");
  smart_ptr<Table> target = MakeTable(u"target");
  for (KindCase const& kind : kinds) {
    String name(u"f");
    name.addUInt(kind.type);
    source->CreateField(name, kind.type, kFieldFlagNullable, kind.properties);
    target->CreateField(name, kind.type, kFieldFlagNullable, kind.properties);
  }
  std::vector<char16_t const*> values;
  std::vector<char16_t const*> nulls(kinds.size(), nullptr);
  for (KindCase const& kind : kinds) values.push_back(kind.value);
  Add(*source, values);
  Add(*source, nulls);
  // Empty texts differ from NULL.
  std::vector<char16_t const*> empties = nulls;
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i].type == kTypeString || kinds[i].type == kTypeVarChar || kinds[i].type == kTypeText)
      empties[i] = u"";
  Add(*source, empties);

  smart_ptr<I_PropertyContainer> options =
      Options({smart_ptr<I_Property>(new Prop_Encoding_Export(GetParam())),
               smart_ptr<I_Property>(new Prop_HasColumnHeader(true))});
  ASSERT_EQ(source->Export(kExchangeText, Location("all.txt"), options), 3u);
  std::vector<uint32_t> failed;
  ASSERT_EQ(ImportFile(*target, "all.txt", options.get(), &failed), 3u);
  EXPECT_TRUE(failed.empty());
  std::vector<std::string> const wanted = Rows(*source);
  std::vector<std::string> const got = Rows(*target);
  ASSERT_EQ(got.size(), wanted.size());
  for (size_t row = 0; row < wanted.size(); ++row) {
    SCOPED_TRACE("record " + std::to_string(row + 1));
    EXPECT_EQ(got[row], wanted[row]);
  }
  // Field by field, so that a failure names the kind.
  source->FirstRecord();
  target->FirstRecord();
  for (uint16_t i = 1; i <= source->get_FieldCount(); ++i) {
    SCOPED_TRACE(TypeCode2String(kinds[i - 1].type, "en_US").getBufferUtf8());
    EXPECT_EQ(target->get_Field(i)->get_Value()->Compare(*source->get_Field(i)->get_Value()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, TableExchangeRoundTrip, ::testing::Values(u"UTF-8", u"UTF-16"),
                         [](::testing::TestParamInfo<char16_t const*> const& encoding) {
                           return std::u16string(encoding.param) == u"UTF-8" ? std::string("Utf8")
                                                                             : std::string("Utf16");
                         });

// ---- the reader's rules

TEST_F(TableExchange, TheReaderTakesNullsEmptiesHeadersAndBothLineEnds) {
  struct Case {
    char const* name;
    std::string text;
    bool header;
    std::vector<std::string> rows;
  };
  Case const cases[] = {
      {"unquoted NULL is NULL, quoted is text",
       "NULL,\"NULL\"\n1,NULL\n",
       false,
       {"<null>|NULL", "1|<null>"}},
      {"empty places stay blank", ",\n5,\n", false, {"<null>|<null>", "5|<null>"}},
      {"CR LF ends a line by default", "1,\"a\"\r\n2,b\r\n", false, {"1|a", "2|b"}},
      {"no line end after the last line", "1,\"a\"\n2,\"b\"", false, {"1|a", "2|b"}},
      {"the header line is skipped", "\"n\",\"s\"\n3,\"c\"\n", true, {"3|c"}},
      {"columns beyond the fields are ignored", "4,\"d\",9,9\n", false, {"4|d"}},
      {"text after a closing quote is ordinary", "5,\"e\"f\n", false, {"5|ef"}},
      {"an unquoted quote is ordinary", "6,a\"b\n", false, {"6|a\"b"}},
      {"doubled and escaped quotes", "7,\"x\"\"y\\\"z\"\n", false, {"7|x\"y\"z"}},
      {"a backslash before the closing quote", "8,\"p\\\"\n", false, {"8|p\\"}},
      {"a UTF-16 signature wins over the encoding",
       std::string("\xFF\xFE"
                   "9\0,\0\n\0",
                   8),
       false,
       {"9|<null>"}},
      {"big-endian UTF-16",
       std::string("\xFE\xFF\0"
                   "1\0,\0z\0\n",
                   8),
       false,
       {"1|z"}},
      {"an unterminated quote takes the rest", "1,\"ab\ncd", false, {"1|ab\ncd"}},
      {"an empty file adds nothing", "", false, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> table = NumberAndText(u"target");
    smart_ptr<I_PropertyContainer> options =
        Options({smart_ptr<I_Property>(new Prop_HasColumnHeader(c.header))});
    EXPECT_EQ(ImportBytes(*table, c.text, options), c.rows.size());
    EXPECT_EQ(Rows(*table), c.rows);
    mDatabase->DropTable(smart_ptr<I_Table>(table.get()));
  }
}

TEST_F(TableExchange, AFailedLineIsReportedWithItsNumberAndTheOthersGoOn) {
  // n is unique: a repeated n refuses its record; d refuses a text that is no date.
  smart_ptr<Table> table = MakeTable(u"dated");
  table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagUnique, nullptr);
  table->CreateField(String(u"d"), kTypeDate, kFieldFlagNullable, nullptr);
  test::WriteBytes(mFolder / "in.txt",
                   "\"n\",\"d\"\n1,2024-01-01\n2,not a date\n1,2024-01-03\n4,2024-01-04\n5,2024-01-05\n");
  smart_ptr<ImportResult> result =
      table->Import(kResultCollectWarnings, kExchangeText, Location("in.txt"),
                    Options({smart_ptr<I_Property>(new Prop_HasColumnHeader(true))}), 0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_AsULong(), 3u);
  EXPECT_EQ(Rows(*table), (std::vector<std::string>{"1|01/01/2024", "4|01/04/2024", "5|01/05/2024"}));
  ASSERT_TRUE(result->get_Warnings());
  ASSERT_EQ(result->get_Warnings()->get_Count(), 2u);
  std::string const value = result->get_Warnings()->get_ItemAt(1).getBufferUtf8();
  EXPECT_NE(value.find("Value was not imported. LINE : 2. COLUMN: 1. Reason: "), std::string::npos) << value;
  std::string const record = result->get_Warnings()->get_ItemAt(2).getBufferUtf8();
  EXPECT_NE(record.find("Exception caught during import of the record at line : 3. Reason: "),
            std::string::npos)
      << record;
  EXPECT_FALSE(gWarnings) << "the result's list is taken away again";

  // The limit stops the import; the caller's properties stay as given.
  smart_ptr<Table> limited = NumberAndText(u"limited");
  test::WriteBytes(mFolder / "in2.txt", "\"n\",\"s\"\n1,\"a\"\n2,\"b\"\n3,\"c\"\n");
  smart_ptr<I_PropertyContainer> options = Options({smart_ptr<I_Property>(new Prop_HasColumnHeader(true))});
  EXPECT_EQ(limited->Import(kExchangeText, Location("in2.txt"), options, 2), 2u);
  EXPECT_EQ(Rows(*limited), (std::vector<std::string>{"1|a", "2|b"}));
  EXPECT_EQ(options->get_Count(), 1u);
}

TEST_F(TableExchange, ImportOfAMissingFileOrIntoAReadOnlyTableChangesNothing) {
  smart_ptr<Table> table = NumberAndText();
  test::WriteBytes(mFolder / "in.txt", "1,\"a\"\n2,\"b\"\n");
  mDatabase->put_IsReadOnly(true);
  smart_ptr<ImportResult> result;
  uint32_t const readOnly = ErrorOf(
      [&] { result = table->Import(kResultCollectWarnings, kExchangeText, Location("in.txt"), nullptr, 0); });
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(readOnly, static_cast<uint32_t>(ERR_DB_READ_ONLY)) << "one refusal, not one per line";
  EXPECT_EQ(table->get_RecordCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { table->Import(kExchangeText, Location("absent.txt"), nullptr, 0); }),
            static_cast<uint32_t>(ERR_OS_FILE_NOT_FOUND));
  EXPECT_EQ(table->get_RecordCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { table->Import(2, Location("absent.txt"), nullptr, 0); }),
            static_cast<uint32_t>(ERR_OS_FILE_NOT_FOUND))
      << "the location is checked first";
}

TEST_F(TableExchange, DamagedTextEndsTheImportWithATypedError) {
  struct Case {
    char const* name;
    std::string text;
  };
  Case const cases[] = {
      {"a stray continuation byte", "1,\"a\x80\"\n"},
      {"a cut sequence at the end", "1,\"a\xE2\x82"},
      {"an overlong form", "1,\"\xC0\xAF\"\n"},
      {"an odd byte count in UTF-16", std::string("\xFF\xFE"
                                                  "1\0,",
                                                  5)},
      {"a code point beyond Unicode", "1,\"\xF4\x90\x80\x80\"\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> table = NumberAndText(u"target");
    EXPECT_EQ(ErrorOf([&] { ImportBytes(*table, c.text); }),
              static_cast<uint32_t>(ERR_INTERNAL_DATA_CORRUPTED));
    mDatabase->DropTable(smart_ptr<I_Table>(table.get()));
  }
  // A value longer than the reader keeps fails its line only.
  smart_ptr<Table> table = NumberAndText(u"long");
  std::vector<uint32_t> failed;
  std::string const text = "1,\"" + std::string(kMaxImportValueLength + 10, 'x') + "\"\n2,\"ok\"\n";
  EXPECT_EQ(ImportBytes(*table, text, nullptr, &failed), 1u);
  EXPECT_EQ(failed, std::vector<uint32_t>{0});
  EXPECT_EQ(Rows(*table), std::vector<std::string>{"2|ok"});
}

// Cut and garbled copies of a good text: each import ends, adds what it can
// or fails with a typed error, and never reads past the file.
TEST_F(TableExchange, TruncatedAndGarbledTextNeverBreaksTheReader) {
  smart_ptr<Table> source = NumberAndText(u"source");
  Add(*source, {u"1", u"plain"});
  Add(*source, {nullptr, u"with \"quotes\", commas\r\nand lines"});
  Add(*source, {u"-3", u"\u00e9\u4e2d\U0001F600"});
  source->Export(kExchangeText, Location("good.txt"), nullptr);
  std::string const good = Bytes(mFolder / "good.txt");
  std::mt19937 random(20261218);
  for (int round = 0; round < 60; ++round) {
    std::string text = good;
    if (round % 2 == 0) {
      text.resize(random() % (good.size() + 1));
    } else {
      for (int k = 0; k < 4; ++k) text[random() % text.size()] = static_cast<char>(random() % 256);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    smart_ptr<Table> table = NumberAndText(u"target");
    uint32_t added = 0;
    try {
      added = ImportBytes(*table, text);
    } catch (xException const&) {
      added = table->get_RecordCount();
    }
    EXPECT_LE(added, 4u);
    EXPECT_EQ(table->get_RecordCount(), added);
    mDatabase->DropTable(smart_ptr<I_Table>(table.get()));
  }
}

TEST_F(TableExchange, PathsOutsideTheCallersFoldersAreRefused) {
  smart_ptr<Table> table = NumberAndText();
  Add(*table, {u"1", u"a"});
  test::TempFolder allowed;
  std::vector<std::string> const saved = GetAllowedCallerFolders();
  SetAllowedCallerFolders({allowed / ""});
  test::WriteBytes(mFolder / "in.txt", "2,\"b\"\n");
  uint32_t const exportCode = ErrorOf([&] { table->Export(kExchangeText, Location("out.txt"), nullptr); });
  uint32_t const importCode = ErrorOf([&] { table->Import(kExchangeText, Location("in.txt"), nullptr, 0); });
  uint32_t const absentCode =
      ErrorOf([&] { table->Import(kExchangeText, Location("absent.txt"), nullptr, 0); });
  SetAllowedCallerFolders(saved);
  EXPECT_EQ(exportCode, static_cast<uint32_t>(ERR_INVALID_PATH));
  EXPECT_EQ(importCode, static_cast<uint32_t>(ERR_INVALID_PATH));
  EXPECT_EQ(absentCode, static_cast<uint32_t>(ERR_INVALID_PATH)) << "refused before its existence is told";
  EXPECT_FALSE(std::filesystem::exists(mFolder / "out.txt"));
  EXPECT_EQ(table->get_RecordCount(), 1u);
}

// ---- triggers stay silent, and keep their own state

TEST_F(TableExchange, TriggersAreSilentDuringImportAndLoadAndKeepTheirState) {
  smart_ptr<Table> table = NumberAndText();
  test::FiringLog log;
  smart_ptr<test::NativeTrigger> on(
      new test::NativeTrigger("on", kTriggeredTime_After, kTriggerEvent_Insert, true, &log));
  smart_ptr<test::NativeTrigger> off(
      new test::NativeTrigger("off", kTriggeredTime_Before, kTriggerEvent_Insert, true, &log));
  table->AddTrigger(smart_ptr<I_Trigger>(on.get()));
  table->AddTrigger(smart_ptr<I_Trigger>(off.get()));
  off->put_IsActive(false);

  test::WriteBytes(mFolder / "in.txt", "1,\"a\"\n");
  EXPECT_EQ(table->Import(kExchangeText, Location("in.txt"), nullptr, 0), 1u);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(on->get_IsActive());
  EXPECT_FALSE(off->get_IsActive()) << "a trigger switched off before stays off";

  DatabaseEngines const saved = GetDatabaseEngines();
  bool activeDuringLoad = true;
  GetDatabaseEngines().mLoadXmlTableDump = [&](I_Table&, I_FileIterator&, String const&) {
    activeDuringLoad = on->get_IsActive();
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "the load fails");
  };
  test::WriteBytes(mFolder / "dump.xml", "<table/>");
  EXPECT_EQ(ErrorOf([&] { table->LoadDump(Location("dump.xml"), kDumpXml, "UTF-8"); }),
            static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
  GetDatabaseEngines() = saved;
  EXPECT_FALSE(activeDuringLoad);
  EXPECT_TRUE(on->get_IsActive()) << "back on after a failed load";
  EXPECT_FALSE(off->get_IsActive());
}

TEST_F(TableExchange, DumpGoesThroughTheDatabase) {
  smart_ptr<Table> table = NumberAndText();
  try {
    table->Dump(Location("t.dump"), 3, kDumpStructureAndRecords, false, kOS_Unix, "UTF-8");
    ADD_FAILURE() << "format 3 was not refused";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT));
    EXPECT_EQ(error.get_Param(1), String(u"3"));
  }
  table->Dump(Location("t.sql"), kDumpSql, kDumpStructureAndRecords, false, kOS_Unix, "");
  EXPECT_TRUE(Bytes(mFolder / "t.sql").starts_with(std::string("\xFF\xFE-\0-\0", 6)))
      << "the SQL dumper writes it, in UTF-16";
  smart_ptr<Table> alone(new Table(nullptr, String(u"alone"), 9, kTableStorage_Separate));
  EXPECT_EQ(ErrorOf([&] { alone->Dump(Location("a.sql"), kDumpSql, kDumpRecordsOnly, false, kOS_Unix, ""); }),
            static_cast<uint32_t>(ERR_INTERNAL_INVALID_PARAMETER));
}

// ---- in-memory tables exchange nothing

TEST(TableOnValuesExchange, DumpExportAndImportDoNothing) {
  test::TempFolder folder;
  std::vector<ValueRow> rows;
  smart_ptr<TableOnValues> table(new TableOnValues(nullptr, std::move(rows), String(u"v"), {}));
  smart_ptr<I_Location> location(CreateDiskLocation((folder / "v.txt").c_str()));
  table->Dump(location, kDumpXml, kDumpStructureAndRecords, false, kOS_Unix, "UTF-8");
  table->LoadDump(location, kDumpXml, "UTF-8");
  EXPECT_EQ(table->Export(kExchangeText, location, nullptr), 0u);
  EXPECT_FALSE(table->Import(0, kExchangeText, location, nullptr, 0));
  EXPECT_EQ(table->Import(kExchangeText, location, nullptr, 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "v.txt"));
  EXPECT_FALSE(table->InvertSelectionExplained(nullptr, nullptr));
}

}  // namespace
}  // namespace table_exchange_test
}  // namespace tqr
