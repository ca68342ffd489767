#include "zkernel/schema/encryptable.h"

#include <gtest/gtest.h>

#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

class Object final : public UnknownJoined<UnknownImpl<I_Unknown>, Encryptable_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Encryptable::kInterfaceId, FaceOffset<I_Encryptable>(this)},
                                           {I_EncryptableEx::kInterfaceId, FaceOffset<I_EncryptableEx>(this)},
                                           {0, 0}};
    return table;
  }
};

smart_ptr<EncryptionKey> Key(char const* text) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(
      reinterpret_cast<uint8_t const*>(text), static_cast<uint32_t>(std::char_traits<char>::length(text))));
}

uint32_t CodeOf(auto&& call) {
  try {
    call();
  } catch (xEncryptionError const& error) {
    return error.get_ErrorCode();
  }
  return 0;
}

TEST(Encryptable, APlainObjectIsUsableAndRefusesAKey) {
  smart_ptr<Object> object(new Object());
  EXPECT_FALSE(object->get_IsEncrypted());
  EXPECT_TRUE(object->get_IsKeyValid());
  EXPECT_NO_THROW(object->ThrowIfNoValidKey());
  EXPECT_EQ(CodeOf([&] { object->UseEncryptionKey(Key("secret")); }), ERR_ENCRYPTION_NOT_ENCRYPTED);
}

TEST(Encryptable, AnEncryptedObjectNeedsTheRightKey) {
  smart_ptr<Object> object(new Object());
  object->put_IsEncrypted(true);
  EXPECT_FALSE(object->get_IsKeyValid());
  EXPECT_EQ(CodeOf([&] { object->ThrowIfNoValidKey(); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);

  smart_ptr<I_Encryptor> right(CreateEncryptor(kEncryptorBlowfish, Key("secret"), I_Encryptor::kEncrypt));
  object->put_KeyCheck(String(right->get_CheckString()));
  EXPECT_EQ(CodeOf([&] { object->UseEncryptionKey(Key("wrong")); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  EXPECT_FALSE(object->get_IsKeyValid());
  object->UseEncryptionKey(Key("secret"));
  EXPECT_TRUE(object->get_IsKeyValid());
  EXPECT_NO_THROW(object->ThrowIfNoValidKey());
  ASSERT_TRUE(object->get_Encryptor(0));
  EXPECT_TRUE(object->get_Encryptor(0)->IsEqual(right.get()));
  EXPECT_NE(object->get_Encryptor(1).get(), object->get_Encryptor(0).get());
}

TEST(Encryptable, AKeyReachesRegisteredChildrenOnly) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  smart_ptr<Object> gone(new Object());
  parent->put_IsEncrypted(true);
  parent->AddEncryptionChild(child.get());
  parent->AddEncryptionChild(child.get());
  parent->AddEncryptionChild(gone.get());
  parent->RemoveEncryptionChild(gone.get());
  EXPECT_EQ(parent->get_EncryptionChildCount(), 1u);
  parent->UseEncryptionKey(Key("k"));
  EXPECT_TRUE(child->get_IsEncrypted());
  EXPECT_TRUE(child->get_IsKeyValid());
  EXPECT_EQ(child->get_Encryptor(0).get(), parent->get_Encryptor(0).get());
  EXPECT_FALSE(gone->get_IsEncrypted());
}

}  // namespace
}  // namespace tqr
