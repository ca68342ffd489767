// Hostile peers for the fuzz entry of the chunked file receivers, so every
// test run exercises them: chunks that lie about their length, packets of
// the wrong method or without parameters, cut and enveloped wires, in both
// forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/transfer/file_transfer_fuzz_entry.h"
#include "support/temp_folder.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& bytes, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One framed packet as the entry reads it: selector, chunk length, bytes to
// come, then the chunk's bytes.
Bytes Record(uint8_t select, uint32_t n, uint64_t rest, size_t payload) {
  Bytes bytes{select};
  Put(bytes, n, 4);
  Put(bytes, rest, 8);
  Put(bytes, payload, 2);
  bytes.insert(bytes.end(), payload, 'x');
  return bytes;
}

Bytes Input(uint8_t mode, std::vector<Bytes> const& records) {
  Bytes bytes{mode};
  for (Bytes const& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

constexpr uint8_t kChunk = 0, kReady = 1, kFailed = 2, kBare = 0x80;

TEST(FileTransferFuzzEntry, SurvivesHostilePeers) {
  std::vector<Bytes> const seeds = {
      {},
      {0},
      {2},
      Input(0, {Record(kChunk, 5, 0, 5)}),
      Input(0, {Record(kChunk, 5, 9, 5)}),
      Input(0, {Record(kChunk, 6, 0, 5)}),
      Input(0, {Record(kChunk, 102401, 0, 0)}),
      Input(0, {Record(kChunk | kBare, 0, 0, 0)}),
      Input(0, {Record(kReady, 0, 0, 0)}),
      Input(2, {Record(kReady, 0, 0, 0), Record(kChunk, 3, 2, 3), Record(kChunk, 2, 0, 2)}),
      Input(2, {Record(kReady, 0, 0, 0), Record(kChunk, 3, 2, 3), Record(kReady, 0, 0, 0)}),
      Input(2, {Record(kReady, 0, 0, 0), Record(kChunk, 0xFFFFFFFF, 0, 4)}),
      Input(2, {Record(kReady, 0, 0, 0), Record(kChunk | kBare, 0, 0, 0)}),
      Input(2, {Record(kReady, 0, 0, 0), Record(kChunk, 3, 2, 3)}),
      Input(2, {Record(kFailed, 0, 0, 0)}),
      Input(11, {Record(kReady, 0, 0, 0), Record(kChunk, 2000, 0, 2000)}),
      Input(9, {Record(kChunk, 2000, 1, 2000), Record(kChunk, 0, 0, 0)}),
      Input(4, {Record(kChunk, 5, 0, 5)}),
      Bytes{5, 0xF5, 0xF5, 0xF5, 0xF5, 0, 0, 0, 30, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 10},
  };
  test::TempFolder folder;
  std::string const path = folder / "received.bin";
  for (size_t i = 0; i < seeds.size(); ++i)
    EXPECT_EQ(fuzz::FuzzFileTransfer(seeds[i].data(), seeds[i].size(), path.c_str()), 0) << "seed " << i;
}

}  // namespace
}  // namespace tqr
