#include "zshared/foundation/interfaces/unknown.h"

#include <gtest/gtest.h>

#include "zshared/foundation/interfaces/singleton.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {
namespace {

class I_First : public I_Unknown {
 public:
  virtual int First() const = 0;
};
class I_Second : public I_Unknown {
 public:
  virtual int Second() const = 0;
};

// Two faces; its table deliberately starts with the second face under an id other than 1.
class TwoFaces final : public UnknownImpl<TwoFaces, I_First, I_Second> {
 public:
  explicit TwoFaces(bool* deleted) : mDeleted(deleted) {}
  ~TwoFaces() override { *mDeleted = true; }
  INTERFACE_ITEM const* GetInterfaceTable() const {
    static INTERFACE_ITEM const table[] = {
        {2201, FaceOffset<I_Second>(this)}, {1901, FaceOffset<I_First>(this)}, {0, 0}};
    return table;
  }
  int First() const override { return 1; }
  int Second() const override { return 2; }

 private:
  bool* mDeleted;
};

TEST(Unknown, QueryInterfaceFollowsTheTableAndAddsNoReference) {
  bool deleted = false;
  smart_ptr<I_First> obj(new TwoFaces(&deleted));
  EXPECT_EQ(obj->get_RefsCount(), 1u);

  auto* second = static_cast<I_Second*>(obj->QueryInterface(2201));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Second(), 2);
  // Id 1 answers with the first row although that row's id is not 1.
  EXPECT_EQ(obj->QueryInterface(1), static_cast<void*>(second));
  auto* first = static_cast<I_First*>(second->QueryInterface(1901));
  EXPECT_EQ(first, obj.get());
  EXPECT_EQ(obj->QueryInterface(4242), nullptr);
  EXPECT_EQ(obj->get_RefsCount(), 1u);
}

TEST(Unknown, LastReleaseDeletesAndSelfAssignmentKeepsTheObject) {
  bool deleted = false;
  auto* raw = new TwoFaces(&deleted);
  EXPECT_EQ(raw->get_RefsCount(), 0u);
  EXPECT_EQ(static_cast<I_First*>(raw)->AddRef(), 1u);
  {
    smart_ptr<I_First> a(raw);
    EXPECT_EQ(raw->get_RefsCount(), 2u);
    auto& same = a;
    a = same;
    a = a.get();
    EXPECT_EQ(raw->get_RefsCount(), 2u);
    smart_ptr<I_First> moved(std::move(a));
    EXPECT_EQ(raw->get_RefsCount(), 2u);
  }
  EXPECT_FALSE(deleted);
  EXPECT_EQ(static_cast<I_First*>(raw)->Release(), 0u);
  EXPECT_TRUE(deleted);
}

class Counted : public Singleton<Counted> {
 public:
  Counted() { ++made; }
  static inline int made = 0;
};

TEST(Singleton, SameInstanceUntilDestroyedThenANewOne) {
  Counted* first = Counted::Instance();
  EXPECT_EQ(Counted::Instance(), first);
  int made = Counted::made;
  Counted::Destroy();
  EXPECT_EQ(Counted::Peek(), nullptr);
  Counted::Instance();
  EXPECT_EQ(Counted::made, made + 1);
  Counted::Destroy();
}

}  // namespace
}  // namespace tqr
