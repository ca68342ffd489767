// Readers of one volume on several threads at once: each holds the segment
// lock shared while the map's one-entry search caches change under them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

TEST(ConcurrentReadTest, ThreadsReadWhatWasWritten) {
  test::UseKernelStrings();
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, smart_ptr<I_File>(new File_RAM())));
  volume->put_SegmentSize(4096);
  volume->Create();
  std::vector<smart_ptr<I_File>> files;
  for (uint64_t name = 1; name <= 4; ++name) {
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
    file->Create();
    std::vector<uint8_t> bytes(8 * 4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(name * 31 + i / 4096);
    file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    files.push_back(file);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      uint8_t byte = 0;
      for (int round = 0; round < 400; ++round) {
        uint64_t const name = (t + round) % 4 + 1;
        uint32_t const page = static_cast<uint32_t>((round * 7 + t) % 8);
        files[name - 1]->Read(&byte, uint64_t{page} * 4096 + 100, 1);
        if (byte != static_cast<uint8_t>(name * 31 + page)) ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  for (smart_ptr<I_File> const& file : files) file->Close();
  volume->Close();
}

}  // namespace
}  // namespace tqr
