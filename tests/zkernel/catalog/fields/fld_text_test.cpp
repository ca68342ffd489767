// Text and JSON fields: text for users over references in the BLOB column;
// the stored form in the field's storage encoding, byte for byte; the change
// protocol frees what it replaces.
#include "zkernel/catalog/fields/fld_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/fld_json.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace fld_text_test {
namespace {

using test::RealTable;

// UTF-8 bytes of UTF-16 text (the reference the stored form is checked against).
std::string Utf8(std::u16string const& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Repeat(std::u16string const& part, size_t times) {
  std::u16string out;
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

smart_ptr<I_PropertyContainer> WithEncoding(char16_t const* encoding) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  if (encoding)
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"Encoding"), String(encoding))));
  return properties;
}

struct TextCase {
  char const* name;
  std::u16string text;
};

std::vector<TextCase> const kTexts = {
    {"ASCII", u"plain words"},
    {"two-byte letters", u"Grüße aus Köln, ça va?"},
    {"three-byte signs", Repeat(u"€✓", 700)},
    {"four-byte characters", Repeat(u"𝄞a", 300)},
    {"mixed and long", Repeat(u"ab€ü𝄞 ", 900)},
};

// A Text field (or JSON) on disk in the machine's byte order or the other.
class TextBlobFieldTest : public ::testing::TestWithParam<bool> {
 protected:
  TextBlobFieldTest() : mTable(GetParam() ? RealTable::kOnDiskSwapped : RealTable::kOnDisk) {}

  template <class Field>
  smart_ptr<Field> Make(char16_t const* name, uint32_t type, char16_t const* encoding = nullptr) {
    return mTable.Add<Field>(name, type, 0, WithEncoding(encoding));
  }
  Record_Imp& Current() { return *mTable.table().get_Record(); }
  uint32_t Add(TextBlobField& field, std::u16string const* text) {
    Current().put_RecID(0);
    if (text) {
      smart_ptr<I_Value> value(internal::CreateValue_Text(internal::kValueNullable, nullptr));
      value->put_String(text->data(), text->data() + text->size());
      field.put_Value(value);
    } else {
      field.put_IsNull(true, kValueAccess_ForAdd);
    }
    return mTable.AddRecord();
  }
  void Load(TextBlobField& field, uint32_t recID) {
    Current().put_RecID(recID);
    field.ReadValue(recID);
  }
  static std::u16string Text(TextBlobField& field) {
    String const text = field.get_Value()->get_String(-1);
    return std::u16string(text.getBuffer(), text.getBuffer() + text.length());
  }
  // The bytes of the record's chain as they are stored.
  static std::string Stored(TextBlobField& field) {
    std::string bytes(field.get_StoredSize(), '\0');
    bytes.resize(field.ReadStoredData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
  }
  static uint32_t UsedSegments(SegmentFile& file) {
    smart_ptr<BitSet> deleted = file.get_DeletedSegments();
    uint32_t used = 0;
    for (uint32_t s = 1; s <= file.get_SegmentCount(); ++s)
      if (!deleted || !deleted->Include(s)) ++used;
    return used;
  }

  RealTable mTable;
};

TEST_P(TextBlobFieldTest, Utf8StorageKeepsEveryCharacter) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::vector<uint32_t> ids;
  for (TextCase const& c : kTexts) ids.push_back(Add(*field, &c.text));
  RealTable::ReopenColumn(*field);
  for (size_t i = 0; i < kTexts.size(); ++i) {
    SCOPED_TRACE(kTexts[i].name);
    Load(*field, ids[i]);
    EXPECT_TRUE(Text(*field) == kTexts[i].text) << "text differs";
    // The chain holds the UTF-8 bytes, all of them.
    EXPECT_EQ(Stored(*field), Utf8(kTexts[i].text));
  }
}

TEST_P(TextBlobFieldTest, CompressedTextRoundTrips) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::vector<uint32_t> ids;
  for (TextCase const& c : kTexts) ids.push_back(Add(*field, &c.text));
  // Compressing converts the stored records; new records are written compressed.
  field->put_Compressed(true);
  std::u16string const later = Repeat(u"später €", 500);
  uint32_t const laterID = Add(*field, &later);
  RealTable::ReopenColumn(*field);
  for (size_t i = 0; i < kTexts.size(); ++i) {
    SCOPED_TRACE(kTexts[i].name);
    Load(*field, ids[i]);
    EXPECT_TRUE(Text(*field) == kTexts[i].text) << "text differs";
    EXPECT_EQ(field->get_DataSize(), Utf8(kTexts[i].text).size());
  }
  Load(*field, laterID);
  EXPECT_TRUE(Text(*field) == later);
  EXPECT_LT(field->get_StoredSize(), field->get_DataSize());
}

TEST_P(TextBlobFieldTest, Utf16StorageKeepsTheUnitsAsTheyAre) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText);
  for (TextCase const& c : kTexts) {
    SCOPED_TRACE(c.name);
    uint32_t const recID = Add(*field, &c.text);
    Load(*field, recID);
    EXPECT_TRUE(Text(*field) == c.text) << "text differs";
    std::string const stored = Stored(*field);
    ASSERT_EQ(stored.size(), c.text.size() * 2);
    EXPECT_EQ(std::memcmp(stored.data(), c.text.data(), stored.size()), 0);
  }
}

TEST_P(TextBlobFieldTest, EmptyAndNullTextHaveNoChain) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::u16string const empty;
  struct Case {
    char const* name;
    std::u16string const* text;
  };
  for (Case const& c : {Case{"empty", &empty}, Case{"NULL", nullptr}}) {
    SCOPED_TRACE(c.name);
    uint32_t const segments = field->get_SegmentFile()->get_SegmentCount();
    uint32_t const recID = Add(*field, c.text);
    Load(*field, recID);
    EXPECT_EQ(field->get_FirstSegment(), 0u);
    EXPECT_TRUE(field->get_IsNull());
    EXPECT_TRUE(field->get_Value()->get_IsNull());
    EXPECT_EQ(field->get_SegmentFile()->get_SegmentCount(), segments);
  }
}

TEST_P(TextBlobFieldTest, UpdatesFreeTheChainsTheyReplace) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::u16string const first = Repeat(u"first €", 400);
  uint32_t const recID = Add(*field, &first);
  uint32_t const used = UsedSegments(*field->get_SegmentFile());
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Load(*field, recID);
    std::u16string const next = Repeat(round % 2 ? u"other ü" : u"first €", 400);
    smart_ptr<I_Value> value(internal::CreateValue_Text(internal::kValueNullable, nullptr));
    value->put_String(next.data(), next.data() + next.size());
    field->put_Value(value);
    EXPECT_TRUE(field->get_IsChanged());
    field->WriteValue(recID);
    // A store of an unchanged record writes the text again, and frees the old chain.
    Load(*field, recID);
    field->WriteValue(recID);
  }
  EXPECT_EQ(UsedSegments(*field->get_SegmentFile()), used);
  Load(*field, recID);
  EXPECT_TRUE(Text(*field) == Repeat(u"other ü", 400));
}

TEST_P(TextBlobFieldTest, AbandonedChangeKeepsTheStoredText) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText);
  std::u16string const stored = u"stored text";
  uint32_t const recID = Add(*field, &stored);
  Load(*field, recID);
  EXPECT_FALSE(field->get_IsChanged());
  field->WriteData(reinterpret_cast<char const*>(u"changed"), 14);
  EXPECT_TRUE(Text(*field) == u"changed");
  Load(*field, recID);
  EXPECT_TRUE(Text(*field) == stored);
  field->DeleteData();
  EXPECT_TRUE(field->get_IsNull());
  field->WriteValue(recID);
  Load(*field, recID);
  EXPECT_TRUE(field->get_IsNull());
}

TEST_P(TextBlobFieldTest, SearchesCompareTheTexts) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::u16string const texts[] = {u"apple", u"banana", u"Grüße €", u"applesauce"};
  for (std::u16string const& text : texts) Add(*field, &text);
  Add(*field, nullptr);
  // Repeats of earlier texts: the same keys, never distinct.
  for (std::u16string const& text : texts) Add(*field, &text);
  Add(*field, nullptr);
  auto textValue = [](char16_t const* text) {
    smart_ptr<I_Value> value(internal::CreateValue_Text(internal::kValueNullable, nullptr));
    value->put_String(String(text));
    return value;
  };
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "scanned");
    if (indexed) field->put_Indexed(true);
    using Ids = std::vector<uint32_t>;
    EXPECT_EQ(test::Members(field->FindValue(*textValue(u"banana"), nullptr, 0)), (Ids{2, 7}));
    EXPECT_EQ(test::Members(field->FindValue(*textValue(u"Grüße €"), nullptr, 0)), (Ids{3, 8}));
    EXPECT_EQ(field->FindValue(*textValue(u"kiwi"), nullptr, 0), nullptr);
    EXPECT_EQ(test::Members(field->FindNulls(nullptr, 0)), (Ids{5, 10}));
    EXPECT_EQ(test::Members(field->FindLike(*textValue(u"app%"), u'\\', nullptr, 0)), (Ids{1, 4, 6, 9}));
    EXPECT_EQ(test::Members(field->FindLike(*textValue(u"%an_na"), u'\\', nullptr, 0)), (Ids{2, 7}));
    EXPECT_EQ(test::Members(field->FindLike(*textValue(u"Grü%"), u'\\', nullptr, 0)), (Ids{3, 8}));
    EXPECT_EQ(test::Members(field->FindLike(*textValue(u"applesauc\\e%"), u'\\', nullptr, 0)), (Ids{4, 9}))
        << "an escaped unit is text: the pattern is no prefix of a backslash";
    EXPECT_EQ(test::Members(field->FindILike(*textValue(u"APPLESAUC\\E%"), u'\\', nullptr, 0)), (Ids{4, 9}));
    EXPECT_EQ(test::Members(field->FindDistinct(nullptr)), (Ids{1, 2, 3, 4, 5}));
  }
}

// A Text has no maximal length: its regular-expression search scans the
// texts, by characters (not bytes), and a long text never exhausts the stack.
TEST_P(TextBlobFieldTest, RegularExpressionsScanLongTextsByCharacters) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::u16string const texts[] = {u"Grüße €", u"apple", std::u16string(200000, u'a')};
  for (std::u16string const& text : texts) Add(*field, &text);
  auto pattern = [](char16_t const* text) {
    smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 100, nullptr));
    value->put_String(String(text));
    return value;
  };
  using Ids = std::vector<uint32_t>;
  EXPECT_EQ(test::Members(field->FindRegEx(*pattern(u"^Gr.ße .$"), nullptr, 0)), (Ids{1}))
      << "'.' is one character, also outside ASCII";
  EXPECT_EQ(test::Members(field->FindRegEx(*pattern(u"^ap+le$"), nullptr, 0)), (Ids{2}));
  EXPECT_EQ(test::Members(field->FindRegEx(*pattern(u"^a+$"), nullptr, 0)), Ids{3}) << "the long text whole";
  // A pattern that backtracks through the whole long text: no match, or a
  // clear refusal, never a crash.
  try {
    EXPECT_EQ(test::Members(field->FindRegEx(*pattern(u"(a|b)*c"), nullptr, 0)), Ids{});
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
  }
  EXPECT_THROW(field->FindRegEx(*pattern(u"(ap"), nullptr, 0), xFeatureError);
}

TEST_P(TextBlobFieldTest, PreviousTextIsTheStoredOne) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::u16string const stored = u"stored €";
  uint32_t const recID = Add(*field, &stored);
  uint32_t const used = UsedSegments(*field->get_SegmentFile());
  Load(*field, recID);
  smart_ptr<I_Value> changed(internal::CreateValue_Text(internal::kValueNullable, nullptr));
  changed->put_String(String(u"changed"));
  field->put_Value(changed);
  smart_ptr<I_Value> original = field->get_OriginalValue(recID);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->get_String(-1), String(u"stored €"));
  EXPECT_TRUE(Text(*field) == u"changed");
  // Restoring writes the stored text back as the record's.
  field->RestorePrevious(recID);
  Load(*field, recID);
  EXPECT_TRUE(Text(*field) == stored);
  EXPECT_EQ(UsedSegments(*field->get_SegmentFile()), used);
}

// A store that leaves the record's reference as it stands, as a NULL over a
// NULL or a new record's NULL does, writes nothing into the column's
// segment numbers; every other store writes its new chain's number.
TEST_P(TextBlobFieldTest, AStoreKeepingTheReferenceWritesNoSegmentNumber) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::u16string const kept = u"kept €";
  std::u16string const other = u"other ü";
  struct Case {
    char const* name;
    std::u16string const* before;
    std::u16string const* after;
    bool written;
  };
  for (Case const& c :
       {Case{"NULL over NULL", nullptr, nullptr, false}, Case{"text over NULL", nullptr, &other, true},
        Case{"NULL over a text", &kept, nullptr, true}, Case{"a text over itself", &kept, &kept, true}}) {
    SCOPED_TRACE(c.name);
    uint32_t const recID = Add(*field, c.before);
    Load(*field, recID);
    if (c.after) {
      smart_ptr<I_Value> value(internal::CreateValue_Text(internal::kValueNullable, nullptr));
      value->put_String(c.after->data(), c.after->data() + c.after->size());
      field->put_Value(value);
    } else {
      field->put_IsNull(true, kValueAccess_ForUpdate);
    }
    auto* data = dynamic_cast<LogicalFile_Imp*>(field->get_Storage()->get_DataFile());
    ASSERT_NE(data, nullptr);
    smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(data->get_File());
    ASSERT_NE(aspect, nullptr);
    uint64_t const stamp = aspect->get_ChangeStamp();
    field->WriteValue(recID);
    EXPECT_EQ(aspect->get_ChangeStamp() != stamp, c.written);
    RealTable::ReopenColumn(*field);
    Load(*field, recID);
    if (c.after)
      EXPECT_TRUE(Text(*field) == *c.after) << "text differs";
    else
      EXPECT_TRUE(field->get_IsNull());
  }
}

TEST_P(TextBlobFieldTest, DefaultTextFillsNewRecords) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  Current().put_RecID(0);
  field->AssignDefault();
  uint32_t const without = mTable.AddRecord();
  smart_ptr<I_Value> fallback(internal::CreateValue_Text(internal::kValueNullable, nullptr));
  fallback->put_String(String(u"vorgabe ü"));
  field->put_DefaultValue(fallback);
  for (bool blank : {false, true}) {
    SCOPED_TRACE(blank ? "SetBlank" : "AssignDefault");
    Current().put_RecID(0);
    // The table blanks its record buffer for a new record.
    if (blank)
      mTable->SetBlank(kValueAccess_ForAdd);
    else
      field->AssignDefault();
    uint32_t const recID = mTable.AddRecord();
    Load(*field, recID);
    EXPECT_TRUE(Text(*field) == u"vorgabe ü");
  }
  Load(*field, without);
  EXPECT_TRUE(field->get_IsNull());
}

TEST_P(TextBlobFieldTest, IndexFollowsUpdates) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  field->put_Indexed(true);
  std::u16string const texts[] = {u"apple", u"Grüße"};
  for (std::u16string const& text : texts) Add(*field, &text);
  auto textValue = [](char16_t const* text) {
    smart_ptr<I_Value> value(internal::CreateValue_Text(internal::kValueNullable, nullptr));
    value->put_String(String(text));
    return value;
  };
  using Ids = std::vector<uint32_t>;
  ASSERT_EQ(test::Members(field->FindValue(*textValue(u"apple"), nullptr, 0)), (Ids{1}));
  // An update: the stored text's key leaves, the new one comes.
  mTable.Load(1);
  field->put_Value(textValue(u"cherry"));
  mTable->UpdateRecord(1);
  EXPECT_EQ(field->FindValue(*textValue(u"apple"), nullptr, 0), nullptr);
  EXPECT_EQ(test::Members(field->FindValue(*textValue(u"cherry"), nullptr, 0)), (Ids{1}));
  EXPECT_EQ(test::Members(field->FindValue(*textValue(u"Grüße"), nullptr, 0)), (Ids{2}));
}

TEST_P(TextBlobFieldTest, ReadDataCopiesUtf16WithItsTerminator) {
  smart_ptr<ZText> field = Make<ZText>(u"t", kTypeText, u"UTF-8");
  std::u16string const text = u"Käse";
  Load(*field, Add(*field, &text));
  char16_t full[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(field->ReadData(reinterpret_cast<char*>(full), sizeof full), 10u);
  EXPECT_EQ(std::u16string(full, 5), std::u16string(u"Käse\0", 5));
  char16_t part[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(field->ReadData(reinterpret_cast<char*>(part), 4), 10u) << "the whole count, not the copied one";
  EXPECT_EQ(std::u16string(part, 3), u"Käx");
}

TEST_P(TextBlobFieldTest, JsonDocumentsRoundTripAsText) {
  smart_ptr<ZJSON> field = Make<ZJSON>(u"j", kTypeJSON, u"UTF-8");
  EXPECT_EQ(field->get_Type(), kTypeJSON);
  EXPECT_EQ(field->get_TypeString("en_US"), String(u"JSON"));
  std::u16string const document = u"{\"name\":\"Grüße €\",\"list\":[1,2,3]}";
  uint32_t const recID = Add(*field, &document);
  RealTable::ReopenColumn(*field);
  Load(*field, recID);
  EXPECT_EQ(field->get_Value()->get_Type(), kTypeJSON);
  EXPECT_TRUE(Text(*field) == document);
  EXPECT_EQ(Stored(*field), Utf8(document));
  // Access mode 0 gives no value; without a mode the text value.
  EXPECT_EQ(field->get_Value(kValueAccess_Undefined), nullptr);
  EXPECT_EQ(field->get_Value().get(), field->get_CurrentValue());
}

TEST_P(TextBlobFieldTest, FacesAndFlagsOfTheTextFields) {
  smart_ptr<ZText> text = Make<ZText>(u"t", kTypeText);
  smart_ptr<ZJSON> json = Make<ZJSON>(u"j", kTypeJSON);
  for (TextBlobField* field :
       {static_cast<TextBlobField*>(text.get()), static_cast<TextBlobField*>(json.get())}) {
    SCOPED_TRACE(field->get_TypeString("en_US").getBufferUtf8());
    for (uint32_t id : {uint32_t{kIID_FldBlob}, uint32_t{kIID_FldBlobEx}, uint32_t{kIID_FldString},
                        uint32_t{kIID_Localizable}, uint32_t{kIID_Field}}) {
      EXPECT_NE(field->QueryInterface(id), nullptr) << "id " << id;
    }
    EXPECT_EQ(field->QueryInterface(kIID_FldPicture), nullptr);
    EXPECT_EQ(field->get_FlagsAlwaysOFF(), 0x0240);
    EXPECT_EQ(field->get_FlagsAlwaysON(), 0x0001);
    EXPECT_EQ(field->get_MaxLength(), 0xFFFFFFFFu);
    EXPECT_EQ(field->get_BlobSegmentSize(), 1024u);
    EXPECT_EQ(field->get_IndexKind(true), 4);
  }
  EXPECT_EQ(text->get_Type(), kTypeText);
  EXPECT_EQ(text->get_TypeString("en_US"), String(u"Text"));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TextBlobFieldTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? std::string("Swapped") : std::string("Native");
                         });

TEST(TextBlobFieldSchemaTest, EncodingAndByWordsComeBackFromTheSchema) {
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "Text");
    uint32_t const type = json ? kTypeJSON : kTypeText;
    // As a table makes its stored fields again when it opens.
    auto make = [type] {
      return smart_ptr<TextBlobField>(
          dynamic_cast<TextBlobField*>(CreateFieldByType(String(u"x"), type).get()));
    };
    smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
    // Permanent: its fields store their definitions.
    RealTable table(RealTable::kNoDatabase);
    smart_ptr<TextBlobField> field =
        table.Add<TextBlobField>(u"x", type, kFieldFlagIndexByWords, WithEncoding(u"UTF-8"));
    EXPECT_TRUE(field->get_IndexByWords());
    field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    field->SaveToSchema(0, 0);

    smart_ptr<TextBlobField> loaded = make();
    loaded->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    loaded->put_SchemaID(field->get_SchemaID());
    uint16_t flags = 0;
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    loaded->LoadFlagsFromSchema(flags, *properties);
    EXPECT_NE(flags & kFieldFlagIndexByWords, 0);
    smart_ptr<I_Property> encoding = properties->get_Property(u"Encoding");
    ASSERT_NE(encoding, nullptr);
    EXPECT_EQ(encoding->get_String(), String(u"UTF-8"));
    RealTable reopened(RealTable::kNoDatabase);
    loaded->AttachToTable(static_cast<I_TableEx*>(&reopened.table()));
    loaded->LoadFromSchema();
    EXPECT_EQ(String(loaded->get_StorageEncoding()), String(u"UTF-8"));
  }
}

TEST(TextBlobFieldConvertTest, MaximalLengthOfTheSourceBecomesTheSegmentSize) {
  struct Case {
    uint32_t maxLength;
    uint32_t segmentSize;
  };
  for (Case const c : {Case{200, 200}, Case{50, 128}, Case{4096, 4096}}) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(std::to_string(c.maxLength) + (json ? " JSON" : " Text"));
      RealTable table;
      // As the table makes the field that takes a converted field's place,
      // with its files before the values move.
      uint32_t const type = json ? kTypeJSON : kTypeText;
      smart_ptr<TextBlobField> field(
          dynamic_cast<TextBlobField*>(CreateFieldByType(String(u"c"), type).get()));
      ASSERT_NE(field, nullptr);
      smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
      properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(c.maxLength)));
      field->FinishConvert(&table.table(), type, 0, properties);
      EXPECT_EQ(field->get_BlobSegmentSize(), c.segmentSize);
      field->get_Storage()->Create();
      EXPECT_TRUE(field->get_Storage()->get_Exists());
    }
  }
}

}  // namespace
}  // namespace fld_text_test
}  // namespace tqr
