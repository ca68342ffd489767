#include "zshared/foundation/compression/compressor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

// Compresses everything through the work buffer, emptying it when it fills.
std::vector<uint8_t> CompressAll(I_Compressor& zip, const std::vector<uint8_t>& input) {
  std::vector<uint8_t> out;
  zip.PrepareCompress(input.data(), static_cast<uint32_t>(input.size()));
  for (;;) {
    uint32_t n = zip.Compress();
    out.insert(out.end(), zip.get_Buffer(), zip.get_Buffer() + n);
    if (n < zip.get_BufferSize()) break;
    zip.ResetBuffer(true);
  }
  zip.FinalizeCompress();
  return out;
}

// Feeds the compressed bytes block by block through the work buffer.
std::vector<uint8_t> UncompressAll(I_Compressor& zip, const std::vector<uint8_t>& packed, size_t size) {
  std::vector<uint8_t> out(size);
  zip.PrepareUncompress(out.data(), static_cast<uint32_t>(out.size()));
  size_t produced = 0;
  for (size_t at = 0; at < packed.size();) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(zip.get_BufferSize(), packed.size() - at));
    std::memcpy(zip.get_Buffer(), packed.data() + at, n);
    zip.ResetBuffer(false);
    produced += zip.Uncompress(n);
    at += n;
  }
  zip.FinalizeUncompress();
  out.resize(produced);
  return out;
}

TEST(Compressor, EstimateIsAboutTwiceTheInputPlusTwelve) {
  smart_ptr<I_Compressor> zip(new ZipCompressor(9, 1024));
  EXPECT_EQ(zip->EstimateMaxCompressedBytesFor(1000), 2013u);
  EXPECT_EQ(zip->EstimateMaxCompressedBytesFor(0), 12u);
}

TEST(Compressor, ZerosFitOneCallAndStartWithTheZlibHeader) {
  smart_ptr<I_Compressor> zip(new ZipCompressor(9, 32768));
  std::vector<uint8_t> zeros(100000, 0);
  zip->PrepareCompress(zeros.data(), static_cast<uint32_t>(zeros.size()));
  uint32_t n = zip->Compress();
  ASSERT_LT(n, zip->get_BufferSize());
  EXPECT_EQ(zip->get_Buffer()[0], 0x78);
  EXPECT_EQ(zip->get_Buffer()[1], 0xDA);
  zip->FinalizeCompress();
}

TEST(Compressor, RoundTripThroughASmallWorkBuffer) {
  std::vector<uint8_t> input(200000);
  uint32_t seed = 12345;
  for (auto& b : input) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 24);  // barely compressible: several buffer loads
  }
  smart_ptr<I_Compressor> zip(new ZipCompressor(6, 4096));
  std::vector<uint8_t> packed = CompressAll(*zip, input);
  EXPECT_GT(packed.size(), zip->get_BufferSize());
  EXPECT_EQ(UncompressAll(*zip, packed, input.size()), input);
  // The compressor is reusable after a finished round.
  EXPECT_EQ(UncompressAll(*zip, CompressAll(*zip, input), input.size()), input);
}

TEST(Compressor, BufferGrowsButNeverShrinks) {
  smart_ptr<I_Compressor> zip(new ZipCompressor(9, 100));
  uint8_t* before = zip->get_Buffer();
  zip->put_BufferSize(50);
  EXPECT_EQ(zip->get_Buffer(), before);
  EXPECT_EQ(zip->get_BufferSize(), 100u);
  zip->put_BufferSize(500);
  EXPECT_EQ(zip->get_BufferSize(), 500u);
}

TEST(Compressor, CorruptInputFailsWithTheZlibResult) {
  smart_ptr<I_Compressor> zip(new ZipCompressor(9, 64));
  std::vector<uint8_t> out(100);
  zip->PrepareUncompress(out.data(), 100);
  std::memset(zip->get_Buffer(), 0x55, 64);
  try {
    zip->Uncompress(64);
    FAIL() << "corrupt data was accepted";
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_COMPRESSOR_ERROR);
    EXPECT_TRUE(e.get_Param(1) == String("-3"));
  }
}

TEST(Compressor, ClaimedInputBeyondTheBufferIsCut) {
  std::vector<uint8_t> input(1000, 'a');
  smart_ptr<I_Compressor> zip(new ZipCompressor(9, 4096));
  std::vector<uint8_t> packed = CompressAll(*zip, input);
  std::vector<uint8_t> out(input.size());
  zip->PrepareUncompress(out.data(), static_cast<uint32_t>(out.size()));
  std::memcpy(zip->get_Buffer(), packed.data(), packed.size());
  EXPECT_EQ(zip->Uncompress(1u << 30), input.size());
  zip->FinalizeUncompress();
}

TEST(Compressor, AnswersOnlyTheBaseInterface) {
  smart_ptr<I_Compressor> zip(new ZipCompressor(9, 16));
  EXPECT_EQ(zip->QueryInterface(1), static_cast<void*>(zip.get()));
  EXPECT_EQ(zip->QueryInterface(602), nullptr);
  EXPECT_EQ(zip->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace tqr
