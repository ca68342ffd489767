// The exchange through the registered exporters and importers: the kinds and
// their refusals, the tasks, the first-line analysis, the text in encodings
// of the Unicode library (byte for byte and read back, with refusals of what
// an encoding cannot hold), and binary values longer than a text value.
#include "zkernel/maintenance/exchange/exchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/maintenance/exchange/exporter_text.h"
#include "zkernel/maintenance/exchange/importer_text.h"
#include "zkernel/maintenance/exchange/sequential_writer.h"
#include "zkernel/maintenance/exchange/text_format.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::ErrorOf;

smart_ptr<I_PropertyContainer> Options(std::vector<smart_ptr<I_Property>> const& properties) {
  smart_ptr<I_PropertyContainer> container(new PropertyContainer());
  for (smart_ptr<I_Property> const& property : properties) container->Add(property);
  return container;
}

smart_ptr<I_Property> Encoding(char16_t const* name) {
  return smart_ptr<I_Property>(new Prop_Encoding(name));
}

std::string Bytes(std::string const& path) {
  std::vector<unsigned char> const bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Tables of no database, and the files of one test.
class Exchange : public ::testing::Test {
 protected:
  smart_ptr<I_Location> Location(std::string const& name) const {
    return smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str()));
  }
  // The fields n (Long) and s (Text), both nullable.
  static smart_ptr<Table> NumberAndText(char16_t const* name = u"t") {
    smart_ptr<Table> table(new Table(nullptr, String(name), 1, kTableStorage_Separate));
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"s"), kTypeText, kFieldFlagNullable, nullptr);
    table->get_TableStorage()->Create();
    return table;
  }
  // Adds a record; a null text leaves its field NULL.
  static void Add(Table& table, std::vector<char16_t const*> const& texts) {
    table.SetBlank(kValueAccess_ForAdd);
    for (size_t i = 0; i < texts.size(); ++i) {
      smart_ptr<I_Field> field = table.get_Field(static_cast<uint16_t>(i + 1));
      I_Value* value = dynamic_cast<I_FieldEx&>(*field).get_ValueForUpdate(kValueAccess_ForAdd);
      if (texts[i])
        value->put_String(texts[i]);
      else
        value->put_IsNull(true);
    }
    table.AddRecord();
  }
  // Every record as "text|text" with "<null>" for NULL, in UTF-8.
  static std::vector<std::string> Rows(Table& table) {
    std::vector<std::string> rows;
    for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
      std::string row;
      for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
        smart_ptr<I_Value> value = table.get_Field(i)->get_Value();
        row += (i > 1 ? "|" : "");
        row += value->get_IsNull() ? std::string("<null>") : std::string(value->get_String().getBufferUtf8());
      }
      rows.push_back(row);
    }
    return rows;
  }
  uint32_t ExportTo(Table& table, std::string const& name, smart_ptr<I_PropertyContainer> const& options) {
    return Export(smart_ptr<I_Table>(&table), Location(name), options.get(), kExchangeText);
  }
  uint32_t ImportFrom(Table& table, std::string const& name, smart_ptr<I_PropertyContainer> const& options,
                      smart_ptr<ArraySet>* failed = nullptr) {
    return Import(smart_ptr<I_Table>(&table), Location(name), options.get(), kExchangeText, failed);
  }

  test::TempFolder mFolder;
};

// ---- the kinds

TEST_F(Exchange, KindZeroIsTextAndTheOtherKindsAreRefusedWithTheirNumber) {
  smart_ptr<I_Exporter> exporter = MakeExporter(kExchangeText);
  ASSERT_TRUE(exporter);
  EXPECT_TRUE(dynamic_cast<Exporter_Text*>(exporter.get()));
  EXPECT_EQ(exporter->QueryInterface(553), static_cast<void*>(exporter.get()));
  smart_ptr<I_Importer> importer = MakeImporter(kExchangeText);
  ASSERT_TRUE(importer);
  EXPECT_TRUE(dynamic_cast<Importer_Text*>(importer.get()));
  EXPECT_EQ(importer->QueryInterface(951), static_cast<void*>(importer.get()));

  smart_ptr<Table> table = NumberAndText();
  test::WriteBytes(mFolder / "in.txt", "1,\"a\"\n");
  for (uint32_t kind : {1u, 2u, 7u}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    for (int direction = 0; direction < 4; ++direction) {
      try {
        if (direction == 0) MakeExporter(kind);
        if (direction == 1) MakeImporter(kind);
        if (direction == 2) Export(smart_ptr<I_Table>(table.get()), Location("out.txt"), nullptr, kind);
        if (direction == 3) Import(smart_ptr<I_Table>(table.get()), Location("in.txt"), nullptr, kind);
        ADD_FAILURE() << "direction " << direction << " was not refused";
      } catch (xException const& error) {
        EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT));
        EXPECT_EQ(error.get_Param(1), String(std::to_string(kind).c_str()));
        EXPECT_NE(std::string(error.what()).find("\"" + std::to_string(kind) + "\" - export format is not"),
                  std::string::npos)
            << error.what();
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(mFolder / "out.txt"));
  EXPECT_EQ(table->get_RecordCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { Export(nullptr, Location("out.txt"), nullptr, kExchangeText); }),
            static_cast<uint32_t>(ERR_INTERNAL_INVALID_PARAMETER));
  EXPECT_EQ(ErrorOf([&] { Import(nullptr, Location("in.txt"), nullptr, kExchangeText); }),
            static_cast<uint32_t>(ERR_INTERNAL_INVALID_PARAMETER));
  EXPECT_EQ(ErrorOf([&] { Task_Exporter task(exporter, nullptr); }),
            static_cast<uint32_t>(ERR_INTERNAL_INVALID_PARAMETER));
  EXPECT_EQ(ErrorOf([&] { Task_Importer task(nullptr, smart_ptr<I_Table>(table.get())); }),
            static_cast<uint32_t>(ERR_INTERNAL_INVALID_PARAMETER));
}

TEST_F(Exchange, PathsOutsideTheCallersFoldersAreRefusedByEveryEntry) {
  smart_ptr<Table> table = NumberAndText();
  Add(*table, {u"1", u"a"});
  test::WriteBytes(mFolder / "in.txt", "2,\"b\"\n");
  test::TempFolder allowed;
  std::vector<std::string> const saved = GetAllowedCallerFolders();
  SetAllowedCallerFolders({allowed / ""});
  uint32_t const codes[] = {
      ErrorOf([&] { ExportTo(*table, "out.txt", nullptr); }),
      ErrorOf([&] { ImportFrom(*table, "in.txt", nullptr); }),
      ErrorOf([&] { ImportAnalyse(kExchangeText, Location("in.txt"), nullptr); }),
      ErrorOf([&] { ImportAnalyse(kExchangeText, Location("absent.txt"), nullptr); }),
  };
  SetAllowedCallerFolders(saved);
  for (size_t i = 0; i < std::size(codes); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(codes[i], static_cast<uint32_t>(ERR_INVALID_PATH));
  }
  EXPECT_FALSE(std::filesystem::exists(mFolder / "out.txt"));
  EXPECT_EQ(table->get_RecordCount(), 1u);
}

// ---- the tasks

TEST_F(Exchange, TheTasksWriteAndReadEveryLineAndTellWhatTheyDid) {
  smart_ptr<Table> table = NumberAndText();
  for (char16_t const* n : {u"1", u"2", u"3", u"4"}) Add(*table, {n, u"x"});
  smart_ptr<I_File> file(CreateFile(Location("out.txt")));
  SequentialWriter writer(file);
  smart_ptr<I_Exporter> exporter = MakeExporter(kExchangeText);
  exporter->Setup(smart_ptr<I_Table>(table.get()), writer, nullptr);
  file->Create();
  smart_ptr<Task_Exporter> exportTask(new Task_Exporter(exporter, smart_ptr<I_Table>(table.get())));
  EXPECT_EQ(exportTask->get_Name(), String(u"Export"));
  EXPECT_EQ(exportTask->get_Completion(), 0.0);
  exportTask->Run();
  writer.Flush();
  file->Close();
  EXPECT_EQ(exportTask->get_State(), I_Task::kFinished);
  EXPECT_EQ(exportTask->get_Written(), 4u);
  EXPECT_NEAR(exportTask->get_Completion(), 1.0, 1e-6);
  ASSERT_TRUE(exportTask->get_AffectedRecords());
  EXPECT_EQ(exportTask->get_AffectedRecords()->get_Count(), 4u);
  EXPECT_EQ(Bytes(mFolder / "out.txt"),
            "\xEF\xBB\xBF"
            "1,\"x\"\r\n2,\"x\"\r\n3,\"x\"\r\n4,\"x\"\r\n");

  // Line by line into another table; the limit stops the task.
  smart_ptr<Table> target = NumberAndText(u"target");
  smart_ptr<I_File> input(CreateFile(Location("out.txt")));
  input->Open();
  smart_ptr<I_Importer> importer = MakeImporter(kExchangeText);
  importer->Setup(smart_ptr<I_Table>(target.get()), input,
                  Options({smart_ptr<I_Property>(new Prop_MaxRecordsToImport(3))}).get());
  EXPECT_EQ(importer->get_MaxRecords(), 3);
  EXPECT_EQ(importer->get_InputLength(), input->get_Length());
  smart_ptr<Task_Importer> importTask(new Task_Importer(importer, smart_ptr<I_Table>(target.get())));
  EXPECT_EQ(importTask->get_Name(), String(u"Import"));
  importTask->Run();
  EXPECT_EQ(importTask->get_State(), I_Task::kFinished);
  EXPECT_EQ(importTask->get_Completion(), 0.0);
  ASSERT_TRUE(importTask->get_AffectedRecords());
  EXPECT_EQ(importTask->get_AffectedRecords()->get_Count(), 3u);
  EXPECT_EQ(Rows(*target), (std::vector<std::string>{"1|x", "2|x", "3|x"}));
  EXPECT_FALSE(importer->get_FailedLines());
  // The importer goes on where the task stopped, and then ends.
  EXPECT_TRUE(importer->ImportNextLine());
  EXPECT_FALSE(importer->ImportNextLine());
  EXPECT_FALSE(importer->ImportNextLine());
  EXPECT_EQ(importer->get_ImportedRecords()->get_Count(), 4u);
  input->Close();
}

TEST_F(Exchange, TheAnalysisCountsTheFieldsOfTheFirstLine) {
  struct Case {
    char const* name;
    std::string text;
    bool otherDelimiter;
    uint32_t fields;
  };
  Case const cases[] = {
      {"three fields", "a,b,c\n1,2\n", false, 3},
      {"quoted delimiters are text", "\"a,b\",\"c\r\nd\"\n", false, 2},
      {"one field without a line end", "abc", false, 1},
      {"an empty line", "\n1,2\n", false, 1},
      {"empty places count", ",,\n", false, 3},
      {"an empty file", "", false, 0},
      {"another delimiter", "a;b;c;d\n", true, 4},
      {"a UTF-16 signature",
       std::string("\xFF\xFE"
                   "a\0,\0b\0\n\0",
                   10),
       false, 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(mFolder / "in.txt", c.text);
    smart_ptr<I_PropertyContainer> options =
        Options({smart_ptr<I_Property>(new Prop_FieldDelimiter(c.otherDelimiter ? u";" : u","))});
    EXPECT_EQ(ImportAnalyse(kExchangeText, Location("in.txt"), options.get()), c.fields);
  }
  EXPECT_EQ(ErrorOf([&] { ImportAnalyse(1, Location("in.txt"), nullptr); }),
            static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT));
  EXPECT_EQ(ErrorOf([&] { ImportAnalyse(kExchangeText, Location("absent.txt"), nullptr); }),
            static_cast<uint32_t>(ERR_OS_FILE_NOT_FOUND));

  // After an analysis the importer reads from the first line again.
  test::WriteBytes(mFolder / "in.txt", "1,\"a\",x\n2,\"b\"\n");
  smart_ptr<Table> table = NumberAndText();
  smart_ptr<I_File> input(CreateFile(Location("in.txt")));
  input->Open();
  smart_ptr<I_Importer> importer = MakeImporter(kExchangeText);
  importer->Setup(smart_ptr<I_Table>(table.get()), input, nullptr);
  importer->Analyse();
  EXPECT_EQ(importer->get_FieldCount(), 3u);
  while (importer->ImportNextLine()) {
  }
  input->Close();
  EXPECT_EQ(Rows(*table), (std::vector<std::string>{"1|a", "2|b"}));
}

TEST_F(Exchange, ALargeInputLeavesTheIndexesOnAndComplete) {
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "the import fails half-way" : "the import ends");
    smart_ptr<Table> table(new Table(nullptr, String(u"indexed"), 1, kTableStorage_Separate));
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
    table->get_TableStorage()->Create();
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::to_string(i % 10) + "\n";
    if (damaged) text += "\xC0\n";
    test::WriteBytes(mFolder / "in.txt", text);
    ASSERT_GT(static_cast<double>(text.size()), 0.05 * static_cast<double>(table->get_Size()))
        << "the input is large against the table";
    uint32_t const code = ErrorOf([&] { ImportFrom(*table, "in.txt", nullptr); });
    EXPECT_EQ(code, damaged ? static_cast<uint32_t>(ERR_INTERNAL_DATA_CORRUPTED) : 0u);
    EXPECT_EQ(table->get_RecordCount(), 3000u);
    EXPECT_TRUE(table->get_IndexChanges());
    smart_ptr<I_Value> seven = table->get_Field(1)->get_Value()->Clone(false);
    seven->put_Long(7);
    smart_ptr<I_Set> found = table->get_Field(1)->FindValue(*seven, nullptr, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 300u);
  }
}

// ---- encodings of the library

struct EncodedCase {
  char const* name;
  char16_t const* encoding;
  char16_t const* text;
  std::string bytes;  // the text as the encoding writes it
};

class ExchangeEncodings : public Exchange, public ::testing::WithParamInterface<EncodedCase> {};

TEST_P(ExchangeEncodings, AreWrittenByteForByteAndReadBack) {
  EncodedCase const& c = GetParam();
  smart_ptr<Table> source = NumberAndText(u"source");
  Add(*source, {u"1", c.text});
  Add(*source, {nullptr, u"plain, \"quoted\""});
  Add(*source, {u"3", nullptr});
  smart_ptr<I_PropertyContainer> options =
      Options({Encoding(c.encoding), smart_ptr<I_Property>(new Prop_HasColumnHeader(true))});
  ASSERT_EQ(ExportTo(*source, "out.txt", options), 3u);
  EXPECT_EQ(Bytes(mFolder / "out.txt"), "\"n\",\"s\"\r\n1,\"" + c.bytes +
                                            "\"\r\n"
                                            ",\"plain, \\\"quoted\\\"\"\r\n"
                                            "3,\r\n")
      << "no signature, the text in the encoding";

  smart_ptr<Table> target = NumberAndText(u"target");
  smart_ptr<ArraySet> failed;
  ASSERT_EQ(ImportFrom(*target, "out.txt", options, &failed), 3u);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Rows(*target), Rows(*source));
}

INSTANTIATE_TEST_SUITE_P(
    Library, ExchangeEncodings,
    ::testing::Values(EncodedCase{"Latin1", u"ISO-8859-1", u"caf\u00e9 \u00c5\u00ff", "caf\xE9 \xC5\xFF"},
                      EncodedCase{"Windows1252", u"windows-1252", u"\u20ac 5 \u2013 \u0152uvre",
                                  "\x80 5 \x96 \x8Cuvre"},
                      EncodedCase{"ShiftJis", u"Shift_JIS", u"\u65e5\u672c\u8a9e \uff76\uff85",
                                  "\x93\xFA\x96\x7B\x8C\xEA \xB6\xC5"},
                      EncodedCase{"Gb18030", u"GB18030", u"\u4e2d\u6587 \u00e9\U0001F600",
                                  "\xD6\xD0\xCE\xC4 \xA8\xA6\x94\x39\xFC\x36"},
                      EncodedCase{"Iso2022Jp", u"ISO-2022-JP", u"\u65e5\u672c", "\x1B$BF|K\\\x1B(B"}),
    [](::testing::TestParamInfo<EncodedCase> const& param) { return std::string(param.param.name); });

// UTF-16 in the other byte order, and UTF-32, whose converter writes its own
// signature: written as the encoding gives them and read back.
TEST_F(Exchange, WideEncodingsOfBothByteOrdersComeBack) {
  struct Case {
    char const* name;
    char16_t const* encoding;
    std::string head;  // the first bytes of the file; empty: a UTF-32 signature of either order
  };
  Case const cases[] = {
      {"UTF-16 big-endian", u"UTF-16BE",
       std::string("\0"
                   "1\0,\0\"\0\xE9\xD8\x3D\xDE\x00",
                   12)},
      {"UTF-16 little-endian", u"UTF-16LE",
       std::string("\xFF\xFE"
                   "1\0,\0\"\0\xE9\0\x3D\xD8\0\xDE",
                   14)},
      {"UTF-32 with its signature", u"UTF-32", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> source = NumberAndText(u"source");
    Add(*source, {u"1", u"\u00e9\U0001F600"});
    smart_ptr<I_PropertyContainer> options = Options({Encoding(c.encoding)});
    ASSERT_EQ(ExportTo(*source, "wide.txt", options), 1u);
    std::string const bytes = Bytes(mFolder / "wide.txt");
    if (c.head.empty())
      EXPECT_TRUE(bytes.substr(0, 4) == std::string("\xFF\xFE\0\0", 4) ||
                  bytes.substr(0, 4) == std::string("\0\0\xFE\xFF", 4));
    else
      EXPECT_EQ(bytes.substr(0, c.head.size()), c.head);
    smart_ptr<Table> target = NumberAndText(u"target");
    EXPECT_EQ(ImportFrom(*target, "wide.txt", options), 1u);
    EXPECT_EQ(Rows(*target), Rows(*source));
  }
}

TEST_F(Exchange, ACharacterTheEncodingCannotHoldFailsTheExportNamingFieldAndLine) {
  struct Case {
    char const* name;
    char16_t const* encoding;
    char16_t const* text;
    char const* character;
  };
  Case const cases[] = {
      {"CJK in Latin-1", u"ISO-8859-1", u"\u4e2d", "U+4E2D"},
      {"A with macron in windows-1252", u"windows-1252", u"\u0100", "U+0100"},
      {"an emoji in Shift_JIS", u"Shift_JIS", u"\U0001F600", "U+1F600"},
      {"a lone surrogate in GB18030", u"GB18030", u"a\xd800", "U+D800"},
      // The library's converters skip these instead of stopping at them.
      {"a byte-order mark in US-ASCII", u"US-ASCII", u"a\ufeffb", "U+FEFF"},
      {"a zero-width space in Latin-1", u"ISO-8859-1", u"a\u200bb", "U+200B"},
      {"a soft hyphen in Shift_JIS", u"Shift_JIS", u"a\u00adb", "U+00AD"},
      {"a combining grapheme joiner in windows-1252", u"windows-1252", u"\u034f", "U+034F"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> table = NumberAndText();
    Add(*table, {u"1", u"fine"});
    Add(*table, {u"2", c.text});
    try {
      ExportTo(*table, "out.txt",
               Options({Encoding(c.encoding), smart_ptr<I_Property>(new Prop_HasColumnHeader(true))}));
      ADD_FAILURE() << "the export did not fail";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_VALUE_NOT_CONVERTED));
      EXPECT_EQ(error.get_Param(1), String(u"s"));
      EXPECT_EQ(error.get_Param(2), String(u"2")) << "the header is line 0";
      EXPECT_NE(std::string(error.get_Param(3).getBufferUtf8()).find(c.character), std::string::npos)
          << error.what();
    }
  }
  // A field name is written in the header line.
  smart_ptr<Table> named(new Table(nullptr, String(u"named"), 1, kTableStorage_Separate));
  named->CreateField(String(u"\u540d"), kTypeLong, kFieldFlagNullable, nullptr);
  named->get_TableStorage()->Create();
  try {
    ExportTo(*named, "named.txt",
             Options({Encoding(u"ISO-8859-1"), smart_ptr<I_Property>(new Prop_HasColumnHeader(true))}));
    ADD_FAILURE() << "the header was written";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_VALUE_NOT_CONVERTED));
    EXPECT_EQ(error.get_Param(2), String(u"0"));
  }
}

TEST_F(Exchange, BytesThatAreNoTextOfTheEncodingEndTheImportNamingTheLine) {
  struct Case {
    char const* name;
    char16_t const* encoding;
    std::string text;
    char const* where;
    size_t kept;  // the records of the lines before
  };
  std::string const good = "1,\"a\"\n2,\"b\"\n";
  Case const cases[] = {
      {"a byte beyond US-ASCII", u"US-ASCII", good + "3,\"c\xE9\"\n", "position 16 (line 2)", 2},
      {"a bad trail byte of Shift_JIS", u"Shift_JIS", good + "3,\"\x93\x20\"\n", "(line 2)", 2},
      {"a cut GB18030 sequence at the end", u"GB18030", good + "3,\"\x81\x30", "(line 2)", 2},
      {"bad UTF-8 after many lines", u"UTF-8", good + good + good + "9,\"\xC0\xAF\"\n",
       "position 39 (line 6)", 6},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(mFolder / "in.txt", c.text);
    smart_ptr<Table> table = NumberAndText();
    try {
      ImportFrom(*table, "in.txt", Options({Encoding(c.encoding)}));
      ADD_FAILURE() << "the import did not fail";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INTERNAL_DATA_CORRUPTED));
      EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
    }
    EXPECT_EQ(Rows(*table).size(), c.kept) << "the lines before stay";
  }
}

TEST_F(Exchange, ASignatureWinsOverTheNamedEncodingAndUnknownNamesAreRefused) {
  // UTF-32 little-endian with its signature, while the options name Latin-1.
  std::u32string const text = U"7,\"\u00e9\U0001F600\"\n";
  std::string bytes = std::string("\xFF\xFE\0\0", 4);
  for (char32_t c : text)
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((c >> shift) & 0xFF);
  test::WriteBytes(mFolder / "in.txt", bytes);
  smart_ptr<Table> table = NumberAndText();
  EXPECT_EQ(ImportFrom(*table, "in.txt", Options({Encoding(u"ISO-8859-1")})), 1u);
  EXPECT_EQ(Rows(*table), std::vector<std::string>{"7|\xC3\xA9\xF0\x9F\x98\x80"});

  // Names are compared ignoring case; an unknown one is refused before the file is touched.
  smart_ptr<Table> other = NumberAndText(u"other");
  test::WriteBytes(mFolder / "lower.txt",
                   "\xEF\xBB\xBF"
                   "8,\"\xC3\xA9\"\n");
  EXPECT_EQ(ImportFrom(*other, "lower.txt", Options({Encoding(u"utf-8")})), 1u);
  EXPECT_EQ(ErrorOf([&] { ImportFrom(*other, "lower.txt", Options({Encoding(u"no-such-encoding")})); }),
            static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
  EXPECT_EQ(ErrorOf([&] { ExportTo(*other, "never.txt", Options({Encoding(u"no-such-encoding")})); }),
            static_cast<uint32_t>(ERR_INVALID_CHARACTER_SET));
  EXPECT_FALSE(std::filesystem::exists(mFolder / "never.txt"));
}

// ---- long binary values

TEST_F(Exchange, ABinaryValueOfAHundredKilobytesComesBack) {
  auto blobTable = [](char16_t const* name) {
    smart_ptr<Table> table(new Table(nullptr, String(name), 1, kTableStorage_Separate));
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"b"), kTypeBLOB, kFieldFlagNullable, nullptr);
    table->get_TableStorage()->Create();
    return table;
  };
  std::string data(100 * 1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
  smart_ptr<Table> source = blobTable(u"source");
  for (int record = 1; record <= 2; ++record) {
    source->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<I_FieldEx&>(*source->get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(record);
    auto& blob = dynamic_cast<I_FldBlob&>(*source->get_Field(2));
    blob.WriteData(data.data() + record - 1, static_cast<uint32_t>(data.size() - (record - 1)));
    source->AddRecord();
  }
  ASSERT_EQ(ExportTo(*source, "blob.txt", nullptr), 2u);
  smart_ptr<Table> target = blobTable(u"target");
  smart_ptr<ArraySet> failed;
  ASSERT_EQ(ImportFrom(*target, "blob.txt", nullptr, &failed), 2u);
  EXPECT_FALSE(failed);
  int record = 1;
  for (bool more = target->FirstRecord(); more; more = target->NextRecord(), ++record) {
    SCOPED_TRACE("record " + std::to_string(record));
    auto& blob = dynamic_cast<I_FldBlob&>(*target->get_Field(2));
    std::string back(blob.get_DataSize(), '\0');
    back.resize(blob.ReadData(back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back.size(), data.size() - (record - 1));
    EXPECT_TRUE(back == data.substr(record - 1)) << "the bytes differ";
  }
  EXPECT_EQ(record, 3);

  // A text value keeps its own, shorter limit.
  smart_ptr<Table> texts = NumberAndText(u"texts");
  test::WriteBytes(mFolder / "long.txt", "1," + std::string(kMaxImportValueLength + 1, 'x') + "\n2,ok\n");
  EXPECT_EQ(ImportFrom(*texts, "long.txt", nullptr, &failed), 1u);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->get_Count(), 1u);
  EXPECT_EQ(failed->front(), 0u);
}

// ---- values whose text form does not read back

// The fields n (Long), j (JSONB), v (Variant) and a (Array of three Long
// items), all nullable.
smart_ptr<Table> ByteValued(char16_t const* name) {
  smart_ptr<Table> made(new Table(nullptr, String(name), 1, kTableStorage_Separate));
  made->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  made->CreateField(String(u"j"), kTypeJSONB, kFieldFlagNullable, nullptr);
  made->CreateField(String(u"v"), kTypeVariant, kFieldFlagNullable, nullptr);
  made->CreateField(String(u"a"), kTypeArray, kFieldFlagNullable,
                    Options({smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)),
                             smart_ptr<I_Property>(new Prop_ArrayItemCount(3))}));
  made->get_TableStorage()->Create();
  return made;
}

// A JSONB field's value is the reference of its data, a Variant's the bytes
// of its payload's type and binary form and an Array's its stored form: they
// travel as their bytes.
TEST_F(Exchange, JsonbVariantAndArrayValuesComeBackAsTheyWere) {
  auto table = ByteValued;
  struct Row {
    std::string json;
    uint32_t type;  // of the Variant's payload
    char16_t const* payload;
  };
  std::vector<Row> const rows = {
      {"{\"a\":[1,\"x,y\"]}", kTypeLong, u"12"},
      {"3", kTypeVarChar, u"a,\"b\"\r\n\u00e9"},
      {"\"q\"", kTypeLLong, u"-9000000000000"},
  };
  smart_ptr<Table> source = table(u"source");
  for (size_t i = 0; i < rows.size(); ++i) {
    source->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<I_FieldEx&>(*source->get_Field(1))
        .get_ValueForUpdate(kValueAccess_ForAdd)
        ->put_Long(int32_t(i));
    dynamic_cast<I_FldBlob&>(*source->get_Field(2))
        .WriteData(rows[i].json.data(), static_cast<uint32_t>(rows[i].json.size()));
    smart_ptr<I_Value> payload(rows[i].type == kTypeVarChar ? internal::CreateValue_VarChar(0, 40, nullptr)
                                                            : internal::CreateValue(rows[i].type, 0));
    payload->put_String(rows[i].payload);
    I_Value* variant =
        dynamic_cast<I_FieldEx&>(*source->get_Field(3)).get_ValueForUpdate(kValueAccess_ForAdd);
    static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_ValueVariant))->put_VariantValue(payload);
    I_Value* array = dynamic_cast<I_FieldEx&>(*source->get_Field(4)).get_ValueForUpdate(kValueAccess_ForAdd);
    for (uint32_t at = 1; at <= 3; ++at) {
      smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, internal::kValueNullable));
      if (at == 2 && i == 1)
        item->put_IsNull(true);
      else
        item->put_Long(int32_t(at * 1000 + i) * (at == 3 ? -1 : 1));
      static_cast<I_ValueArray*>(array->QueryInterface(kIID_ValueArray))->put_ValueAt(at, item);
    }
    source->AddRecord();
  }
  ASSERT_EQ(ExportTo(*source, "out.txt", nullptr), rows.size());
  smart_ptr<Table> target = table(u"target");
  smart_ptr<ArraySet> failed;
  ASSERT_EQ(ImportFrom(*target, "out.txt", nullptr, &failed), rows.size());
  EXPECT_FALSE(failed);
  auto payloadOf = [](Table& from) {
    smart_ptr<I_Value> variant = from.get_Field(3)->get_Value();
    return static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_ValueVariant))->get_VariantValue();
  };
  size_t i = 0;
  bool more = target->FirstRecord();
  for (bool mine = source->FirstRecord(); more && mine;
       more = target->NextRecord(), mine = source->NextRecord()) {
    SCOPED_TRACE("record " + std::to_string(i));
    auto& json = dynamic_cast<I_FldBlob&>(*target->get_Field(2));
    std::string back(json.get_DataSize(), '\0');
    back.resize(json.ReadData(back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, rows[i].json);
    smart_ptr<I_Value> const wanted = payloadOf(*source);
    smart_ptr<I_Value> const got = payloadOf(*target);
    ASSERT_TRUE(wanted && got);
    EXPECT_EQ(std::string(wanted->get_String().getBufferUtf8()),
              std::string(String(rows[i++].payload).getBufferUtf8()));
    EXPECT_EQ(got->get_Type(), wanted->get_Type());
    EXPECT_EQ(got->get_String(), wanted->get_String());
    smart_ptr<I_Value> const array = source->get_Field(4)->get_Value();
    smart_ptr<I_Value> const arrayBack = target->get_Field(4)->get_Value();
    EXPECT_EQ(std::string(arrayBack->begin(), arrayBack->end()), std::string(array->begin(), array->end()));
    EXPECT_GT(array->get_Length(), 8u) << "the items are there";
  }
  EXPECT_EQ(i, rows.size());
}

// Outside text that is no such value fails its line; the table stays sound.
TEST_F(Exchange, TextThatIsNoJsonbVariantOrArrayValueFailsItsLine) {
  struct Case {
    char const* name;
    std::string line;
  };
  Case const cases[] = {
      {"a JSONB value as a number", "1,7,\n"},
      {"a JSONB value as JSON", "1,\"{}\",\n"},
      {"a Variant payload past its bytes", "1,,13ff\n"},
      {"a Variant of a type no payload has", "1,,6300\n"},
      {"a Variant as text", "1,,\"12\"\n"},
      {"an array past its bytes", "1,,,08000000030000000001000000\n"},
      {"an array of another size", "1,,,08000000020000000001000000ffffffff\n"},
      {"an array as text", "1,,,\"[1,2,3]\"\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> table = ByteValued(u"t");
    test::WriteBytes(mFolder / "in.txt", "0,5b315d,\n" + c.line + "2,,\n");
    smart_ptr<ArraySet> failed;
    EXPECT_EQ(ImportFrom(*table, "in.txt", nullptr, &failed), 2u);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->get_Count(), 1u);
    EXPECT_EQ(failed->front(), 1u);
    ASSERT_TRUE(table->FirstRecord());
    auto& json = dynamic_cast<I_FldBlob&>(*table->get_Field(2));
    std::string back(json.get_DataSize(), '\0');
    back.resize(json.ReadData(back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, "[1]");
    ASSERT_TRUE(table->NextRecord());
    EXPECT_EQ(table->get_Field(1)->get_Value()->get_Long(), 2);
    EXPECT_TRUE(table->get_Field(2)->get_IsNull());
    EXPECT_TRUE(table->get_Field(3)->get_Value()->get_IsNull());
  }
}

// ---- quotes and delimiters

// Whether a double quote is written \" or "" depends on the text the
// importer finds after it: a line feed while the record delimiter is not
// given, or a delimiter that begins with a backslash, as the next \" does.
TEST_F(Exchange, QuotesBeforeLineEndsAndBackslashDelimitersComeBack) {
  struct Case {
    char const* name;
    char16_t const* text;
    char16_t const* field;   // null: not given
    char16_t const* record;  // null: not given
  };
  Case const cases[] = {
      {"a quote before a line feed", u"say \"hi\"\nbye", nullptr, nullptr},
      {"a quote before CR LF with the line feed asked", u"x\"\r\ny", nullptr, u""},
      {"quotes before a backslash line end", u"\u4e2d\"\"", nullptr, u"\\"},
      {"quotes before a backslash field delimiter", u"\"\"x", u"\\", nullptr},
      {"quotes before a delimiter of two backslashes", u"a\"\\\"\"b", u"\\\\", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<smart_ptr<I_Property>> properties;
    if (c.field) properties.push_back(smart_ptr<I_Property>(new Prop_FieldDelimiter(c.field)));
    if (c.record) properties.push_back(smart_ptr<I_Property>(new Prop_RecordDelimiter(c.record)));
    smart_ptr<I_PropertyContainer> options = Options(properties);
    smart_ptr<Table> source = NumberAndText(u"source");
    Add(*source, {u"1", c.text});
    Add(*source, {u"2", u"next"});
    ASSERT_EQ(ExportTo(*source, "out.txt", options), 2u);
    smart_ptr<Table> target = NumberAndText(u"target");
    smart_ptr<ArraySet> failed;
    EXPECT_EQ(ImportFrom(*target, "out.txt", options, &failed), 2u);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Rows(*target), Rows(*source));
  }
}

// An empty value writes nothing, so that where one delimiter begins the
// other, empty places could read as the longer one.
TEST_F(Exchange, DelimitersOfWhichOneBeginsTheOtherAreRefusedForExport) {
  struct Case {
    char const* name;
    char16_t const* field;
    char16_t const* record;
  };
  Case const cases[] = {
      {"a doubled field delimiter ends lines", u"~", u"~~"},
      {"a doubled line feed", u"\n", u"\n\n"},
      {"the field delimiter begins with the record one", u"|;", u"|"},
      {"the default line end begins with the field delimiter", u"\r", nullptr},
  };
  smart_ptr<Table> table = NumberAndText();
  Add(*table, {u"1", nullptr});
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<smart_ptr<I_Property>> properties = {smart_ptr<I_Property>(new Prop_FieldDelimiter(c.field))};
    if (c.record) properties.push_back(smart_ptr<I_Property>(new Prop_RecordDelimiter(c.record)));
    EXPECT_EQ(ErrorOf([&] { ExportTo(*table, "never.txt", Options(properties)); }),
              static_cast<uint32_t>(ERR_INTERNAL_INVALID_PARAMETER));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "never.txt"));
  }
}

// A real's text form keeps its field's scale and 39 characters: the export
// writes each number so that the import reads back the same one.
TEST_F(Exchange, RealsComeBackAsTheSameNumbers) {
  auto realTable = [](char16_t const* name) {
    smart_ptr<Table> table(new Table(nullptr, String(name), 1, kTableStorage_Separate));
    table->CreateField(String(u"d"), kTypeDouble, kFieldFlagNullable, nullptr);
    table->CreateField(String(u"f"), kTypeFloat, kFieldFlagNullable, nullptr);
    table->get_TableStorage()->Create();
    return table;
  };
  std::vector<std::pair<double, float>> const numbers = {
      {1e-10, 3.4028234663852886e38f},
      {1e300, 1.1754943508222875e-38f},
      {123456789.123456789, 1.401298464324817e-45f},
      {-2.5, 0.1f},
  };
  smart_ptr<Table> source = realTable(u"source");
  for (auto const& [d, f] : numbers) {
    source->SetBlank(kValueAccess_ForAdd);
    dynamic_cast<I_FieldEx&>(*source->get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Double(d);
    dynamic_cast<I_FieldEx&>(*source->get_Field(2)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Float(f);
    source->AddRecord();
  }
  ASSERT_EQ(ExportTo(*source, "reals.txt", nullptr), numbers.size());
  std::string const text = Bytes(mFolder / "reals.txt");
  EXPECT_NE(text.find("1e-10,3.4028235e+38"), std::string::npos) << text;
  EXPECT_NE(text.find("123456789.12345679,1e-45"), std::string::npos) << text;
  smart_ptr<Table> target = realTable(u"target");
  ASSERT_EQ(ImportFrom(*target, "reals.txt", nullptr), numbers.size());
  size_t row = 0;
  for (bool more = target->FirstRecord(); more; more = target->NextRecord(), ++row) {
    SCOPED_TRACE("record " + std::to_string(row + 1));
    ASSERT_LT(row, numbers.size());
    EXPECT_EQ(target->get_Field(1)->get_Value()->get_Double(), numbers[row].first);
    EXPECT_EQ(target->get_Field(2)->get_Value()->get_Float(), numbers[row].second);
  }
  EXPECT_EQ(row, numbers.size());
}

}  // namespace
}  // namespace tqr
