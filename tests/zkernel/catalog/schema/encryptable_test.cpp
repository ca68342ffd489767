#include "zkernel/catalog/schema/encryptable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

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
  // An object of no schema keeps its key's state in no row.
  uint32_t get_EncryptionAttributeRow(uint32_t) const override { return 0; }
  // The pairs its stored bytes were rewritten to, in order.
  void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override {
    if (mRefuseKeys && encryptor) throw xFieldError(ERR_FIELD_ERROR, "cannot rewrite");
    mRewrites.push_back(encryptor.get());
    Encryptable_Imp::ChangeEncryptors(std::move(encryptor), std::move(decryptor));
  }
  std::vector<I_Encryptor*> mRewrites;
  // Its bytes cannot be rewritten under a key.
  bool mRefuseKeys = false;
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
  EXPECT_EQ(CodeOf([&] { object->UseEncryptionKey(Key("secret")); }), ERR_ENCRYPTION_NOT_ROOT_OBJECT)
      << "a plain object is no encryption root";
  EXPECT_EQ(CodeOf([&] { object->UseEncryptionKey(Key("")); }), 0u) << "an empty key is no key";
  EXPECT_EQ(CodeOf([&] { object->UseEncryptionKey(nullptr); }), 0u) << "no key for an object that needs none";
  EXPECT_FALSE(object->get_IsEncrypted());
  EXPECT_TRUE(object->get_IsKeyValid());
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

// The calling thread works for a client for one scope.
class AsClient {
 public:
  explicit AsClient(uint32_t id) { GetClientContext()->ConnectionId = id; }
  ~AsClient() { ClearCurrentClientContext(); }
  AsClient(AsClient const&) = delete;
  AsClient& operator=(AsClient const&) = delete;
};

TEST(Encryptable, AKeyCountsOnlyForTheClientThatGaveIt) {
  smart_ptr<Object> object(new Object());
  object->put_IsEncrypted(true);
  {
    AsClient five(5);
    object->UseEncryptionKey(Key("secret"));
    EXPECT_TRUE(object->get_IsKeyValid());
  }
  {
    AsClient seven(7);
    EXPECT_FALSE(object->get_IsKeyValid());
    EXPECT_EQ(CodeOf([&] { object->ThrowIfNoValidKey(); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    EXPECT_EQ(CodeOf([&] { object->UseEncryptionKey(Key("guess")); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    object->UseEncryptionKey(Key("secret"));
    EXPECT_TRUE(object->get_IsKeyValid());
  }
  EXPECT_FALSE(object->get_IsKeyValid()) << "a local program gave no key";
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

TEST(Encryptable, AChildThatLeftFromTheMiddleCanBeRegisteredAgain) {
  smart_ptr<Object> parent(new Object());
  std::vector<smart_ptr<Object>> children;
  for (int i = 0; i < 3; ++i) {
    children.emplace_back(new Object());
    parent->AddEncryptionChild(children.back().get());
  }
  parent->RemoveEncryptionChild(children[1].get());
  parent->RemoveEncryptionChild(children[1].get());
  EXPECT_EQ(parent->get_EncryptionChildCount(), 2u);
  EXPECT_EQ(children[1]->get_EncryptionParent(), nullptr);
  parent->AddEncryptionChild(children[1].get());
  parent->AddEncryptionChild(children[0].get());
  EXPECT_EQ(parent->get_EncryptionChildCount(), 3u);
  parent->put_IsEncrypted(true);
  parent->UseEncryptionKey(Key("k"));
  for (size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(children[i]->get_EncryptionParent(), parent.get());
    EXPECT_TRUE(children[i]->get_IsKeyValid());
  }
}

TEST(Encryptable, ChildrenAskTheNearestEncryptedRootForTheCallersKey) {
  smart_ptr<Object> database(new Object());
  smart_ptr<Object> table(new Object());
  smart_ptr<Object> field(new Object());
  smart_ptr<Object> late(new Object());
  database->put_IsEncrypted(true);
  database->AddEncryptionChild(table.get());
  table->AddEncryptionChild(field.get());
  {
    AsClient five(5);
    database->UseEncryptionKey(Key("secret"));
  }
  // Registered after the key was given: it was never handed anything.
  database->AddEncryptionChild(late.get());
  struct Case {
    uint32_t client;
    bool valid;
  };
  for (Case const& c : {Case{5, true}, Case{7, false}, Case{0, false}}) {
    AsClient client(c.client);
    for (Object* object : {table.get(), field.get(), late.get()}) {
      SCOPED_TRACE(testing::Message() << "client " << c.client << ", object " << object);
      EXPECT_EQ(object->get_IsKeyValid(), c.valid);
      EXPECT_EQ(CodeOf([&] { object->ThrowIfNoValidKey(); }),
                c.valid ? 0u : uint32_t(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
    }
  }
}

// Roots come and go in any order: while one remains, its children still
// ask it, and once none is left every plain object reads as before.
TEST(Encryptable, ARootThatGoesLeavesTheOtherRootsChildrenGuarded) {
  smart_ptr<Object> kept(new Object());
  smart_ptr<Object> child(new Object());
  kept->put_IsEncrypted(true);
  kept->AddEncryptionChild(child.get());
  AsClient client(9);
  auto expectGuarded = [&](char const* after) {
    SCOPED_TRACE(after);
    EXPECT_FALSE(child->get_IsKeyValid()) << "the remaining root has no key from this client";
    EXPECT_EQ(CodeOf([&] { child->ThrowIfNoValidKey(); }), uint32_t(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
  };
  smart_ptr<Object> plainAgain(new Object());
  plainAgain->put_IsEncrypted(true);
  plainAgain->put_IsEncrypted(false);
  plainAgain->put_IsEncrypted(false);
  expectGuarded("another root made plain, twice");
  plainAgain = nullptr;
  expectGuarded("that object gone");
  {
    smart_ptr<Object> gone(new Object());
    gone->put_IsEncrypted(true);
  }
  expectGuarded("another root gone");
  kept->put_IsEncrypted(false);
  smart_ptr<Object> plain(new Object());
  EXPECT_TRUE(child->get_IsKeyValid());
  EXPECT_TRUE(plain->get_IsKeyValid());
  kept->put_IsEncrypted(true);
  expectGuarded("the root made again");
}

// A child that was handed its root's key keeps asking for it after the root
// went, when no object of the process has a key of its own any more: only
// the client that gave the key reads it.
TEST(Encryptable, AChildHandedItsRootsKeyStillRefusesOtherClientsOnceTheRootWent) {
  smart_ptr<Object> child(new Object());
  {
    smart_ptr<Object> root(new Object());
    root->put_IsEncrypted(true);
    root->AddEncryptionChild(child.get());
    AsClient five(5);
    root->UseEncryptionKey(Key("secret"));
  }
  ASSERT_TRUE(child->get_IsEncrypted());
  ASSERT_FALSE(child->get_HasOwnKey());
  struct Case {
    uint32_t client;
    bool valid;
  };
  for (Case const& c : {Case{5, true}, Case{7, false}, Case{0, false}}) {
    SCOPED_TRACE(testing::Message() << "client " << c.client);
    AsClient client(c.client);
    EXPECT_EQ(child->get_IsKeyValid(), c.valid);
    EXPECT_EQ(CodeOf([&] { child->ThrowIfNoValidKey(); }),
              c.valid ? 0u : uint32_t(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
  }
}

TEST(Encryptable, ATableWithAKeyOfItsOwnIsTheRootOfItsFields) {
  smart_ptr<Object> database(new Object());
  smart_ptr<Object> table(new Object());
  smart_ptr<Object> field(new Object());
  database->put_IsEncrypted(true);
  table->put_IsEncrypted(true);
  database->AddEncryptionChild(table.get());
  table->AddEncryptionChild(field.get());
  AsClient seven(7);
  table->UseEncryptionKey(Key("table key"));
  EXPECT_TRUE(field->get_IsKeyValid()) << "the table's key is the one that counts";
  EXPECT_FALSE(database->get_IsKeyValid());
}

TEST(Encryptable, ARegisteredChildIsNotARoot) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  parent->put_IsEncrypted(true);
  parent->AddEncryptionChild(child.get());
  parent->UseEncryptionKey(Key("k"));
  ASSERT_TRUE(child->get_IsEncrypted());
  EXPECT_EQ(CodeOf([&] { child->UseEncryptionKey(Key("other")); }), ERR_ENCRYPTION_NOT_ROOT_OBJECT);
  EXPECT_EQ(child->get_Encryptor(0).get(), parent->get_Encryptor(0).get());
}

TEST(Encryptable, EitherSideMayGoFirst) {
  smart_ptr<Object> child(new Object());
  {
    smart_ptr<Object> parent(new Object());
    parent->AddEncryptionChild(child.get());
    EXPECT_EQ(child->get_EncryptionParent(), static_cast<I_EncryptableEx*>(parent.get()));
  }
  EXPECT_EQ(child->get_EncryptionParent(), nullptr);
  EXPECT_TRUE(child->get_IsKeyValid());

  smart_ptr<Object> parent(new Object());
  {
    smart_ptr<Object> other(new Object());
    parent->AddEncryptionChild(other.get());
    EXPECT_EQ(parent->get_EncryptionChildCount(), 1u);
  }
  EXPECT_EQ(parent->get_EncryptionChildCount(), 0u);
}

// Replaces the pause for one scope; the stand-in records whether another
// thread could take the engine lock while it ran.
class PauseProbe {
 public:
  PauseProbe() { mPrevious = SetWrongKeyPause(&Probe); }
  ~PauseProbe() { SetWrongKeyPause(mPrevious); }
  PauseProbe(PauseProbe const&) = delete;
  PauseProbe& operator=(PauseProbe const&) = delete;

  static inline std::atomic<int> sRuns{0};
  static inline std::atomic<int> sLockFree{0};

 private:
  static void Probe() {
    ++sRuns;
    std::thread other([] {
      if (!GetGlobalEngineLock().try_lock()) return;
      ++sLockFree;
      GetGlobalEngineLock().unlock();
    });
    other.join();
  }
  WrongKeyPause mPrevious;
};

TEST(Encryptable, VerifyWithoutAKeyPausesOutsideTheEngineLock) {
  PauseProbe probe;
  PauseProbe::sRuns = 0;
  PauseProbe::sLockFree = 0;
  smart_ptr<Object> plain(new Object());
  EXPECT_EQ(CodeOf([&] { plain->VerifyEncryptionKey(nullptr); }), 0u);
  EXPECT_EQ(PauseProbe::sRuns, 0) << "nothing to verify, no pause";

  smart_ptr<Object> encrypted(new Object());
  encrypted->put_IsEncrypted(true);
  encrypted->UseEncryptionKey(Key("k"));
  EXPECT_EQ(CodeOf([&] { encrypted->VerifyEncryptionKey(nullptr); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  EXPECT_EQ(PauseProbe::sRuns, 1);
  EXPECT_EQ(PauseProbe::sLockFree, 1) << "the engine lock was held during the pause";
  EXPECT_EQ(CodeOf([&] { encrypted->VerifyEncryptionKey(Key("")); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY)
      << "an empty key is no key";
  EXPECT_EQ(PauseProbe::sRuns, 2);
}

TEST(Encryptable, VerifyAcceptsOnlyTheKeyInUse) {
  smart_ptr<Object> plain(new Object());
  smart_ptr<Object> encrypted(new Object());
  encrypted->put_IsEncrypted(true);
  encrypted->UseEncryptionKey(Key("right"));
  struct Case {
    char const* name;
    Object* object;
    char const* key;
    uint32_t code;
  };
  for (Case const& c : {Case{"right key", encrypted.get(), "right", 0},
                        Case{"wrong key", encrypted.get(), "wrong", ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY},
                        Case{"key on a plain object", plain.get(), "right", ERR_ENCRYPTION_NOT_ENCRYPTED}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodeOf([&] { c.object->VerifyEncryptionKey(Key(c.key)); }), c.code);
  }
}

// An encryptable object with a schema record.
class Stored final : public UnknownJoined<UnknownImpl<I_Unknown>, Encryptable_Imp, I_SchemaStorable_Impl> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Encryptable::kInterfaceId, FaceOffset<I_Encryptable>(this)},
                                           {I_EncryptableEx::kInterfaceId, FaceOffset<I_EncryptableEx>(this)},
                                           {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                           {0, 0}};
    return table;
  }
  uint32_t get_EncryptionAttributeRow(uint32_t) const override { return 0; }
};

struct StoredFixture {
  StoredFixture() { object->put_SchemaContainer(keep); }
  Schema_InMemory* schema = new Schema_InMemory();
  smart_ptr<I_Schema> keep{schema};
  smart_ptr<Stored> object{new Stored()};
  int32_t IsEncrypted() const { return schema->ReadInt(*object, String(u"IsEncrypted")); }
  String Example() const { return schema->ReadString(*object, String(u"EncryptedExample")); }
};

TEST(Encryptable, EncryptThenDecryptLeavesAPlainRecord) {
  StoredFixture f;
  f.object->Encrypt(Key("secret"));
  EXPECT_TRUE(f.object->get_IsEncrypted());
  EXPECT_TRUE(f.object->RequiresEncryptionKey());
  EXPECT_EQ(f.IsEncrypted(), 1);
  smart_ptr<I_Encryptor> expected(CreateEncryptor(kEncryptorBlowfish, Key("secret"), I_Encryptor::kEncrypt));
  EXPECT_TRUE(f.Example() == String(expected->get_CheckString()));

  EXPECT_EQ(CodeOf([&] { f.object->Decrypt(Key("wrong")); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  EXPECT_TRUE(f.object->get_IsEncrypted()) << "a wrong key changes nothing";
  f.object->Decrypt(Key("secret"));
  EXPECT_FALSE(f.object->get_IsEncrypted());
  EXPECT_FALSE(f.object->RequiresEncryptionKey());
  EXPECT_EQ(f.IsEncrypted(), 0);
  EXPECT_TRUE(f.Example().isEmpty());
}

TEST(Encryptable, ANewKeyReplacesTheOldOne) {
  StoredFixture f;
  f.object->Encrypt(Key("first"));
  f.object->ChangeEncryptionKey(Key("first"), Key("second"));
  EXPECT_EQ(CodeOf([&] { f.object->VerifyEncryptionKey(Key("first")); }),
            ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  EXPECT_EQ(CodeOf([&] { f.object->VerifyEncryptionKey(Key("second")); }), 0u);
  smart_ptr<I_Encryptor> expected(CreateEncryptor(kEncryptorBlowfish, Key("second"), I_Encryptor::kEncrypt));
  EXPECT_TRUE(f.Example() == String(expected->get_CheckString()));
}

TEST(Encryptable, KeyChangesThatAreRefused) {
  struct Case {
    char const* name;
    uint32_t code;
    void (*run)(StoredFixture&);
  };
  Case const cases[] = {
      {"an old key on a plain object", ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY,
       [](StoredFixture& f) { f.object->ChangeEncryptionKey(Key("old"), Key("new")); }},
      {"a key for a child of an encrypted object", ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED,
       [](StoredFixture& f) {
         smart_ptr<Stored> parent(new Stored());
         parent->put_SchemaContainer(f.keep);
         parent->AddEncryptionChild(f.object.get());
         parent->Encrypt(Key("parent"));
         f.object->ChangeEncryptionKey(Key("parent"), Key("child"));
       }},
      {"a parent above an encrypted child", ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED,
       [](StoredFixture& f) {
         smart_ptr<Stored> child(new Stored());
         child->put_SchemaContainer(f.keep);
         f.object->AddEncryptionChild(child.get());
         child->Encrypt(Key("child"));
         EXPECT_FALSE(f.object->CanBeEncrypted());
         f.object->Encrypt(Key("parent"));
       }},
      {"a read-only schema", ERR_DB_READ_ONLY,
       [](StoredFixture& f) {
         f.schema->put_IsReadOnly(true);
         f.object->Encrypt(Key("k"));
       }},
      {"a closed schema", ERR_FEATURE_NOT_SUPPORTED,
       [](StoredFixture& f) {
         f.schema->CloseSystemTables();
         f.object->Encrypt(Key("k"));
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    StoredFixture f;
    uint32_t code = 0;
    try {
      c.run(f);
    } catch (xException const& error) {
      code = error.get_ErrorCode();
    }
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(f.object->RequiresEncryptionKey());
  }
}

TEST(Encryptable, AnEmptyKeyIsNoKey) {
  StoredFixture f;
  f.object->Encrypt(Key(""));
  EXPECT_FALSE(f.object->get_IsEncrypted());
  EXPECT_EQ(f.schema->get_RecordCount(), 0u) << "nothing happened, nothing was written";
}

TEST(Encryptable, DecryptingARootLeavesItsChildrenPlain) {
  smart_ptr<Object> root(new Object());
  smart_ptr<Object> child(new Object());
  root->AddEncryptionChild(child.get());
  root->Encrypt(Key("k"));
  EXPECT_TRUE(child->get_IsEncrypted());
  EXPECT_EQ(child->get_Encryptor(0).get(), root->get_Encryptor(0).get());
  root->Decrypt(Key("k"));
  EXPECT_FALSE(child->get_IsEncrypted());
  EXPECT_EQ(child->get_Encryptor(0).get(), nullptr);
  AsClient seven(7);
  EXPECT_TRUE(child->get_IsKeyValid());
}

}  // namespace
}  // namespace tqr

namespace tqr {
namespace {

TEST(Encryptable, AKeyChangeRewritesTheObjectAndTheChildrenSharingItsKeyOnly) {
  smart_ptr<Object> root(new Object());
  smart_ptr<Object> sharing(new Object());
  smart_ptr<Object> grandchild(new Object());
  smart_ptr<Object> ownKey(new Object());
  root->AddEncryptionChild(sharing.get());
  sharing->AddEncryptionChild(grandchild.get());
  ownKey->put_IsEncrypted(true);
  root->AddEncryptionChild(ownKey.get());
  // A root below refuses a key above it; so the one with its own key joins afterwards.
  root->RemoveEncryptionChild(ownKey.get());
  root->Encrypt(Key("first"));
  root->AddEncryptionChild(ownKey.get());
  I_Encryptor* const first = root->get_Encryptor(0).get();
  ASSERT_NE(first, nullptr);
  root->ChangeEncryptionKey(Key("first"), Key("second"));
  I_Encryptor* const second = root->get_Encryptor(0).get();
  ASSERT_NE(second, nullptr);
  root->Decrypt(Key("second"));
  struct Case {
    char const* mName;
    Object* mObject;
    std::vector<I_Encryptor*> mRewrites;
  };
  for (Case const& row : {Case{"root", root.get(), {first, second, nullptr}},
                          Case{"child", sharing.get(), {first, second, nullptr}},
                          Case{"grandchild", grandchild.get(), {first, second, nullptr}},
                          Case{"child with its own key", ownKey.get(), {}}}) {
    SCOPED_TRACE(row.mName);
    EXPECT_EQ(row.mObject->mRewrites, row.mRewrites);
  }
  EXPECT_FALSE(sharing->get_IsEncrypted());
  EXPECT_TRUE(ownKey->get_IsEncrypted()) << "its own key stays";
}

TEST(Encryptable, AChangeThatFailsHalfWayPutsBackWhatItRewrote) {
  smart_ptr<Object> root(new Object());
  smart_ptr<Object> first(new Object());
  smart_ptr<Object> stuck(new Object());
  root->AddEncryptionChild(first.get());
  root->AddEncryptionChild(stuck.get());
  stuck->mRefuseKeys = true;
  EXPECT_THROW(root->Encrypt(Key("k")), xFieldError);
  ASSERT_EQ(first->mRewrites.size(), 2u) << "rewritten, then put back";
  EXPECT_NE(first->mRewrites[0], nullptr);
  EXPECT_EQ(first->mRewrites[1], nullptr);
  for (Object* object : {root.get(), first.get(), stuck.get()}) {
    SCOPED_TRACE(testing::Message() << "object " << object);
    EXPECT_FALSE(object->get_IsEncrypted());
    EXPECT_FALSE(object->get_Encryptor(0));
  }
  EXPECT_FALSE(root->get_HasOwnKey());
}

}  // namespace
}  // namespace tqr
