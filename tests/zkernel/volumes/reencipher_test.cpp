// An embedded file whose pages on the volume lie in one page cipher, or in
// clear, rewritten into another past the page cache, and a file told which
// cipher its pages lie in: what it reads afterwards through the cache is
// its content, whatever the cache held before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zkernel/cache/cache.h"
#include "zkernel/cache/make_file_iterator.h"
#include "zkernel/cipher/encryptor.h"
#include "zkernel/volumes/file_embedded.h"
#include "zkernel/volumes/volume_on_file.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

constexpr uint64_t kDataName = 0x2468;
constexpr uint32_t kSegment = 4096;
// Two whole pages and a tail that is not a whole cipher block, which an
// enciphered page carries padded with zero bytes to the next block.
constexpr uint32_t kPlainLength = 2 * kCachePageSize + 37;
constexpr uint32_t kPaddedLength = 2 * kCachePageSize + 40;

struct Pair {
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
};

Pair MakePair(std::string const& text) {
  smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(text.data()),
                                                    static_cast<uint32_t>(text.size())));
  return Pair{smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt)),
              smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt))};
}

std::vector<uint8_t> Text(uint32_t length) {
  std::string const line = "pack my box with five dozen liquor jugs; ";
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(line[(i + i / 4096) % line.size()]);
  return bytes;
}

File_Embedded_OnFile& Embedded(smart_ptr<I_File> const& file) {
  return dynamic_cast<File_Embedded_OnFile&>(*file);
}

std::vector<uint8_t> ReadThroughCache(smart_ptr<I_File> const& file) {
  std::vector<uint8_t> bytes(static_cast<size_t>(file->get_Length()));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->put_Position(0);
  uint32_t done = 0;
  while (done < bytes.size())
    done += iterator->Read(bytes.data() + done, static_cast<uint32_t>(bytes.size() - done));
  iterator->ReleasePage();
  return bytes;
}

// The file's bytes on the volume, past the cache.
std::vector<uint8_t> Stored(smart_ptr<I_File> const& file) {
  std::vector<uint8_t> bytes(static_cast<size_t>(file->get_Length()));
  file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// What the page cache writes for `plain` under the pair: every whole block
// of each page through its encryptor, a partial last block padded first.
std::vector<uint8_t> Enciphered(std::vector<uint8_t> plain, Pair const& pair) {
  plain.resize((plain.size() + 7) / 8 * 8, 0);
  pair.mEncryptor->Process(plain.data(), static_cast<uint32_t>(plain.size()));
  return plain;
}

class Reencipher : public ::testing::TestWithParam<bool> {
 protected:
  Reencipher() {
    test::UseKernelStrings();
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->put_SwappedByteOrder(GetParam());
    volume->Create();
    volume->Close();
  }

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, mRaw, &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(kSegment);
    return volume;
  }

  // The file made anew with these bytes as they lie on the volume.
  void Store(std::vector<uint8_t> const& bytes) {
    WithFile([&](smart_ptr<I_File> const& file) {
      file->put_Length(0, true);
      file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    });
  }

  template <class Step>
  void WithFile(Step step) {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
    if (file->get_Exists())
      file->Open();
    else
      file->Create();
    step(file);
    file->Close();
    volume->Close();
  }

  std::vector<uint8_t> const mPlain = Text(kPlainLength);
  Pair const mFirst = MakePair("the first pair");
  Pair const mSecond = MakePair("a second, other pair");
  smart_ptr<I_File> mRaw{new File_RAM()};
  Cache mDataCache{16 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

TEST_P(Reencipher, RewritesThePagesFromOneCipherIntoAnother) {
  std::vector<uint8_t> padded = mPlain;
  padded.resize(kPaddedLength, 0);
  struct Case {
    char const* name;
    Pair const* from;  // null: clear
    Pair const* to;
    std::vector<uint8_t> stored;  // before
    std::vector<uint8_t> after;   // on the volume
    std::vector<uint8_t> read;    // through the cache
  };
  std::vector<Case> const cases{
      {"clear into a pair", nullptr, &mFirst, mPlain, Enciphered(mPlain, mFirst), padded},
      {"a pair into clear", &mFirst, nullptr, Enciphered(mPlain, mFirst), padded, padded},
      {"a pair into another", &mFirst, &mSecond, Enciphered(mPlain, mFirst), Enciphered(mPlain, mSecond),
       padded},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.stored);
    WithFile([&](smart_ptr<I_File> const& file) {
      // The cache holds the pages as read in the wrong cipher: clear.
      ReadThroughCache(file);
      Pair const none;
      Pair const& to = c.to ? *c.to : none;
      Embedded(file).Reencipher(c.from ? c.from->mDecryptor : nullptr, to.mEncryptor, to.mDecryptor);
      EXPECT_EQ(Stored(file), c.after);
      EXPECT_EQ(ReadThroughCache(file), c.read) << "read in the pair it keeps";
      EXPECT_EQ(Embedded(file).get_UserFlag(), c.to != nullptr) << "requires encryption with a pair";
      EXPECT_EQ(Embedded(file).get_Encryptor(I_Encryptor::kDecrypt), to.mDecryptor);
    });
  }
}

TEST_P(Reencipher, AFileToldItsCipherReadsItsPagesInIt) {
  Store(Enciphered(mPlain, mFirst));
  std::vector<uint8_t> padded = mPlain;
  padded.resize(kPaddedLength, 0);
  WithFile([&](smart_ptr<I_File> const& file) {
    ASSERT_NE(ReadThroughCache(file), padded) << "taken for clear";
    Embedded(file).put_PagesCipher(mFirst.mEncryptor, mFirst.mDecryptor);
    EXPECT_EQ(ReadThroughCache(file), padded);
    EXPECT_EQ(Stored(file), Enciphered(mPlain, mFirst)) << "nothing is written";
  });
  Store(mPlain);
  WithFile([&](smart_ptr<I_File> const& file) {
    Embedded(file).put_PagesCipher(mFirst.mEncryptor, mFirst.mDecryptor);
    ASSERT_NE(ReadThroughCache(file), mPlain) << "taken for enciphered";
    Embedded(file).put_PagesCipher(nullptr, nullptr);
    EXPECT_EQ(ReadThroughCache(file), mPlain);
    EXPECT_FALSE(Embedded(file).get_UserFlag());
  });
}

TEST_P(Reencipher, AClosedFileIsRefused) {
  Store(mPlain);
  WithFile([&](smart_ptr<I_File> const& file) {
    file->Close();
    EXPECT_EQ(
        test::ErrorOf([&] { Embedded(file).Reencipher(nullptr, mFirst.mEncryptor, mFirst.mDecryptor); }),
        uint32_t{ERR_OS_FILE_NOT_OPEN});
    file->Open();
    EXPECT_EQ(Stored(file), mPlain);
  });
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Reencipher, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return std::string(order.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace tqr
