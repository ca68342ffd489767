// Enciphered files for the fuzz entry of the decrypting page read, so that
// every test run exercises it: files the cache wrote under a key (whole
// pages, a tail that is no whole block, one short block), the same cut and
// with bytes changed, and bytes never enciphered, in both byte orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/cache/page_cipher_fuzz_entry.h"
#include "support/fuzz_seed_corpus.h"

namespace tqr {
namespace page_cipher_fuzz_seeds_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes const kKey = {'s', 'e', 'e', 'd', ' ', 'k', 'e', 'y'};

// The mode byte and the key, then the file's bytes.
Bytes Input(bool swapped, Bytes const& file) {
  Bytes input{static_cast<uint8_t>((swapped ? 1 : 0) | (kKey.size() - 1) << 1)};
  input.insert(input.end(), kKey.begin(), kKey.end());
  input.insert(input.end(), file.begin(), file.end());
  return input;
}

// `length` bytes of text written through the cache under the key, as they
// lie on the volume.
Bytes WrittenFile(bool swapped, uint32_t length) {
  Bytes text(length);
  for (uint32_t i = 0; i < length; ++i)
    text[i] = static_cast<uint8_t>("pages of text, "[(i + i / 4096) % 15]);
  fuzz::CipherPair const cipher = fuzz::MakeCipherPair(kKey.data(), static_cast<uint32_t>(kKey.size()));
  fuzz::EmbeddedFileVolume volume;
  volume.CreateVolume(swapped);
  Bytes raw;
  volume.WithFile(fuzz::kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    fuzz::UseFuzzCipher(file, cipher);
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    iterator->put_Position(0);
    iterator->Write(text.data(), length);
    iterator->Flush();
    iterator->ReleasePage();
  });
  volume.WithFile(fuzz::kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    raw.resize(static_cast<size_t>(file->get_Length()));
    raw.resize(file->Read(raw.data(), 0, static_cast<uint32_t>(raw.size())));
  });
  return raw;
}

TEST(PageCipherFuzzEntry, EncipheredFilesReadAsTheirPagesDeciphered) {
  for (bool swapped : {false, true}) {
    Bytes const written = WrittenFile(swapped, 3 * 4096 + 100);
    ASSERT_EQ(written.size(), 3u * 4096 + 104);
    Bytes changed = written;
    for (size_t at : {size_t{0}, size_t{4095}, size_t{8200}, written.size() - 1}) changed[at] ^= 0xA5;
    std::vector<Bytes> const files = {
        {},
        Bytes(3, 0x11),
        WrittenFile(swapped, 5),
        WrittenFile(swapped, 4096),
        written,
        Bytes(written.begin(), written.begin() + 4099),
        Bytes(written.begin(), written.end() - 1),
        changed,
        Bytes(2 * 4096 + 13, 0xFF),
    };
    for (size_t f = 0; f < files.size(); ++f) {
      SCOPED_TRACE("file " + std::to_string(f) + (swapped ? ", swapped" : ""));
      Bytes const input = Input(swapped, files[f]);
      test::KeepAsFuzzSeed("fuzz_page_cipher", "file_" + std::to_string(f) + (swapped ? "_swapped" : ""),
                           input);
      EXPECT_EQ(fuzz::FuzzPageCipher(input.data(), input.size()), 0);
    }
  }
  // Cut in the key.
  Bytes const shortKey = {0x1F, 'k', 'e', 'y'};
  EXPECT_EQ(fuzz::FuzzPageCipher(shortKey.data(), shortKey.size()), 0);
  EXPECT_EQ(fuzz::FuzzPageCipher(nullptr, 0), 0);
}

}  // namespace
}  // namespace page_cipher_fuzz_seeds_test
}  // namespace tqr
