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
class TwoFaces final : public UnknownImpl<I_First, I_Second> {
 public:
  explicit TwoFaces(bool* deleted) : mDeleted(deleted) {}
  ~TwoFaces() override { *mDeleted = true; }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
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

// A counted class that one face implements, and two classes that join a
// second face to it, in either layout order.
class FirstOnly : public UnknownImpl<I_First> {
 public:
  explicit FirstOnly(bool* deleted) : mDeleted(deleted) {}
  ~FirstOnly() override { *mDeleted = true; }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1901, FaceOffset<I_First>(this)}, {0, 0}};
    return table;
  }
  int First() const override { return 1; }

 private:
  bool* mDeleted;
};

template <class... Bases>
class Joined final : public UnknownJoined<Bases...> {
 public:
  explicit Joined(bool* deleted) : UnknownJoined<Bases...>(deleted) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {
        {1901, FaceOffset<I_First>(this)}, {2201, FaceOffset<I_Second>(this)}, {0, 0}};
    return table;
  }
  int Second() const override { return 2; }
};

template <class T>
class JoinedUnknown : public testing::Test {};
using JoinedLayouts = testing::Types<Joined<FirstOnly, I_Second>, Joined<I_Second, FirstOnly>>;
TYPED_TEST_SUITE(JoinedUnknown, JoinedLayouts);

TYPED_TEST(JoinedUnknown, EveryFaceCountsAndQueriesThroughTheOneCount) {
  bool deleted = false;
  auto* raw = new TypeParam(&deleted);
  I_First* first = raw;
  I_Second* second = raw;
  EXPECT_EQ(second->AddRef(), 1u);
  EXPECT_EQ(first->AddRef(), 2u);
  EXPECT_EQ(second->get_RefsCount(), 2u);
  EXPECT_EQ(first->get_RefsCount(), 2u);

  // Either face finds both through the joined class's table.
  EXPECT_EQ(second->QueryInterface(1901), static_cast<void*>(first));
  EXPECT_EQ(first->QueryInterface(2201), static_cast<void*>(second));
  EXPECT_EQ(second->QueryInterface(1), static_cast<void*>(first));
  EXPECT_EQ(first->QueryInterface(4242), nullptr);
  EXPECT_EQ(first->get_RefsCount(), 2u);

  // A copy is a new object with a count of its own.
  smart_ptr<I_Second> copy(new TypeParam(*raw));
  EXPECT_EQ(copy->get_RefsCount(), 1u);
  EXPECT_EQ(first->get_RefsCount(), 2u);

  EXPECT_EQ(first->Release(), 1u);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(second->Release(), 0u);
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
