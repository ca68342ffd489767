// Hostile inputs for the page-file and segment-file fuzz entries, so every
// test run exercises them: empty, zeroed, oversized and self-referring files,
// and files the kernel wrote itself, which with the others also make the
// targets' starting corpus (a page file is longer than the 4 KB a target
// without seeds tries).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/records/records_fuzz_entry.h"
#include "support/fuzz_seed_corpus.h"
#include "zkernel/storage/volumes/byte_order.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

struct Seed {
  char const* name;
  Bytes bytes;
};

Bytes Words(std::vector<uint32_t> const& words, size_t length) {
  Bytes bytes(std::max(length, words.size() * 4), 0);
  for (size_t i = 0; i < words.size(); ++i) StoreOrdered(bytes.data() + 4 * i, words[i], false);
  return bytes;
}

// A segment file of 512-byte segments whose segment n + 1 has these words.
Bytes SegmentFileWith(uint32_t head, std::vector<std::vector<uint32_t>> const& segments) {
  Bytes bytes = Words({512, head}, 1024 + 512 * segments.size());
  for (size_t n = 0; n < segments.size(); ++n)
    for (size_t w = 0; w < segments[n].size(); ++w)
      StoreOrdered(bytes.data() + 1024 + 512 * n + 4 * w, segments[n][w], false);
  return bytes;
}

// A page file whose entries name 0, the inventory itself, pages past the
// end and a sound page.
Bytes WildEntries() {
  Bytes bytes = Words({4096, 1}, 4096 + 4 * 4096);
  uint32_t const entries[] = {0, 1, 77, 0xFFFFFFFFu, 2};
  for (size_t i = 0; i < 5; ++i) StoreOrdered(bytes.data() + 4096 + 4 * i, entries[i], false);
  return bytes;
}

Bytes BytesOfRamFile(smart_ptr<I_File> const& file) {
  file->Open();
  Bytes bytes(static_cast<size_t>(file->get_Length()));
  if (!bytes.empty()) file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  file->Close();
  return bytes;
}

// A page file of five logical pages, each filled with its own byte, the
// second then deleted.
Bytes WrittenPageFile() {
  smart_ptr<I_File> ram(new File_RAM());
  smart_ptr<PageFile> file(new PageFile(ram, 4096));
  file->Create();
  for (uint32_t k = 1; k <= 5; ++k) {
    file->MakeNewLogicalPage(k);
    Page* page = file->get_Page(k);
    if (!page->LoadLogicalPage(k)) {
      ADD_FAILURE() << "page " << k << " does not load";
      break;
    }
    std::fill_n(page->get_Data(), 4096, static_cast<char>('a' + k));
    page->SetDirty();
    page->Unlock();
  }
  file->DeleteLogicalPage(2);
  file->Close();
  return BytesOfRamFile(ram);
}

// A segment file of chains of one, several and no segments, one deleted.
Bytes WrittenSegmentFile() {
  smart_ptr<I_File> ram(new File_RAM());
  smart_ptr<SegmentFile> file(new SegmentFile(ram, 512, "fuzz"));
  file->Create();
  std::vector<char> const data(3000, 'd');
  file->WriteRecord(data.data(), 100, 0);
  uint32_t const deleted = file->WriteRecord(data.data(), 1500, 0);
  file->WriteRecord(data.data(), 3000, 0);
  file->WriteRecord(data.data(), 0, 0);
  file->DeleteRecord(deleted);
  file->Close();
  return BytesOfRamFile(ram);
}

std::string SeedName(::testing::TestParamInfo<Seed> const& row) {
  return row.param.name;
}

class PageFileSeedTest : public ::testing::TestWithParam<Seed> {};

TEST_P(PageFileSeedTest, IsReadOrRefused) {
  test::KeepAsFuzzSeed("fuzz_page_file", GetParam().name, GetParam().bytes);
  EXPECT_EQ(fuzz::FuzzPageFile(GetParam().bytes.data(), GetParam().bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PageFileSeedTest,
                         ::testing::Values(Seed{"Empty", {}}, Seed{"HeaderOnly", Words({4096, 1}, 4096)},
                                           Seed{"ZeroPageSize", Words({0, 1}, 8192)},
                                           Seed{"TinyPageSize", Words({4, 1}, 8192)},
                                           Seed{"InventoryBeyondFile", Words({4096, 9}, 8192)},
                                           Seed{"WildEntries", WildEntries()},
                                           Seed{"Sound", Words({4096, 1}, 12288)}),
                         SeedName);

class SegmentFileSeedTest : public ::testing::TestWithParam<Seed> {};

TEST_P(SegmentFileSeedTest, IsReadOrRefused) {
  test::KeepAsFuzzSeed("fuzz_segment_file", GetParam().name, GetParam().bytes);
  EXPECT_EQ(fuzz::FuzzSegmentFile(GetParam().bytes.data(), GetParam().bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, SegmentFileSeedTest,
    ::testing::Values(
        Seed{"Empty", {}}, Seed{"ZeroSegmentSize", Words({0, 0}, 2048)},
        Seed{"HeaderSizedSegments", Words({36, 0}, 2048)},
        Seed{"HugeSegmentSize", Words({0xFFFFFFF0u, 0}, 2048)},
        Seed{"SelfLinkedChain", SegmentFileWith(0, {{1, 0, 1, 1, 0, 5000, 0, 0, 1}})},
        Seed{"TwoSegmentLoop", SegmentFileWith(0, {{2, 2, 1, 1, 0, 9000, 0, 0, 2}, {1, 1, 1, 2, 0}})},
        Seed{"DeletedListLoop", SegmentFileWith(1, {{2, 0, 1, 1, 0, 0, 0, 0, 2}, {1, 1, 1, 2, 0}})},
        Seed{"HeadBeyondFile", SegmentFileWith(77, {{0, 0, 1, 1, 4, 4, 4, 0, 1}})},
        Seed{"OversizedBytesInSegment", SegmentFileWith(0, {{0, 0, 1, 1, 0xFFFFFF, 100, 0, 0, 1}})}),
    SeedName);

// The files the kernel writes, whole and cut.
TEST(RecordsFuzzSeeds, WrittenFilesAreRead) {
  fuzz::UseKernelStringsOnce();
  Bytes const pages = WrittenPageFile();
  ASSERT_GT(pages.size(), 5u * 4096);
  test::KeepAsFuzzSeed("fuzz_page_file", "written", pages);
  Bytes const segments = WrittenSegmentFile();
  ASSERT_GT(segments.size(), 9u * 512);
  test::KeepAsFuzzSeed("fuzz_segment_file", "written", segments);
  for (size_t cut : {size_t{4096}, size_t{3 * 4096 + 5}, pages.size()}) {
    SCOPED_TRACE("page file cut at " + std::to_string(cut));
    EXPECT_EQ(fuzz::FuzzPageFile(pages.data(), cut), 0);
  }
  for (size_t cut : {size_t{512}, size_t{1024 + 3 * 512}, segments.size()}) {
    SCOPED_TRACE("segment file cut at " + std::to_string(cut));
    EXPECT_EQ(fuzz::FuzzSegmentFile(segments.data(), cut), 0);
  }
}

}  // namespace
}  // namespace tqr
