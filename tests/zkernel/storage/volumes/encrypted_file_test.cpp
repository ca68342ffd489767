// Switching an embedded file between clear and encrypted pages, and from one
// key to another: the content read through the data cache stays the same,
// the bytes on the volume change, and a crash while the file is rewritten
// under a journal leaves it wholly in the old key or wholly in the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_rollback.h"
#include "support/crash_sweep.h"
#include "support/enciphered_file.h"
#include "support/kernel_strings.h"
#include "support/volume_crash.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace encrypted_file_test {
namespace {

constexpr uint64_t kDataName = 0x1357;
// Three whole pages and a tail that is not a whole cipher block.
constexpr uint32_t kPlainLength = 3 * kCachePageSize + 100;
// The tail is written as whole 8-byte blocks.
constexpr uint32_t kEncryptedLength = 3 * kCachePageSize + 104;

std::vector<uint8_t> Text(uint32_t length) {
  return test::RepeatedText("the quick brown fox jumps over the lazy dog, again and again; ", length);
}

using Key = test::CipherPair;
using test::MakeCipherPair;
using test::ReadThroughCache;

I_File_Embedded& Embedded(smart_ptr<I_File> const& file) {
  return *static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
}

// Gives the file a key, or none, and rewrites it in that form.
void Switch(smart_ptr<I_File> const& file, Key const& key) {
  I_File_Embedded& embedded = Embedded(file);
  embedded.put_Encryptor(key.mEncryptor, I_Encryptor::kEncrypt);
  embedded.put_Encryptor(key.mDecryptor, I_Encryptor::kDecrypt);
  embedded.put_UserFlag(key.mEncryptor != nullptr);
  embedded.ApplyEncryptors();
}

// Opens the file with its key, as the storage does for an encrypted file.
void UseKey(smart_ptr<I_File> const& file, Key const& key) {
  I_File_Embedded& embedded = Embedded(file);
  embedded.put_UserFlag(key.mEncryptor != nullptr);
  embedded.put_Encryptor(key.mEncryptor, I_Encryptor::kEncrypt);
  embedded.put_Encryptor(key.mDecryptor, I_Encryptor::kDecrypt);
}

// Whether `haystack` holds a piece of `needle` `run` bytes long (pieces start
// every run / 2 bytes, so any shared stretch of 1.5 runs is found).
bool ContainsRunOf(std::vector<uint8_t> const& haystack, std::vector<uint8_t> const& needle, size_t run) {
  std::unordered_set<std::string_view> windows;
  auto const* base = reinterpret_cast<char const*>(haystack.data());
  for (size_t at = 0; at + run <= haystack.size(); ++at) windows.emplace(base + at, run);
  auto const* pieces = reinterpret_cast<char const*>(needle.data());
  for (size_t at = 0; at + run <= needle.size(); at += run / 2)
    if (windows.count(std::string_view(pieces + at, run)) != 0) return true;
  return false;
}

class EncryptedFileTest : public ::testing::TestWithParam<bool>, protected test::EmbeddedFileVolume {
 protected:
  EncryptedFileTest() {
    test::UseKernelStrings();
    CreateVolume(GetParam());
    WithFile([&](smart_ptr<I_File> const& file) { file->Write(mPlain.data(), 0, kPlainLength); });
  }

  template <class Step>
  void WithFile(Step step) {
    EmbeddedFileVolume::WithFile(kDataName, step);
  }

  std::vector<uint8_t> ContentWith(Key const& key) {
    std::vector<uint8_t> content;
    WithFile([&](smart_ptr<I_File> const& file) {
      UseKey(file, key);
      content = ReadThroughCache(file);
    });
    return content;
  }

  std::vector<uint8_t> Padded() const {
    std::vector<uint8_t> padded = mPlain;
    padded.resize(kEncryptedLength, 0);
    return padded;
  }

  std::vector<uint8_t> const mPlain = Text(kPlainLength);
  Key const mFirst = MakeCipherPair("first key of the file");
  Key const mSecond = MakeCipherPair("another, longer key for the same file");
};

TEST_P(EncryptedFileTest, ClearFileReadsBackAndLiesInClearOnTheVolume) {
  EXPECT_EQ(ContentWith(Key{}), mPlain);
  EXPECT_TRUE(ContainsRunOf(RawVolume(), mPlain, 64));
}

TEST_P(EncryptedFileTest, EncryptingKeepsTheContentAndHidesIt) {
  WithFile([&](smart_ptr<I_File> const& file) { Switch(file, mFirst); });
  EXPECT_EQ(ContentWith(mFirst), Padded());
  EXPECT_FALSE(ContainsRunOf(RawVolume(), mPlain, 16));
}

TEST_P(EncryptedFileTest, EncryptingPagesAlreadyInTheCacheKeepsTheContent) {
  WithFile([&](smart_ptr<I_File> const& file) {
    ASSERT_EQ(ReadThroughCache(file), mPlain);
    Switch(file, mFirst);
    EXPECT_EQ(ReadThroughCache(file), Padded());
  });
  EXPECT_EQ(ContentWith(mFirst), Padded());
  EXPECT_FALSE(ContainsRunOf(RawVolume(), mPlain, 16));
}

TEST_P(EncryptedFileTest, TheTailIsWrittenAsWholeBlocks) {
  WithFile([&](smart_ptr<I_File> const& file) { Switch(file, mFirst); });
  WithFile([&](smart_ptr<I_File> const& file) { EXPECT_EQ(file->get_Length(), kEncryptedLength); });
}

TEST_P(EncryptedFileTest, ANewKeyReplacesTheOldOne) {
  WithFile([&](smart_ptr<I_File> const& file) { Switch(file, mFirst); });
  std::vector<uint8_t> const underFirst = RawVolume();
  WithFile([&](smart_ptr<I_File> const& file) {
    UseKey(file, mFirst);
    Switch(file, mSecond);
  });
  std::vector<uint8_t> const underSecond = RawVolume();
  EXPECT_EQ(ContentWith(mSecond), Padded());
  EXPECT_NE(ContentWith(mFirst), Padded());
  EXPECT_NE(underFirst, underSecond);
  EXPECT_FALSE(ContainsRunOf(underSecond, mPlain, 16));
}

TEST_P(EncryptedFileTest, DecryptingBringsTheClearTextBack) {
  WithFile([&](smart_ptr<I_File> const& file) { Switch(file, mFirst); });
  WithFile([&](smart_ptr<I_File> const& file) {
    UseKey(file, mFirst);
    Switch(file, Key{});
  });
  EXPECT_EQ(ContentWith(Key{}), Padded());
  EXPECT_TRUE(ContainsRunOf(RawVolume(), mPlain, 64));
}

TEST_P(EncryptedFileTest, EncryptedFileWithoutKeyIsRefused) {
  WithFile([&](smart_ptr<I_File> const& file) { Switch(file, mFirst); });
  WithFile([&](smart_ptr<I_File> const& file) {
    Embedded(file).put_UserFlag(true);
    try {
      ReadThroughCache(file);
      ADD_FAILURE() << "an encrypted file was read without its key";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    }
  });
}

TEST_P(EncryptedFileTest, AWrongKeyHasAnotherCheckStringAndNeverYieldsTheText) {
  Key const wrong = MakeCipherPair("not the key of the file");
  EXPECT_STRNE(wrong.mEncryptor->get_CheckString(), mFirst.mEncryptor->get_CheckString());
  WithFile([&](smart_ptr<I_File> const& file) { Switch(file, mFirst); });
  std::vector<uint8_t> const seen = ContentWith(wrong);
  EXPECT_FALSE(ContainsRunOf(seen, mPlain, 16));
}

TEST_P(EncryptedFileTest, ApplyingTheSameKeyTwiceRewritesNothingNew) {
  WithFile([&](smart_ptr<I_File> const& file) {
    Switch(file, mFirst);
    Embedded(file).ApplyEncryptors();
  });
  EXPECT_EQ(ContentWith(mFirst), Padded());
}

// Rewriting under a new key inside a journaled transaction, crashed after
// each write in turn: after the journal is replayed the file reads as the
// old content under the old key or under the new one, never a mixture.
class ReencryptionCrashTest : public ::testing::TestWithParam<bool> {
 protected:
  ReencryptionCrashTest() { test::UseKernelStrings(); }

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<I_File> file(new test::CrashFile(mDisk, "volume"));
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, file, &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(test::EmbeddedFileVolume::kSegment);
    volume->put_SwappedByteOrder(GetParam());
    return volume;
  }

  void Prepare() {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Create();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
    file->Create();
    file->Write(mPlain.data(), 0, kPlainLength);
    Switch(file, mFirst);
    file->Close();
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  void Transaction() {
    auto [journal, volume] = test::OpenJournaled(mDisk, MakeVolume(), GetParam());
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
    file->Open();
    UseKey(file, mFirst);
    Switch(file, mSecond);
    file->Close();
    test::CommitAndClose(*journal, *volume);
  }

  std::string RollBack() {
    test::CrashRollback const rollback = test::RollBackCrashJournal(mDisk, GetParam());
    mRolledBack = mRolledBack || rollback.mRolledBack;
    return rollback.mProblem;
  }

  std::vector<uint8_t> ContentWith(Key const& key) {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
    file->Open();
    UseKey(file, key);
    std::vector<uint8_t> content = ReadThroughCache(file);
    file->Close();
    volume->Close();
    return content;
  }

  std::string Check(uint64_t crashAt) {
    mRolledBack = false;
    std::string const problem = RollBack();
    if (!problem.empty()) return "crash at write " + std::to_string(crashAt) + ": " + problem;
    std::vector<uint8_t> padded = mPlain;
    padded.resize(kEncryptedLength, 0);
    if (ContentWith(mFirst) == padded) return "before";
    // A replayed journal must give back the pages as they were before.
    if (mRolledBack) return "crash at write " + std::to_string(crashAt) + ": the rollback left the new key";
    if (ContentWith(mSecond) == padded) return "after";
    return "the file reads right under neither key";
  }

  std::vector<uint8_t> const mPlain = Text(kPlainLength);
  Key const mFirst = MakeCipherPair("first key of the file");
  Key const mSecond = MakeCipherPair("another, longer key for the same file");
  test::CrashDisk mDisk;
  Cache mDataCache{16 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
  test::CrashDisk::Images mBase;
  bool mRolledBack = false;
};

TEST_P(ReencryptionCrashTest, EveryWriteLeavesTheOldKeyOrTheNew) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ReencryptionCrashTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

TEST_P(EncryptedFileTest, AFileLargerThanTheCacheIsRekeyedWhileItsPagesAreEvicted) {
  constexpr uint64_t kLargeName = 0x2468;
  // Two and a half times the data cache: dirty pages under the new key are
  // written back while later pages are still to be loaded under the old one.
  uint32_t const length = 40 * kCachePageSize + 12;
  // Unlike the clear text of the fixture's file, which stays on the volume.
  std::vector<uint8_t> text = Text(length);
  for (uint8_t& byte : text) byte ^= 0x20;
  auto withLarge = [&](auto step) { EmbeddedFileVolume::WithFile(kLargeName, step); };
  withLarge([&](smart_ptr<I_File> const& file) {
    file->Write(text.data(), 0, length);
    Switch(file, mFirst);
  });
  withLarge([&](smart_ptr<I_File> const& file) {
    UseKey(file, mFirst);
    Switch(file, mSecond);
  });
  std::vector<uint8_t> expected = text;
  expected.resize(40 * kCachePageSize + 16, 0);
  withLarge([&](smart_ptr<I_File> const& file) {
    UseKey(file, mSecond);
    EXPECT_EQ(ReadThroughCache(file), expected);
  });
  EXPECT_FALSE(ContainsRunOf(RawVolume(), text, 16));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, EncryptedFileTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace encrypted_file_test
}  // namespace tqr
