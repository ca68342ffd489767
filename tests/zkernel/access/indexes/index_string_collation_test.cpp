// A string index orders its keys by its key value's collation. When that is
// not the system's default one the header's KeyRules names it, so that a file
// ordered by another collation opens as not valid (its owner rebuilds it);
// keys in the system's order keep the zero every older file has.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "support/error_of.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/string/value_string.h"

namespace tqr::test {
namespace index_string_collation_test {
namespace {

constexpr uint64_t kKeyRulesAt = 20;
constexpr int32_t kStrength = 5;

// A locale object of the test's own: a name and, when asked, the strength.
class TestLocale final : public UnknownImpl<Localizable_Imp> {
 public:
  TestLocale(char const* name, int32_t strength) : UnknownImpl<Localizable_Imp>(true, false, false) {
    if (name) put_LocaleName(name);
    if (strength >= 0) put_CollationAttribute(kStrength, strength);
  }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Localizable, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return kTable;
  }
};

// The collation part of the rules as the header comment states it, computed
// here independently of the index.
uint64_t CollationHash(I_Localizable const& locale) {
  std::vector<uint8_t> bytes = {0xFD, 0xFF};
  for (char const* name = locale.get_LocaleName(); *name; ++name)
    bytes.push_back(static_cast<uint8_t>(*name));
  bytes.push_back(0);
  for (int32_t attribute = 0; attribute < 8; ++attribute) {
    int32_t status = 0;
    auto const value = static_cast<uint32_t>(locale.get_Collator()->get_Attribute(attribute, &status));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t const byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash == 0 ? 1 : hash;
}

std::vector<uint8_t> Long64(uint64_t value, bool swapped) {
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[swapped ? 7 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

struct Collation {
  char const* mName;
  char const* mLocale;  // null: the system's object itself
  int32_t mStrength;    // -1: the locale's own
  // The keys of {"b", "A", "a", "B", "\u00E4"} in index order.
  std::vector<std::u16string> mKeys;
};

Collation const kCollations[] = {
    {"System", nullptr, -1, {}},
    {"CaseInsensitive", "en_US", 1, {u"A", u"\u00E4", u"b"}},
    {"Swedish", "sv_SE", -1, {u"a", u"A", u"b", u"B", u"\u00E4"}},
};

void PrintTo(Collation const& row, std::ostream* out) {
  *out << row.mName;
}

class IndexStringCollationTest : public ::testing::TestWithParam<std::tuple<Collation, bool>> {
 protected:
  IndexStringCollationTest() : mVolume(Swapped()) {}
  Collation const& C() const { return std::get<0>(GetParam()); }
  bool Swapped() const { return std::get<1>(GetParam()); }

  smart_ptr<I_Localizable> LocaleOf(Collation const& row) const {
    if (!row.mLocale) return nullptr;
    return smart_ptr<I_Localizable>(new TestLocale(row.mLocale, row.mStrength));
  }
  smart_ptr<Index_String> NewIndex(Collation const& row) {
    (void)NewValue(kTypeULong);  // registers the standard values
    smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 40, LocaleOf(row)));
    return smart_ptr<Index_String>(
        new Index_String(model.get(), nullptr, mVolume.File(), 1, String("names"), 0, false));
  }
  std::vector<uint8_t> Raw(Index_Imp& index) {
    index.Flush();
    return mVolume.Bytes(kKeyRulesAt, 8);
  }

  IndexVolume mVolume;
};

TEST_P(IndexStringCollationTest, KeysAreOrderedByTheCollationTheHeaderNames) {
  smart_ptr<Index_String> index = NewIndex(C());
  index->Create();
  smart_ptr<I_Value> key = index->get_Value()->Clone(false);
  uint32_t recID = 0;
  for (char16_t const* text : {u"b", u"A", u"a", u"B", u"\u00E4"}) {
    key->put_String(String(text));
    index->Insert(key.get(), ++recID);
  }
  auto const* text = dynamic_cast<Value_string const*>(index->get_Value());
  ASSERT_NE(text, nullptr);
  uint64_t const rules = C().mLocale ? CollationHash(*text->get_Localizable()) : 0;
  EXPECT_EQ(Raw(*index), Long64(rules, Swapped()));
  if (!C().mKeys.empty()) {
    std::vector<std::u16string> keys;
    smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
    smart_ptr<I_Value> read = walk->get_Value();
    for (uint32_t id = walk->First(); id != 0; id = walk->NextValue()) {
      walk->ReadValue(*read);
      keys.emplace_back(read->get_String(-1).view());
    }
    EXPECT_EQ(keys, C().mKeys);
  }
  index->Close();

  // Opened by an index of every collation: only its own finds the file valid.
  for (Collation const& other : kCollations) {
    SCOPED_TRACE(other.mName);
    smart_ptr<Index_String> again = NewIndex(other);
    again->Open();
    bool const same = std::string(other.mName) == C().mName;
    EXPECT_EQ(again->get_IsValid(), same);
    EXPECT_EQ(again->get_KeyRules(), rules) << "the file's word is kept as read";
    if (!same) {
      EXPECT_EQ(ErrorOf([&] { again->FindValue(*key, 9); }), ERR_INDEX_BUILD);
      String report;
      smart_ptr<I_OStream> stream(new String_Stream(report));
      EXPECT_FALSE(again->Diagnose(stream.get(), kVerbose_Normal));
      EXPECT_NE(std::string(report.getBufferUtf8()).find("collation"), std::string::npos);
    }
    again->Close();
  }
}

std::string CaseName(::testing::TestParamInfo<std::tuple<Collation, bool>> const& info) {
  return std::string(std::get<0>(info.param).mName) + (std::get<1>(info.param) ? "Swapped" : "Native");
}

INSTANTIATE_TEST_SUITE_P(Collations, IndexStringCollationTest,
                         ::testing::Combine(::testing::ValuesIn(kCollations), ::testing::Bool()), CaseName);

}  // namespace
}  // namespace index_string_collation_test
}  // namespace tqr::test
