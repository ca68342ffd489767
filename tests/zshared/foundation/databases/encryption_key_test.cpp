#include "zshared/foundation/databases/encryption_key.h"

#include <gtest/gtest.h>

#include "support/kernel_strings.h"

namespace tqr {
namespace {

TEST(EncryptionKey, EmptyKeyHasNoBytes) {
  smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(nullptr, 0));
  EXPECT_EQ(key->Size(), 0u);
  EXPECT_EQ(key->Key(), nullptr);
  EXPECT_TRUE(key->ToString().isEmpty());
}

TEST(EncryptionKey, ToStringMapsEachByteToTheSameCodeUnit) {
  const uint8_t bytes[] = {0x41, 0x00, 0xE9};
  smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(bytes, 3));
  String text = key->ToString();
  ASSERT_EQ(text.length(), 3);
  EXPECT_EQ(text.charAt(0), u'A');
  EXPECT_EQ(text.charAt(1), u'\0');
  EXPECT_EQ(text.charAt(2), char16_t(0xE9));
}

TEST(EncryptionKey, CopyOwnsItsBytes) {
  uint8_t bytes[] = {1, 2, 3, 4};
  auto* original = MakeNewEncryptionKey(bytes, 4);
  bytes[0] = 99;  // the key took a private copy
  smart_ptr<EncryptionKey> copy(new EncryptionKey(*original));
  delete original;
  ASSERT_EQ(copy->Size(), 4u);
  EXPECT_EQ(copy->Key()[0], 1);
  EXPECT_EQ(copy->Key()[3], 4);
  EXPECT_NE(copy->QueryInterface(1), nullptr);
  EXPECT_EQ(copy->QueryInterface(2), nullptr);
}

}  // namespace
}  // namespace tqr
