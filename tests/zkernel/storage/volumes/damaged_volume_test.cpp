// Damaged volume files give a clear error when they are opened, never a
// crash or an endless walk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

constexpr uint32_t kSegment = 4096;
constexpr uint64_t kDataName = 99;

void Poke(I_File& file, uint64_t offset, std::vector<uint8_t> const& bytes) {
  file.Write(bytes.data(), offset, static_cast<uint32_t>(bytes.size()));
}

void PokeNode(I_File& file, uint32_t segment, MapNode const& node) {
  uint8_t bytes[8];
  node.Encode(bytes, false);
  file.Write(bytes, 4096 + uint64_t{segment - 1} * 8, 8);
}

std::vector<uint8_t> Le32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  StoreOrdered(bytes.data(), value, false);
  return bytes;
}

struct Damage {
  char const* mName;
  std::function<void(I_File&)> mDo;
  // Where the damage shows: opening the volume or opening the data file.
  bool mAtVolumeOpen;
  uint32_t mCode;
};

void PrintTo(Damage const& damage, std::ostream* out) {
  *out << damage.mName;
}

class DamagedVolumeTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedVolumeTest, OpenFailsClearly) {
  test::UseKernelStrings();
  smart_ptr<I_File> raw(new File_RAM());
  {
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, raw));
    volume->put_SegmentSize(kSegment);
    volume->Create();
    // Segment 3 holds a marker file, segments 4 to 63 the data file.
    smart_ptr<I_File> marker = volume->CreateEmbeddedFile(1);
    marker->Create();
    smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
    data->Create();
    data->put_Length(60 * kSegment, true);
    data->Close();
    marker->Close();
    volume->Close();
  }
  raw->Open();
  GetParam().mDo(*raw);
  raw->Close();
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, raw));
  try {
    volume->Open();
    smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
    data->Open();
    std::vector<uint8_t> bytes(static_cast<size_t>(data->get_Length()));
    data->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    FAIL() << "the damage went unnoticed";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), GetParam().mCode) << error.what();
    EXPECT_EQ(volume->get_IsOpen(), !GetParam().mAtVolumeOpen);
    // The texts name the damage; only an internal error's first parameter
    // names the place in the code that found it.
    bool const internal = ErrorClassOf(error.get_ErrorCode()) == ErrorClassOf(ERR_INTERNAL_ERROR);
    for (int i = internal ? 2 : 1; i <= 4; ++i)
      EXPECT_EQ(error.get_Param(i).view().find(u"FILE: "), std::u16string_view::npos)
          << "parameter " << i << ": " << error.get_Param(i).getBufferUtf8();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedVolumeTest,
    ::testing::Values(
        Damage{"TruncatedToTenBytes", [](I_File& f) { f.put_Length(10, true); }, true,
               ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"TruncatedBeforeTheFileTable", [](I_File& f) { f.put_Length(4096 + kSegment, true); }, true,
               ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"ZeroedHeader", [](I_File& f) { Poke(f, 0, std::vector<uint8_t>(20, 0)); }, true,
               ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"SegmentSizeZero", [](I_File& f) { Poke(f, 4, Le32(0)); }, true,
               ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"UnknownByteOrderMark",
               [](I_File& f) {
                 Poke(f, 0, {0x12, 0x34});
               },
               true, ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"MapLargerThanSegmentNumbersAllow", [](I_File& f) { Poke(f, 8, Le32(0x7FFFFFFF)); }, true,
               ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"TableSegmentInsideTheMap", [](I_File& f) { Poke(f, 16, Le32(1)); }, true,
               ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"FileTableTreeCycle",
               [](I_File& f) {
                 PokeNode(f, 2, MapNode{1, 2, kNoSegment, false});
               },
               true, ERR_OS_FILE_NOT_ZARQUINE_DATABASE},
        Damage{"DataTreeCycle",
               [](I_File& f) {
                 // Every node of the data file points back at the root.
                 for (uint32_t segment = 4; segment < 64; ++segment) {
                   uint8_t bytes[8];
                   f.Read(bytes, 4096 + uint64_t{segment - 1} * 8, 8);
                   MapNode node = MapNode::Decode(bytes, false);
                   if (node.mLeft == kNoSegment) node.mLeft = 4 + 31;
                   PokeNode(f, segment, node);
                 }
               },
               false, ERR_INTERNAL_SEGMENTMAP_CORRUPTED},
        Damage{"DataTreeDeeperThanTheFormatAllows",
               [](I_File& f) {
                 // A chain of 60 black nodes, one per level, keys in order.
                 for (uint32_t key = 1; key <= 60; ++key)
                   PokeNode(f, 3 + key, MapNode{key, kNoSegment, key == 60 ? kNoSegment : 4 + key, false});
                 // The data file's record names segment 4 as its root.
                 Poke(f, 4096 + kSegment + 2 * 24, Le32(4));
               },
               false, ERR_INTERNAL_SEGMENTMAP_CORRUPTED},
        Damage{"DataTreeLinkToAFreeSegment",
               [](I_File& f) {
                 uint8_t bytes[8];
                 f.Read(bytes, 4096 + 8 * 8, 8);
                 MapNode node = MapNode::Decode(bytes, false);
                 node.mLeft = 500;
                 PokeNode(f, 9, node);
               },
               false, ERR_INTERNAL_SEGMENTMAP_CORRUPTED}),
    [](::testing::TestParamInfo<Damage> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace tqr
