// A volume's diagnosis names what is wrong with each embedded file's segment
// tree, in the report's own lines, as far as the verbosity shows them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace diagnose_test {
namespace {

constexpr uint32_t kSegment = 4096;
constexpr uint64_t kDataName = 99;
// The data file's record is the third of the file table (segment 2).
constexpr uint64_t kDataRecord = 4096 + kSegment + 2 * 24;

MapNode PeekNode(I_File& file, uint32_t segment) {
  uint8_t bytes[8];
  file.Read(bytes, 4096 + uint64_t{segment - 1} * 8, 8);
  return MapNode::Decode(bytes, false);
}

void PokeNode(I_File& file, uint32_t segment, MapNode const& node) {
  uint8_t bytes[8];
  node.Encode(bytes, false);
  file.Write(bytes, 4096 + uint64_t{segment - 1} * 8, 8);
}

void ChangeNode(I_File& file, uint32_t segment, std::function<void(MapNode&)> const& change) {
  MapNode node = PeekNode(file, segment);
  change(node);
  PokeNode(file, segment, node);
}

// A volume whose segment 3 holds a marker file and segments 4 to 6 a data
// file of three segments: root 5 (black, key 2), children 4 and 6 (red).
smart_ptr<I_File> MakeVolumeFile() {
  smart_ptr<I_File> raw(new File_RAM());
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, raw));
  volume->put_SegmentSize(kSegment);
  volume->Create();
  smart_ptr<I_File> marker = volume->CreateEmbeddedFile(1);
  marker->Create();
  smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
  data->Create();
  data->put_Length(3 * kSegment, true);
  data->Close();
  marker->Close();
  volume->Close();
  return raw;
}

struct Damage {
  char const* mName;
  std::function<void(I_File&)> mDo;
  // The file's line in the report. A line that carries an error's message
  // (`mWhole` false) is found by the location every internal error names;
  // the rest of the message depends on the installed message texts.
  std::string mLine;
  bool mWhole;
};

class DiagnoseTreeTest : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    mRaw = MakeVolumeFile();
    mRaw->Open();
    GetParam().mDo(*mRaw);
    mRaw->Close();
    mVolume = new VolumeOnFile(0, mRaw);
    mVolume->Open();
  }
  void TearDown() override { mVolume->Close(); }

  std::string Report(EVerboseLevel level, bool& ok) {
    String text;
    ok = mVolume->Diagnose(smart_ptr<I_OStream>(new String_Stream(text)), level);
    return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
  }

  smart_ptr<I_File> mRaw;
  smart_ptr<VolumeOnFile> mVolume;
};

TEST_P(DiagnoseTreeTest, TheFileLineShowsFromTheVerbosityHigh) {
  Damage const& damage = GetParam();
  bool ok = true;
  std::string const report = Report(kVerbose_High, ok);
  EXPECT_FALSE(ok);
  size_t const at = report.find(damage.mLine);
  ASSERT_NE(at, std::string::npos) << report;
  if (damage.mWhole) {
    EXPECT_TRUE(at == 0 || report[at - 1] == '\n') << report;
    EXPECT_EQ(report[at + damage.mLine.size() - 1], '\n') << report;
  } else {
    EXPECT_EQ(report.compare(report.find('\n') + 1, 6, "FILE: "), 0) << report;
  }
  EXPECT_NE(report.find("Problems found! "), std::string::npos) << report;
}

TEST_P(DiagnoseTreeTest, BelowTheVerbosityHighOnlyTheVerdictShows) {
  for (EVerboseLevel level : {kVerbose_None, kVerbose_Normal}) {
    bool ok = true;
    std::string const report = Report(level, ok);
    EXPECT_FALSE(ok) << int(level);
    EXPECT_EQ(report.find(GetParam().mLine), std::string::npos) << int(level) << report;
  }
  EXPECT_FALSE(mVolume->Diagnose(nullptr, kVerbose_VeryHigh));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DiagnoseTreeTest,
    ::testing::Values(
        Damage{"RedRootWithRedChildren",
               [](I_File& f) { ChangeNode(f, 5, [](MapNode& n) { n.mRed = true; }); },
               "File {99}: the tree corrupted: definition violated.\n", true},
        Damage{"BlackLeafOnOneSideOnly",
               [](I_File& f) { ChangeNode(f, 6, [](MapNode& n) { n.mRed = false; }); },
               "File {99}: the tree corrupted: balance violated.\n", true},
        Damage{"LinkToSegmentZero", [](I_File& f) { ChangeNode(f, 5, [](MapNode& n) { n.mLeft = 0; }); },
               "File's node references 0 volume segment: {2(0) 0 6}\n", true},
        Damage{"RecordWithoutRoot",
               [](I_File& f) {
                 uint8_t zero[4] = {};
                 f.Write(zero, kDataRecord, 4);
               },
               "File record not found: {Name: 99First segment: 0Used segments: 3Logical len: 12288}\n", true},
        Damage{"LinkToAFreeSegment", [](I_File& f) { ChangeNode(f, 5, [](MapNode& n) { n.mRight = 500; }); },
               "FUNCTION: ", false}),
    [](::testing::TestParamInfo<Damage> const& row) { return std::string(row.param.mName); });

TEST(DiagnoseTree, ASoundVolumeWritesNoFileLineAtAnyVerbosity) {
  test::UseKernelStrings();
  smart_ptr<I_File> raw = MakeVolumeFile();
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, raw));
  volume->Open();
  String text;
  EXPECT_TRUE(volume->Diagnose(smart_ptr<I_OStream>(new String_Stream(text)), kVerbose_VeryHigh));
  std::string const report(text.getBufferUtf8());
  EXPECT_NE(report.find("All right! "), std::string::npos) << report;
  EXPECT_EQ(report.find("\nFile"), std::string::npos) << report;
  EXPECT_EQ(report.find("tree"), std::string::npos) << report;
  volume->Close();
}

}  // namespace
}  // namespace diagnose_test
}  // namespace tqr
