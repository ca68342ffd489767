// The EXPLAIN entries of a store's diagnose: one for the store with one
// below it for each of its three files' steps, all closed with "Diagnose",
// whether the store is sound or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/swapped_volume.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace {

// A store of the default kind over the embedded files of one volume.
class OnVolume final : public UnknownJoined<KeyValue_OnIndex_imp, ForeignPlugin_imp> {
 public:
  explicit OnVolume(VolumeOnFile* volume)
      : UnknownJoined<KeyValue_OnIndex_imp, ForeignPlugin_imp>(nullptr, 7, String(u"kv"), false),
        mVolume(volume) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override { return KeyValueInterfaceTable(this); }

 protected:
  smart_ptr<I_File> MakePartFile(uint16_t part) override {
    return mVolume->CreateEmbeddedFile(KeyValueFileName(get_FileClass(), get_FileOwnerID(), get_ID(), part));
  }

 private:
  VolumeOnFile* mVolume;
};

class KeyValueDiagnoseExplain : public ::testing::Test {
 protected:
  void SetUp() override {
    mStore = smart_ptr<OnVolume>(new OnVolume(mVolume.Volume()));
    mStore->Create();
    mStore->Insert(String(u"first"), Text(std::u16string(3000, u'f')).get());
    mStore->Insert(String(u"second"), Text(u"s").get());
  }
  void TearDown() override {
    if (mStore->get_IsOpen()) mStore->Close();
  }
  static smart_ptr<I_Value> Text(std::u16string const& text) {
    return smart_ptr<I_Value>(toValue_string(String(text.c_str())));
  }
  // "kind subject action" of each entry below the root, depth first, with
  // every entry checked to be closed.
  static std::vector<std::string> Entries(Node_Explain& root) {
    std::vector<std::string> lines;
    Collect(root, "", lines);
    return lines;
  }

  test::SwappedVolume mVolume{false};
  smart_ptr<OnVolume> mStore;

 private:
  static void Collect(Node_Explain& parent, std::string const& indent, std::vector<std::string>& lines) {
    for (uint32_t i = 1; i <= parent.get_ChildCount(); ++i) {
      Node_Explain& entry = *parent.get_Child(i);
      std::string const line = indent + entry.mKind.getBufferUtf8() + " " + entry.mSubject.getBufferUtf8() +
                               " " + entry.mAction.getBufferUtf8();
      EXPECT_NE(entry.mStartTime, 0u) << line;
      EXPECT_GE(entry.mEndTime, entry.mStartTime) << line << ": the entry is closed";
      lines.push_back(line);
      Collect(entry, indent + "  ", lines);
    }
  }
};

std::vector<std::string> const kStoreEntries{
    "KeyValue kv Diagnose",
    "  KeyValue.Index kv Diagnose",
    "  KeyValue.VarCharFile kv Diagnose",
    "  KeyValue.SegmentFile kv Diagnose",
};

TEST_F(KeyValueDiagnoseExplain, EveryStepHasAnEntryBelowTheStore) {
  for (bool withStream : {false, true}) {
    SCOPED_TRACE(withStream ? "with a stream" : "without a stream");
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(report));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_TRUE(mStore->Diagnose(withStream ? stream.get() : nullptr, kVerbose_VeryHigh, root.get()));
    EXPECT_EQ(Entries(*root), kStoreEntries);
  }
}

TEST_F(KeyValueDiagnoseExplain, AStoreFoundDamagedClosesItsEntriesToo) {
  std::vector<char> const shared = MakeImageReference(mStore->GetFirstSegment(1));
  mStore->get_VarCharFile()->WriteValue(2, shared.data(), static_cast<uint32_t>(shared.size()));
  smart_ptr<Node_Explain> root(new Node_Explain());
  EXPECT_FALSE(mStore->Diagnose(smart_ptr<I_Location>(), kVerbose_Low, root.get()));
  EXPECT_EQ(Entries(*root), kStoreEntries);
}

TEST_F(KeyValueDiagnoseExplain, WithoutAnEntryNothingIsRecorded) {
  EXPECT_TRUE(mStore->Diagnose(static_cast<I_OStream*>(nullptr), kVerbose_VeryHigh, nullptr));
}

}  // namespace
}  // namespace tqr
