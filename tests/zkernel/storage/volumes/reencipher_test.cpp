// An embedded file whose pages on the volume lie in one page cipher, or in
// clear, rewritten into another past the page cache, and a file told which
// cipher its pages lie in: what it reads afterwards through the cache is
// its content, whatever the cache held before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/enciphered_file.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr {
namespace reencipher_test {
namespace {

constexpr uint64_t kDataName = 0x2468;
// Two whole pages and a tail that is not a whole cipher block, which an
// enciphered page carries padded with zero bytes to the next block.
constexpr uint32_t kPlainLength = 2 * kCachePageSize + 37;
constexpr uint32_t kPaddedLength = 2 * kCachePageSize + 40;

using Pair = test::CipherPair;

File_Embedded_OnFile& Embedded(smart_ptr<I_File> const& file) {
  return dynamic_cast<File_Embedded_OnFile&>(*file);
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

class Reencipher : public ::testing::TestWithParam<bool>, protected test::EmbeddedFileVolume {
 protected:
  Reencipher() {
    test::UseKernelStrings();
    CreateVolume(GetParam());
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
    EmbeddedFileVolume::WithFile(kDataName, step);
  }

  std::vector<uint8_t> const mPlain =
      test::RepeatedText("pack my box with five dozen liquor jugs; ", kPlainLength);
  Pair const mFirst = test::MakeCipherPair("the first pair");
  Pair const mSecond = test::MakeCipherPair("a second, other pair");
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
      test::ReadThroughCache(file);
      Pair const none;
      Pair const& to = c.to ? *c.to : none;
      Embedded(file).Reencipher(c.from ? c.from->mDecryptor : nullptr, to.mEncryptor, to.mDecryptor);
      EXPECT_EQ(Stored(file), c.after);
      EXPECT_EQ(test::ReadThroughCache(file), c.read) << "read in the pair it keeps";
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
    ASSERT_NE(test::ReadThroughCache(file), padded) << "taken for clear";
    Embedded(file).put_PagesCipher(mFirst.mEncryptor, mFirst.mDecryptor);
    EXPECT_EQ(test::ReadThroughCache(file), padded);
    EXPECT_EQ(Stored(file), Enciphered(mPlain, mFirst)) << "nothing is written";
  });
  Store(mPlain);
  WithFile([&](smart_ptr<I_File> const& file) {
    Embedded(file).put_PagesCipher(mFirst.mEncryptor, mFirst.mDecryptor);
    ASSERT_NE(test::ReadThroughCache(file), mPlain) << "taken for enciphered";
    Embedded(file).put_PagesCipher(nullptr, nullptr);
    EXPECT_EQ(test::ReadThroughCache(file), mPlain);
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
}  // namespace reencipher_test
}  // namespace tqr
