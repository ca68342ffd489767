// A string index given its field's 8-bit storage encoding keeps the keys of
// a new file in that encoding and names it in the header's KeyRules word
// (after the word rules of a by-words index), byte for byte in both byte
// orders. A file whose word leaves the encoding out was written with the
// values' own UTF-16 keys: it opens valid and is read and changed so until
// it is made again. A file of another encoding opens as invalid and its
// diagnosis says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace index_key_encoding_test {
namespace {

constexpr uint64_t kKeyRulesAt = 20;

class OwnLocale final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp> {
 public:
  OwnLocale() : UnknownJoined(true, false, false) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return table;
  }
};

std::vector<uint8_t> Long64(uint64_t value, bool swapped) {
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[swapped ? 7 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

void PutUnit(std::vector<uint8_t>& bytes, char16_t unit) {
  bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
  bytes.push_back(static_cast<uint8_t>(unit >> 8));
}

// The header word as the index header comment states it, computed here
// independently of the index: the word rules (when given), then 0xFFFE and
// the encoding's name.
uint64_t RulesHash(std::optional<std::pair<uint32_t, std::vector<std::u16string>>> const& words,
                   std::u16string const& encoding) {
  std::vector<uint8_t> bytes;
  if (words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(words->first >> (8 * i)));
    for (std::u16string const& word : words->second) {
      for (char16_t const unit : word) PutUnit(bytes, unit);
      PutUnit(bytes, 0xFFFF);
    }
  }
  PutUnit(bytes, 0xFFFE);
  for (char16_t const unit : encoding) PutUnit(bytes, unit);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t const byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash == 0 ? 1 : hash;
}

std::string DiagnosisOf(Index_Imp& index) {
  String text;
  smart_ptr<I_OStream> report(new String_Stream(text));
  index.Diagnose(report.get(), kVerbose_Normal);
  return text.getBufferUtf8();
}

std::u16string Times(std::u16string const& unit, size_t count) {
  std::u16string text;
  for (size_t n = 0; n < count; ++n) text += unit;
  return text;
}

// As UTF-16 keys these differ in their first 127 units; as UTF-8 keys they
// share their first 127 bytes.
std::u16string const kX = Times(u"\u00E9", 64) + Times(u"x", 200);
std::u16string const kY = Times(u"\u00E9", 64) + Times(u"y", 200);
std::u16string const kZ = Times(u"\u00E9", 64) + Times(u"z", 200);

class IndexKeyEncodingTest : public ::testing::TestWithParam<bool> {
 protected:
  IndexKeyEncodingTest() : mVolume(GetParam()) { (void)NewValue(kTypeULong); }

  // The field's locale of that storage encoding; null: none given.
  smart_ptr<I_Localizable> FieldLocale(char const* encoding) {
    if (!encoding) return nullptr;
    smart_ptr<OwnLocale> own(new OwnLocale());
    smart_ptr<I_Localizable> locale(static_cast<I_Localizable*>(own.get()));
    locale->put_StorageEncoding(encoding);
    mLocales.push_back(locale);
    return locale;
  }
  smart_ptr<Index_String> NewIndex(char const* encoding, bool byWords = false) {
    smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 1200, nullptr));
    smart_ptr<PropertyContainer> options(new PropertyContainer());
    if (byWords) {
      options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
      options->Add(smart_ptr<I_Property>(new PropertyLong(u"ignorelength", 2)));
      options->Add(smart_ptr<I_Property>(new PropertyString(String(u"ignorewords"), String(u"the"))));
    }
    return smart_ptr<Index_String>(new Index_String(model.get(), nullptr, mVolume.File(), 1, String("keys"),
                                                    0, false, options.get(), nullptr,
                                                    FieldLocale(encoding).get()));
  }
  smart_ptr<I_Value> Text(Index_String& index, std::u16string const& text) {
    smart_ptr<I_Value> value = index.get_Value()->Clone(false);
    value->put_String(text.data(), text.data() + text.size());
    return value;
  }
  std::vector<uint8_t> Raw(Index_Imp& index, uint64_t offset, uint32_t count) {
    index.Flush();
    return mVolume.Bytes(offset, count);
  }

  IndexVolume mVolume;
  std::vector<smart_ptr<I_Localizable>> mLocales;
};

TEST_P(IndexKeyEncodingTest, TheFieldsEncodingIsNamedInTheHeader) {
  smart_ptr<Index_String> index = NewIndex("UTF-8");
  index->Create();
  ASSERT_NE(index->get_StorageConverter(), nullptr);
  EXPECT_EQ(Raw(*index, kKeyRulesAt, 8), Long64(RulesHash(std::nullopt, u"UTF-8"), GetParam()));
  index->Insert(Text(*index, kX).get(), 1);
  index->Insert(Text(*index, kY).get(), 2);
  EXPECT_EQ(index->get_DistinctValueCount(), 1u);
  index->Close();

  struct Reopen {
    char const* mName;
    char const* mEncoding;
    bool mValid;
  };
  for (Reopen const row :
       {Reopen{"SameEncoding", "UTF-8", true}, Reopen{"OtherEncoding", "ISO-8859-1", false},
        Reopen{"FieldInUtf16", nullptr, false}}) {
    SCOPED_TRACE(row.mName);
    smart_ptr<Index_String> again = NewIndex(row.mEncoding);
    again->Open();
    EXPECT_EQ(again->get_IsValid(), row.mValid);
    if (row.mValid) {
      EXPECT_NE(again->get_StorageConverter(), nullptr);
      EXPECT_EQ(IdsOf(again->FindAsBitSet(*Text(*again, kY), 10)), (std::vector<uint32_t>{1, 2}));
      EXPECT_TRUE(again->Diagnose(nullptr, 0));
    } else {
      EXPECT_NE(DiagnosisOf(*again).find("in another encoding"), std::string::npos);
      EXPECT_EQ(ErrorOf([&] { (void)again->FindAsBitSet(*Text(*again, kY), 10); }), ERR_INDEX_BUILD);
    }
    again->Close();
  }
}

TEST_P(IndexKeyEncodingTest, AFileWrittenBeforeKeepsItsKeysUntilMadeAgain) {
  smart_ptr<Index_String> before = NewIndex(nullptr);
  before->Create();
  EXPECT_EQ(before->get_StorageConverter(), nullptr);
  before->Insert(Text(*before, kX).get(), 1);
  before->Insert(Text(*before, kY).get(), 2);
  before->Close();

  smart_ptr<Index_String> index = NewIndex("UTF-8");
  index->Open();
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_EQ(index->get_StorageConverter(), nullptr) << "read with the keys it was written with";
  EXPECT_EQ(index->get_DistinctValueCount(), 2u);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(*Text(*index, kX), 10)), (std::vector<uint32_t>{1}));
  index->Insert(Text(*index, kZ).get(), 3);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(*Text(*index, kZ), 10)), (std::vector<uint32_t>{3}));
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
  EXPECT_EQ(Raw(*index, kKeyRulesAt, 8), std::vector<uint8_t>(8, 0));

  index->Create();
  EXPECT_NE(index->get_StorageConverter(), nullptr) << "a new file takes the field's encoding";
  EXPECT_EQ(Raw(*index, kKeyRulesAt, 8), Long64(RulesHash(std::nullopt, u"UTF-8"), GetParam()));
  for (uint32_t r = 1; r <= 3; ++r) index->Insert(Text(*index, r == 1 ? kX : r == 2 ? kY : kZ).get(), r);
  EXPECT_EQ(index->get_DistinctValueCount(), 1u);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(*Text(*index, kX), 10)), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
  index->Close();
}

TEST_P(IndexKeyEncodingTest, ByWordsTheEncodingFollowsTheWordRules) {
  smart_ptr<Index_String> index = NewIndex("UTF-8", true);
  index->Create();
  EXPECT_EQ(Raw(*index, kKeyRulesAt, 8),
            Long64(RulesHash(std::make_pair(2u, std::vector<std::u16string>{u"the"}), u"UTF-8"), GetParam()));
  index->Insert(Text(*index, u"the caf\u00E9 opens").get(), 1);
  index->Close();
  smart_ptr<Index_String> again = NewIndex("UTF-8", true);
  again->Open();
  EXPECT_TRUE(again->get_IsValid());
  EXPECT_EQ(IdsOf(again->FindAsBitSet(*Text(*again, u"caf\u00E9"), 10)), (std::vector<uint32_t>{1}));
  again->Close();

  // The same word rules with the values' own keys: a file written before.
  smart_ptr<Index_String> before = NewIndex(nullptr, true);
  before->Create();
  before->Insert(Text(*before, u"the caf\u00E9 opens").get(), 1);
  before->Close();
  smart_ptr<Index_String> reader = NewIndex("UTF-8", true);
  reader->Open();
  EXPECT_TRUE(reader->get_IsValid());
  EXPECT_EQ(reader->get_StorageConverter(), nullptr);
  EXPECT_EQ(IdsOf(reader->FindAsBitSet(*Text(*reader, u"opens"), 10)), (std::vector<uint32_t>{1}));
  reader->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, IndexKeyEncodingTest, ::testing::Bool(), OrderName);

}  // namespace
}  // namespace index_key_encoding_test
}  // namespace tqr::test
