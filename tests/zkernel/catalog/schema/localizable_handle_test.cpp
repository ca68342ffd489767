// The stand-in that values hold for their maker's locale: it answers with the
// maker's settings while the maker lives, without keeping the maker alive,
// and with the last of them after the maker detached it.
#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zshared/foundation/encoding/locale.h"

namespace tqr {
namespace {

constexpr int32_t kStrength = 5;
constexpr int32_t kSecondary = 1;

class Maker final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp> {
 public:
  Maker() : UnknownJoined(true, false, false) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return table;
  }
};

int Collate(I_Localizable const& locale, char16_t const* a, char16_t const* b) {
  I_Collator const* collator = locale.get_Collator();
  if (!collator) throw std::logic_error("no collator");
  int32_t status = 0;
  return collator->Compare(a, -1, b, -1, &status);
}

TEST(LocalizableHandle, FollowsItsMakerWithoutHoldingIt) {
  smart_ptr<Maker> maker(new Maker());
  uint32_t const held = maker->get_RefsCount();
  smart_ptr<LocalizableHandle> handle(new LocalizableHandle(maker.get()));
  EXPECT_EQ(maker->get_RefsCount(), held);

  maker->put_LocaleName("sv_SE");
  EXPECT_STREQ(handle->get_LocaleName(), "sv_SE");
  EXPECT_EQ(handle->get_Collator(), maker->get_Collator());
  handle->put_CollationAttribute(kStrength, kSecondary);
  EXPECT_EQ(maker->get_CollationAttribute(kStrength), kSecondary) << "a change through it is the maker's";
  EXPECT_EQ(Collate(*handle, u"a", u"A"), 0);

  // Values hold UTF-16 whatever their maker stores.
  maker->put_StorageEncoding("UTF-8");
  EXPECT_NE(maker->get_StorageConverter(), nullptr);
  EXPECT_EQ(handle->get_StorageConverter(), nullptr);
  EXPECT_EQ(std::string(handle->get_StorageEncoding().getBufferUtf8()), "UTF-16");
  handle->Detach();
}

TEST(LocalizableHandle, AfterItsMakerWentItKeepsTheLastCollation) {
  smart_ptr<Maker> maker(new Maker());
  maker->put_LocaleName("sv_SE");
  maker->put_CollationAttribute(kStrength, kSecondary);
  smart_ptr<LocalizableHandle> handle(new LocalizableHandle(maker.get()));
  handle->Detach();
  maker = nullptr;

  EXPECT_FALSE(handle->get_IsAttached());
  EXPECT_STREQ(handle->get_LocaleName(), "sv_SE");
  EXPECT_EQ(handle->get_CollationAttribute(kStrength), kSecondary);
  EXPECT_EQ(Collate(*handle, u"a", u"A"), 0) << "case still ignored";
  EXPECT_LT(Collate(*handle, u"z", u"\u00E4"), 0) << "still Swedish";
  EXPECT_FALSE(handle->get_Parent());
  // Nothing takes changes any more.
  handle->put_LocaleName("en_US");
  handle->put_CollationAttribute(kStrength, 2);
  EXPECT_STREQ(handle->get_LocaleName(), "sv_SE");
  EXPECT_EQ(Collate(*handle, u"a", u"A"), 0);
  EXPECT_EQ(handle->get_StorageConverter(), nullptr);
}

}  // namespace
}  // namespace tqr
