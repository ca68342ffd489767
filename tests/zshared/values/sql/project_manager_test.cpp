#include "zshared/values/sql/project_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/extensions/project_pointer_check.h"

namespace tqr::zsql {
namespace {

class FakeProject : public UnknownImpl<I_ZProject> {
 public:
  enum class Fails { kNever, kOnClose, kOnAsk, kForeign };

  FakeProject(const char16_t* name, bool open, bool remote, Fails fails = Fails::kNever)
      : mName(name), mOpen(open), mRemote(remote), mFails(fails) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }

  const String& get_Name() const override { return mName; }
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsRemote() const override {
    if (mFails == Fails::kOnAsk) throw xDBError(ERR_DB_ERROR, u"lost");
    return mRemote;
  }
  void Close() override {
    ++closes;
    if (mFails == Fails::kOnClose) throw xDBError(ERR_DB_ERROR, u"close failed");
    if (mFails == Fails::kForeign) throw std::runtime_error("report library");
    mOpen = false;
  }

  int closes = 0;

 private:
  String mName;
  bool mOpen;
  bool mRemote;
  Fails mFails;
};

class ProjectRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    ProjectManager::CleanUp();
  }
  void TearDown() override { ProjectManager::CleanUp(); }

  static ProjectManager& manager() { return *ProjectManager::get_ProjectManager(); }

  smart_ptr<FakeProject> Make(const char16_t* name, bool open = true, bool remote = false,
                              FakeProject::Fails fails = FakeProject::Fails::kNever) {
    return smart_ptr<FakeProject>(new FakeProject(name, open, remote, fails));
  }
};

TEST_F(ProjectRegistry, RegistersOnceAndKeepsTheOrderOnRemoval) {
  auto a = Make(u"a.zsp"), b = Make(u"b.zsp"), c = Make(u"c.zsp");
  for (FakeProject* p : {a.get(), b.get(), c.get(), a.get()}) manager().RegisterProject(p);
  manager().RegisterProject(nullptr);
  EXPECT_EQ(manager().get_ProjectCount(), 3u);
  EXPECT_EQ(a->get_RefsCount(), 1u);  // the register holds no reference

  manager().UnRegisterProject(b.get());
  EXPECT_EQ(manager().get_ProjectCount(), 2u);
  EXPECT_EQ(manager().get_Project(1u), a.get());
  EXPECT_EQ(manager().get_Project(2u), c.get());
  EXPECT_EQ(manager().get_Project(3u), nullptr);
  EXPECT_EQ(manager().get_Project(0u), nullptr);
  manager().UnRegisterProject(b.get());  // not registered: nothing changes
  EXPECT_EQ(manager().get_ProjectCount(), 2u);
}

TEST_F(ProjectRegistry, FindsAProjectByItsNameBeforeTheFirstDot) {
  auto sales = Make(u"Sales.zsp"), dotted = Make(u"q1.sales.zsp"), bare = Make(u"bare");
  for (FakeProject* p : {sales.get(), dotted.get(), bare.get()}) manager().RegisterProject(p);
  struct Row {
    const char16_t* name;
    FakeProject* found;
  };
  const std::vector<Row> rows = {
      {u"sales", sales.get()}, {u"SALES", sales.get()}, {u"Sales.zsp", nullptr}, {u"q1", dotted.get()},
      {u"q1.sales", nullptr},  {u"BARE", bare.get()},   {u"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(String(row.name).getBufferUtf8());
    EXPECT_EQ(manager().get_Project(row.name), row.found);
  }
  EXPECT_EQ(manager().get_Project(static_cast<const char16_t*>(nullptr)), nullptr);
}

TEST_F(ProjectRegistry, DestroyingClosesTheOpenProjectsOfOneSideAndForgetsAll) {
  auto localOpen = Make(u"l1.zsp"), localOpen2 = Make(u"l2.zsp");
  auto remoteOpen = Make(u"r.zsp", true, true), localClosed = Make(u"c.zsp", false);
  auto failing = Make(u"f.zsp", true, false, FakeProject::Fails::kOnClose);
  auto foreign = Make(u"x.zsp", true, false, FakeProject::Fails::kForeign);
  auto unaskable = Make(u"u.zsp", true, false, FakeProject::Fails::kOnAsk);
  for (FakeProject* p : {localOpen.get(), failing.get(), remoteOpen.get(), localClosed.get(), foreign.get(),
                         unaskable.get(), localOpen2.get()})
    manager().RegisterProject(p);

  manager().Destroy_Projects(false);
  EXPECT_EQ(manager().get_ProjectCount(), 0u);
  EXPECT_EQ(localOpen->closes, 1);
  EXPECT_EQ(localOpen2->closes, 1);
  EXPECT_EQ(failing->closes, 1);
  EXPECT_EQ(foreign->closes, 1);
  EXPECT_EQ(remoteOpen->closes, 0);
  EXPECT_EQ(localClosed->closes, 0);
  EXPECT_EQ(unaskable->closes, 0);
}

TEST_F(ProjectRegistry, CleanUpGivesAFreshEmptyRegister) {
  auto a = Make(u"a.zsp");
  manager().RegisterProject(a.get());
  ProjectManager::CleanUp();
  EXPECT_EQ(manager().get_ProjectCount(), 0u);
}

TEST_F(ProjectRegistry, OnlyRegisteredProjectsAreValidPointers) {
  auto a = Make(u"a.zsp"), b = Make(u"b.zsp");
  EXPECT_FALSE(IsValidProjectPointer(a.get()));
  manager().RegisterProject(a.get());
  manager().RegisterProject(b.get());
  EXPECT_TRUE(IsValidProjectPointer(a.get()));
  EXPECT_TRUE(IsValidProjectPointer(b.get()));
  EXPECT_FALSE(IsValidProjectPointer(nullptr));
  manager().UnRegisterProject(a.get());
  EXPECT_FALSE(IsValidProjectPointer(a.get()));
  EXPECT_TRUE(IsValidProjectPointer(b.get()));
}

}  // namespace
}  // namespace tqr::zsql
