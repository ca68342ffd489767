// Walking a store in key order, deleting by regular expression with its
// time limit, and the diagnose of sound and damaged stores.
#include "zkernel/catalog/key_values/key_value_iterator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/swapped_volume.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace key_value_iterator_test {
namespace {

using test::ErrorOf;

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

smart_ptr<I_Value> Text(char16_t const* text) {
  return smart_ptr<I_Value>(toValue_string(String(text)));
}

// A store of the default kind over the embedded files of one volume.
template <class Base>
class OnVolume final : public UnknownJoined<Base, ForeignPlugin_imp> {
 public:
  OnVolume(VolumeOnFile* volume, int32_t id)
      : UnknownJoined<Base, ForeignPlugin_imp>(nullptr, id, String(u"kv"), false), mVolume(volume) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override { return KeyValueInterfaceTable(this); }

 protected:
  smart_ptr<I_File> MakePartFile(uint16_t part) override {
    return mVolume->CreateEmbeddedFile(
        KeyValueFileName(this->get_FileClass(), this->get_FileOwnerID(), this->get_ID(), part));
  }

 private:
  VolumeOnFile* mVolume;
};

class KeyValueWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    mStore =
        smart_ptr<OnVolume<KeyValue_OnIndex_imp>>(new OnVolume<KeyValue_OnIndex_imp>(mVolume.Volume(), 7));
    mStore->Create();
  }
  void TearDown() override {
    if (mStore->get_IsOpen()) mStore->Close();
  }
  std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    smart_ptr<I_KeyValueIterator> walk = mStore->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    for (bool more = walk->GetFirst(key, value); more; more = walk->GetNext(key, value))
      keys.push_back(Utf8(key->get_String()));
    return keys;
  }
  // The diagnose's answer and its report at the level.
  std::pair<bool, std::string> Diagnosed(EVerboseLevel level) {
    String text;
    smart_ptr<I_OStream> stream(new String_Stream(text));
    bool const sound = mStore->Diagnose(stream.get(), level);
    return {sound, text.getBufferUtf8()};
  }

  test::SwappedVolume mVolume{false};
  smart_ptr<OnVolume<KeyValue_OnIndex_imp>> mStore;
};

TEST_F(KeyValueWalk, AnEmptyStoreHasNothingToWalk) {
  smart_ptr<I_KeyValueIterator> walk = mStore->MakeNewIterator();
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  EXPECT_FALSE(walk->MoveFirst());
  EXPECT_FALSE(walk->GetFirst(key, value));
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(mStore->DeleteByRegEx(String(u"(")), 0u);
  EXPECT_TRUE(Diagnosed(kVerbose_VeryHigh).first);
}

TEST_F(KeyValueWalk, PairsComeInKeyOrderAndNeverFromTheEnd) {
  for (char16_t const* key : {u"c3", u"a1", u"b2"}) mStore->Insert(String(key), Text(key).get());
  mStore->Insert(String(u"b0"), nullptr);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a1", "b0", "b2", "c3"}));
  smart_ptr<I_KeyValueIterator> walk = mStore->MakeNewIterator();
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  EXPECT_FALSE(walk->MoveLast());
  EXPECT_FALSE(walk->GetLast(key, value));
  ASSERT_TRUE(walk->GetFirst(key, value));
  EXPECT_EQ(Utf8(value->get_String()), "a1");
  ASSERT_TRUE(walk->GetNextVariant(key, value));
  EXPECT_EQ(Utf8(key->get_String()), "b0");
  EXPECT_TRUE(value->get_IsNull()) << "a NULL value is visited as the NULL holder";
  ASSERT_TRUE(walk->GetNext(key, value));
  ASSERT_TRUE(walk->GetPrev(key, value));
  EXPECT_EQ(Utf8(key->get_String()), "b0");
}

TEST_F(KeyValueWalk, RegularExpressionsDeleteTheKeysTheyMatch) {
  struct Case {
    char16_t const* pattern;
    uint64_t deleted;
    std::vector<std::string> left;
  };
  Case const cases[] = {
      {u"[0-9]", 3, {}},
      {u"^b", 1, {"a1", "c3"}},
      {u"B", 0, {"a1", "b2", "c3"}},
      {u"([", 0, {"a1", "b2", "c3"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.pattern)));
    mStore->DeleteAll();
    for (char16_t const* key : {u"a1", u"b2", u"c3"}) mStore->Insert(String(key), nullptr);
    EXPECT_EQ(mStore->DeleteByRegEx(String(c.pattern)), c.deleted);
    EXPECT_EQ(Keys(), c.left);
    EXPECT_EQ(mStore->get_PairCount(), c.left.size());
  }
}

TEST_F(KeyValueWalk, ARunawayExpressionStopsWithATypedError) {
  mStore->Insert(String((std::u16string(40, u'a') + u"!").c_str()), nullptr);
  mStore->put_RegExTimeLimit(1);
  try {
    mStore->DeleteByRegEx(String(u"^(a+)+$"));
    ADD_FAILURE() << "the match ran to its end";
  } catch (xKeyValueError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_KEYVALUE_REGEX_TIMEOUT});
    EXPECT_EQ(Utf8(error.get_Param(2)), "^(a+)+$");
  }
  EXPECT_EQ(mStore->get_PairCount(), 1u) << "nothing was deleted";
}

TEST(KeyValueWalkWithKey, ThePatternSeesTheJoinedKeyText) {
  test::SwappedVolume volume(false);
  smart_ptr<OnVolume<KeyValue_WithKey_imp>> store(new OnVolume<KeyValue_WithKey_imp>(volume.Volume(), 3));
  smart_ptr<KeyStructure> structure(new KeyStructure(2));
  structure->Append(kTypeULong);
  structure->Append(kTypeVarChar);
  store->InitKeyStructure(structure);
  store->Create();
  for (char16_t const* key : {u"7:a", u"7:b", u"17:a", u"8:7"}) store->Insert(String(key), nullptr);
  EXPECT_EQ(store->DeleteByRegEx(String(u"^7:")), 2u);
  EXPECT_EQ(store->get_PairCount(), 2u);
  store->Close();
}

// ---- diagnose

TEST_F(KeyValueWalk, ASoundStoreDiagnosesSound) {
  mStore->Insert(String(u"long"), Text(std::u16string(3000, u'l').c_str()).get());
  mStore->Insert(String(u"short"), Text(u"s").get());
  auto const [sound, report] = Diagnosed(kVerbose_VeryHigh);
  EXPECT_TRUE(sound) << report;
  EXPECT_NE(report.find("KeyValue: kv"), std::string::npos) << report;
  EXPECT_TRUE(mStore->Diagnose(static_cast<I_OStream*>(nullptr), kVerbose_VeryHigh));
}

TEST_F(KeyValueWalk, AReportGoesOnlyWhereCallersMayWrite) {
  mStore->Insert(String(u"a"), Text(u"1").get());
  test::TempFolder allowed;
  test::TempFolder outside;
  SetAllowedCallerFolders({allowed / ""});
  struct Restore {
    ~Restore() { SetAllowedCallerFolders({}); }
  } restore;
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "inside the allowed folder" : "outside it");
    std::string const path = (inside ? allowed : outside) / "kv.txt";
    smart_ptr<I_Location> location(CreateDiskLocation(path.c_str()));
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(mStore->Diagnose(location, kVerbose_Normal)); }),
              inside ? 0u : uint32_t{ERR_INVALID_PATH});
    EXPECT_EQ(std::filesystem::exists(path), inside);
  }
  std::ifstream report(allowed / "kv.txt");
  std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  std::erase(text, '\0');
  EXPECT_NE(text.find("KeyValue: kv"), std::string::npos) << text;
}

TEST_F(KeyValueWalk, TwoPairsNamingOneChainAreReported) {
  mStore->Insert(String(u"first"), Text(std::u16string(3000, u'f').c_str()).get());
  mStore->Insert(String(u"second"), Text(u"s").get());
  std::vector<char> const shared = MakeImageReference(mStore->GetFirstSegment(1));
  mStore->get_VarCharFile()->WriteValue(2, shared.data(), static_cast<uint32_t>(shared.size()));
  auto const [sound, report] = Diagnosed(kVerbose_VeryHigh);
  EXPECT_FALSE(sound);
  EXPECT_NE(report.find("\t.Key: \"second\". Segment: 1. already in use."), std::string::npos) << report;
  auto const [quiet, lowReport] = Diagnosed(kVerbose_Low);
  EXPECT_FALSE(quiet) << "the answer does not depend on the level";
  EXPECT_EQ(lowReport.find(".Key:"), std::string::npos) << lowReport;
  EXPECT_FALSE(mStore->Diagnose(static_cast<I_OStream*>(nullptr), kVerbose_VeryHigh));
}

TEST_F(KeyValueWalk, ASegmentPastTheEndIsReported) {
  mStore->Insert(String(u"long"), Text(std::u16string(3000, u'l').c_str()).get());
  uint32_t const count = mStore->get_SegmentFile()->get_SegmentCount();
  std::vector<char> const beyond = MakeImageReference(count + 1);
  mStore->get_VarCharFile()->WriteValue(1, beyond.data(), static_cast<uint32_t>(beyond.size()));
  auto const [sound, report] = Diagnosed(kVerbose_VeryHigh);
  EXPECT_FALSE(sound);
  std::string const line = "First Segment " + std::to_string(count + 1) +
                           " of value for key = \"long\" is bigger of the last segment " +
                           std::to_string(count);
  EXPECT_NE(report.find(line), std::string::npos) << report;
  EXPECT_EQ(ErrorOf([&] { mStore->Get(String(u"long")); }), uint32_t{ERR_INTERNAL_DATA_CORRUPTED})
      << "reading the damaged pair is a typed error";
}

TEST_F(KeyValueWalk, DamagedFilesAreReportedNotCrashedOn) {
  for (char16_t const* key : {u"a", u"b", u"c"}) mStore->Insert(String(key), Text(key).get());
  mStore->Close();
  struct Case {
    uint16_t part;
    char const* name;
  };
  Case const cases[] = {{0, "map"}, {1, "index"}, {2, "VarChar file"}, {3, "companion"}, {4, "segment file"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_File> file = mVolume.Volume()->CreateEmbeddedFile(KeyValueFileName(18, 7, 7, c.part));
    file->Open();
    std::vector<uint8_t> saved(static_cast<size_t>(file->get_Length()));
    saved.resize(file->Read(saved.data(), 0, static_cast<uint32_t>(saved.size())));
    std::vector<uint8_t> garbage(saved.size(), 0xEE);
    file->Write(garbage.data(), 0, static_cast<uint32_t>(garbage.size()));
    file->Close();
    try {
      mStore->Open();
    } catch (xException const&) {
      // A file too damaged to open is the diagnose's to report.
    }
    EXPECT_FALSE(Diagnosed(kVerbose_VeryHigh).first);
    try {
      mStore->Close();
    } catch (xException const&) {
      // The damaged file may refuse to close cleanly too.
    }
    file->Open();
    file->Write(saved.data(), 0, static_cast<uint32_t>(saved.size()));
    file->Close();
  }
  mStore->Open();
  EXPECT_TRUE(Diagnosed(kVerbose_VeryHigh).first) << "the mended files are sound again";
}

}  // namespace
}  // namespace key_value_iterator_test
}  // namespace tqr
