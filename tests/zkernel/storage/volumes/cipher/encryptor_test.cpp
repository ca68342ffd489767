// The page cipher against published Blowfish vectors, its block-by-block
// treatment of buffers, the key rules, equality, check strings and the
// factory's refusals.
#include "zkernel/storage/volumes/encryptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {
namespace {

std::vector<uint8_t> Bytes(std::string const& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

smart_ptr<EncryptionKey> Key(std::vector<uint8_t> const& bytes) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

smart_ptr<I_Encryptor> Make(std::vector<uint8_t> const& key, I_Encryptor::EDirection direction) {
  return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, Key(key), direction));
}

std::vector<uint8_t> Through(smart_ptr<I_Encryptor> const& encryptor, std::vector<uint8_t> data) {
  encryptor->Process(data.data(), static_cast<uint32_t>(data.size()));
  return data;
}

TEST(Blowfish, MatchesThePublishedVectors) {
  struct Vector {
    char const* key;
    char const* plain;
    char const* cipher;
  } const vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      // The key as text, from the cipher's designer.
      {"6162636465666768696A6B6C6D6E6F707172737475767778797A", "424C4F5746495348", "324ED0FEF413A203"},
  };
  for (Vector const& v : vectors) {
    SCOPED_TRACE(std::string("key ") + v.key + " plain " + v.plain);
    EXPECT_EQ(Through(Make(Bytes(v.key), I_Encryptor::kEncrypt), Bytes(v.plain)), Bytes(v.cipher));
    EXPECT_EQ(Through(Make(Bytes(v.key), I_Encryptor::kDecrypt), Bytes(v.cipher)), Bytes(v.plain));
    std::vector<uint8_t> block = Bytes(v.plain), out(8);
    Make(Bytes(v.key), I_Encryptor::kEncrypt)->ProcessBlock(block.data(), out.data());
    EXPECT_EQ(out, Bytes(v.cipher));
    EXPECT_EQ(block, Bytes(v.plain)) << "the source stays as it was";
  }
}

TEST(Blowfish, BuffersGoBlockByBlockAndKeepAShortTail) {
  std::vector<uint8_t> page(4096);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> const key = Bytes("0123456789ABCDEF");
  std::vector<uint8_t> const sealed = Through(Make(key, I_Encryptor::kEncrypt), page);
  EXPECT_NE(sealed, page);
  EXPECT_EQ(Through(Make(key, I_Encryptor::kDecrypt), sealed), page);

  std::vector<uint8_t> thirteen(page.begin(), page.begin() + 13);
  std::vector<uint8_t> const out = Through(Make(key, I_Encryptor::kEncrypt), thirteen);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8, sealed.begin()));
  EXPECT_TRUE(std::equal(out.begin() + 8, out.end(), thirteen.begin() + 8));

  std::vector<uint8_t> seven(page.begin(), page.begin() + 7);
  EXPECT_EQ(Through(Make(key, I_Encryptor::kEncrypt), seven), seven);

  std::vector<uint8_t> twice(16, 0x5A);
  std::vector<uint8_t> const blocks = Through(Make(key, I_Encryptor::kEncrypt), twice);
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.begin() + 8, blocks.begin() + 8)) << "no chaining";
}

TEST(Blowfish, KeyBytesRepeatAndOnlyTheFirst72Count) {
  std::vector<uint8_t> const one{0xA7};
  std::vector<uint8_t> const repeated(72, 0xA7);
  EXPECT_TRUE(Make(one, I_Encryptor::kEncrypt)->IsEqual(Make(repeated, I_Encryptor::kEncrypt).get()));
  std::vector<uint8_t> const data = Bytes("0011223344556677");
  EXPECT_EQ(Through(Make(one, I_Encryptor::kEncrypt), data),
            Through(Make(repeated, I_Encryptor::kEncrypt), data));

  std::vector<uint8_t> longer = repeated;
  longer.push_back(0x01);
  EXPECT_TRUE(Make(longer, I_Encryptor::kEncrypt)->IsEqual(Make(repeated, I_Encryptor::kEncrypt).get()));
}

TEST(Blowfish, EqualityNeedsTheSameKeyAndDirection) {
  std::vector<uint8_t> const key = Bytes("FEDCBA9876543210");
  smart_ptr<I_Encryptor> encryptor = Make(key, I_Encryptor::kEncrypt);
  EXPECT_TRUE(encryptor->IsEqual(Make(key, I_Encryptor::kEncrypt).get()));
  EXPECT_TRUE(encryptor->IsEqual(encryptor.get()));
  EXPECT_FALSE(encryptor->IsEqual(Make(key, I_Encryptor::kDecrypt).get()));
  EXPECT_FALSE(encryptor->IsEqual(Make(Bytes("FEDCBA9876543211"), I_Encryptor::kEncrypt).get()));
  EXPECT_FALSE(encryptor->IsEqual(nullptr));
  EXPECT_TRUE(Make(key, I_Encryptor::kDecrypt)->IsEqual(Make(key, I_Encryptor::kDecrypt).get()));
}

TEST(Blowfish, TheCheckStringTellsKeysApart) {
  std::vector<uint8_t> const key = Bytes("0123456789ABCDEF");
  smart_ptr<I_Encryptor> encryptor = Make(key, I_Encryptor::kEncrypt);
  std::string const check = encryptor->get_CheckString();
  ASSERT_EQ(check.size(), 16u);
  EXPECT_EQ(check.find_first_not_of("0123456789ABCDEF"), std::string::npos) << check;
  EXPECT_EQ(encryptor->get_CheckString(), encryptor->get_CheckString()) << "kept, not remade";
  EXPECT_EQ(Make(key, I_Encryptor::kEncrypt)->get_CheckString(), check);
  EXPECT_NE(Make(Bytes("0123456789ABCDEE"), I_Encryptor::kEncrypt)->get_CheckString(), check);
  EXPECT_NE(Make(key, I_Encryptor::kDecrypt)->get_CheckString(), check);
  EXPECT_EQ(encryptor->get_BlockSize(), 8u);
  EXPECT_EQ(encryptor->QueryInterface(kIID_Encryptor), encryptor.get());
}

TEST(CreateEncryptor, RefusesWhatItCannotMake) {
  std::vector<uint8_t> const key = Bytes("0123456789ABCDEF");
  EXPECT_EQ(CreateEncryptor(static_cast<EncryptorTypes>(2), Key(key), I_Encryptor::kEncrypt), nullptr);
  EXPECT_EQ(CreateEncryptor(kEncryptorBlowfish, Key({}), I_Encryptor::kEncrypt), nullptr);
  EXPECT_EQ(CreateEncryptor(kEncryptorBlowfish, nullptr, I_Encryptor::kDecrypt), nullptr);

  smart_ptr<I_Encryptor> other(
      CreateEncryptor(kEncryptorBlowfish, Key(key), static_cast<I_Encryptor::EDirection>(5)));
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->IsEqual(Make(key, I_Encryptor::kDecrypt).get())) << "any direction but 0 decrypts";
  EXPECT_EQ(other->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace tqr
