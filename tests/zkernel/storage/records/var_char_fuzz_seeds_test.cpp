// VarChar files for the fuzz entry of their page reads, so that every test
// run exercises it: files written by the VarChar file itself, whole and cut,
// with item counts, offset entries and first ids of the ref file overwritten
// by hostile numbers, in both byte orders, with and without page caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/records/var_char_file_fuzz_entry.h"
#include "support/fuzz_seed_corpus.h"

namespace tqr {
namespace var_char_fuzz_seeds_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes RawOf(smart_ptr<VolumeOnFile> const& volume, uint64_t name) {
  smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
  file->Open();
  Bytes bytes(static_cast<size_t>(file->get_Length()));
  bytes.resize(file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
  file->Close();
  return bytes;
}

// The input of a file of 400 values of 1 to 300 bytes, written in that order.
struct Written {
  Bytes mRef;
  Bytes mPages;
};

Written WriteFile(bool swapped) {
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
  volume->put_SegmentSize(4096);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  smart_ptr<VarCharFile> file(new VarCharFile(volume->CreateEmbeddedFile(77)));
  smart_ptr<LogicalFile_Imp> ref(new LogicalFile_Imp(volume->CreateEmbeddedFile(78), 1));
  file->Create();
  ref->Create();
  file->put_RefFile(ref);
  for (uint32_t r = 1; r <= 400; ++r) {
    std::string const value(1 + r * 37 % 300, static_cast<char>('a' + r % 26));
    file->SetRecordCount(r);
    file->WriteValue(r, value.data(), static_cast<uint32_t>(value.size()));
  }
  file->get_VarCharPage()->Clear();
  file->Close();
  ref->Close();
  return Written{RawOf(volume, 78), RawOf(volume, 77)};
}

Bytes Input(uint8_t mode, Bytes const& ref, Bytes const& pages) {
  Bytes input{mode, static_cast<uint8_t>(ref.size()), static_cast<uint8_t>(ref.size() >> 8)};
  input.insert(input.end(), ref.begin(), ref.end());
  input.insert(input.end(), pages.begin(), pages.end());
  return input;
}

void Put16(Bytes& bytes, size_t at, uint16_t value, bool swapped) {
  bytes[at + (swapped ? 1 : 0)] = static_cast<uint8_t>(value);
  bytes[at + (swapped ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
}

TEST(VarCharFileFuzzEntry, DamagedFilesAreReadOrRefused) {
  for (uint8_t mode = 0; mode < 4; ++mode) {
    bool const swapped = (mode & 1) != 0;
    Written const sound = WriteFile(swapped);
    ASSERT_GE(sound.mPages.size(), 8u * 4096);
    ASSERT_GE(sound.mRef.size(), 12u);
    SCOPED_TRACE("mode " + std::to_string(mode));
    Bytes const whole = Input(mode, sound.mRef, sound.mPages);
    test::KeepAsFuzzSeed("fuzz_var_char_file", "written_" + std::to_string(mode), whole);
    EXPECT_EQ(fuzz::FuzzVarCharFile(whole.data(), whole.size()), 0);
    for (size_t cut : {size_t{0}, size_t{4096}, size_t{3 * 4096 + 7}, sound.mPages.size() - 4096}) {
      SCOPED_TRACE("pages cut at " + std::to_string(cut));
      Bytes const input = Input(mode, sound.mRef, Bytes(sound.mPages.begin(), sound.mPages.begin() + cut));
      EXPECT_EQ(fuzz::FuzzVarCharFile(input.data(), input.size()), 0);
    }
    // The item count and the first offset entries of the first, a middle
    // and the last page.
    size_t const pageCount = sound.mPages.size() / 4096;
    for (size_t page : {size_t{1}, pageCount / 2, pageCount - 1})
      for (size_t back : {2u, 4u, 6u, 8u})
        for (uint16_t word : {0, 0x7FF, 0x800, 0xFFFF}) {
          size_t const at = page * 4096 + 4096 - back;
          SCOPED_TRACE("word " + std::to_string(word) + " at " + std::to_string(at));
          Bytes pages = sound.mPages;
          Put16(pages, at, word, swapped);
          Bytes const input = Input(mode, sound.mRef, pages);
          EXPECT_EQ(fuzz::FuzzVarCharFile(input.data(), input.size()), 0);
        }
    for (size_t at : {size_t{0}, size_t{4}, sound.mRef.size() - 4})
      for (uint32_t first : {0u, 1u, 399u, 401u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("first id " + std::to_string(first) + " at " + std::to_string(at));
        Bytes ref = sound.mRef;
        Put16(ref, at + (swapped ? 2 : 0), static_cast<uint16_t>(first), swapped);
        Put16(ref, at + (swapped ? 0 : 2), static_cast<uint16_t>(first >> 16), swapped);
        Bytes const input = Input(mode, ref, sound.mPages);
        EXPECT_EQ(fuzz::FuzzVarCharFile(input.data(), input.size()), 0);
      }
  }
  EXPECT_EQ(fuzz::FuzzVarCharFile(nullptr, 0), 0);
}

// A page's first id in the ref file raised past the file's records: the
// search for a record past the end lands on a page before it, and filling
// the file up to that record must end in the kernel's error, not in writes
// that call themselves again and again.
TEST(VarCharFileFuzzEntry, FirstIdsPastTheRecordsAreRefused) {
  for (uint8_t mode = 0; mode < 4; ++mode) {
    bool const swapped = (mode & 1) != 0;
    Written const sound = WriteFile(swapped);
    for (size_t at = 0; at + 4 <= sound.mRef.size(); at += 4)
      for (uint32_t first : {500u, 0x10000u}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + ", first id " + std::to_string(first) + " at " +
                     std::to_string(at));
        Bytes ref = sound.mRef;
        Put16(ref, at + (swapped ? 2 : 0), static_cast<uint16_t>(first), swapped);
        Put16(ref, at + (swapped ? 0 : 2), static_cast<uint16_t>(first >> 16), swapped);
        Bytes const input = Input(mode, ref, sound.mPages);
        EXPECT_EQ(fuzz::FuzzVarCharFile(input.data(), input.size()), 0);
      }
  }
}

}  // namespace
}  // namespace var_char_fuzz_seeds_test
}  // namespace tqr
