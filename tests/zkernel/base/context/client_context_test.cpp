// The per-thread client context: who counts as a local caller, copies that
// share folders, clearing, the server's answers through the handler, and the
// current database.
#include "zkernel/base/context/client_context.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_client_handler.h"
#include "support/kernel_environment.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

smart_ptr<I_Location> Folder(char const* path) {
  return smart_ptr<I_Location>(CreateDiskLocation(path));
}

class ClientContextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearCurrentClientContext();
    GetClientContext()->IsServerInternal = false;
  }
};

TEST_F(ClientContextTest, AThreadStartsWithAnEmptyLocalContext) {
  std::thread fresh([] {
    ClientContext* context = GetClientContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context, GetClientContext());
    EXPECT_EQ(context->ConnectionId, 0u);
    EXPECT_EQ(context->ConnectionSerial, 0u);
    EXPECT_EQ(context->ClientHandler, nullptr);
    EXPECT_EQ(context->Spare, 0u);
    EXPECT_FALSE(context->SystemBackupFolder || context->SystemFolder || context->SystemProjectFolder ||
                 context->SqliteSystemFolder || context->DuckDBSystemFolder);
    EXPECT_FALSE(context->IsServerInternal);
    EXPECT_EQ(context->UdpSender, nullptr);
    EXPECT_TRUE(context->get_IsLocalCall());
    EXPECT_TRUE(IsLocalSqlCall());
  });
  fresh.join();
}

TEST_F(ClientContextTest, EitherAHandlerOrAConnectionIdMakesTheCallRemote) {
  test::FakeClientHandler handler;
  struct Case {
    uint32_t connectionId;
    I_ClientHandler* handler;
    bool local;
  } const cases[] = {{0, nullptr, true}, {5, nullptr, false}, {0, &handler, false}, {5, &handler, false}};
  for (Case const& c : cases) {
    ClientContext* context = GetClientContext();
    context->ConnectionId = c.connectionId;
    context->ClientHandler = c.handler;
    EXPECT_EQ(context->get_IsLocalCall(), c.local)
        << "connection " << c.connectionId << " handler " << c.handler;
    EXPECT_EQ(IsLocalSqlCall(), c.local) << "connection " << c.connectionId << " handler " << c.handler;
  }
}

TEST_F(ClientContextTest, EachThreadHasItsOwnContext) {
  GetClientContext()->ConnectionId = 9;
  uint32_t seen = 1;
  std::thread other([&] { seen = GetClientContext()->ConnectionId; });
  other.join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetClientContext()->ConnectionId, 9u);
}

TEST_F(ClientContextTest, CloneSharesTheFoldersAndEachCopyOutlivesTheOther) {
  smart_ptr<I_Location> backup = Folder("/srv/backup");
  test::FakeClientHandler handler;
  auto sender = [](char const*, uint16_t, String const&, uint32_t) {};
  auto source = std::make_unique<ClientContext>();
  source->ConnectionId = 3;
  source->ConnectionSerial = 44;
  source->ClientHandler = &handler;
  source->SystemBackupFolder = backup;
  source->DuckDBSystemFolder = Folder("/srv/duck");
  source->IsServerInternal = true;
  source->UdpSender = sender;

  ClientContext copy;
  copy.SystemFolder = Folder("/old");
  copy.Clone(source.get());
  EXPECT_EQ(copy.ConnectionId, 3u);
  EXPECT_EQ(copy.ConnectionSerial, 44u);
  EXPECT_EQ(copy.ClientHandler, &handler);
  EXPECT_EQ(copy.SystemBackupFolder, backup);
  EXPECT_FALSE(copy.SystemFolder);
  EXPECT_TRUE(copy.IsServerInternal);
  EXPECT_EQ(copy.UdpSender, +sender);
  EXPECT_EQ(backup->get_RefsCount(), 3u);

  source.reset();
  EXPECT_EQ(backup->get_RefsCount(), 2u);
  EXPECT_EQ(copy.DuckDBSystemFolder->get_Path(), Folder("/srv/duck")->get_Path());
}

TEST_F(ClientContextTest, ClearingKeepsTheServerInternalFlag) {
  smart_ptr<I_Location> backup = Folder("/srv/backup");
  test::FakeClientHandler handler;
  ClientContext* context = GetClientContext();
  context->ConnectionId = 1;
  context->ConnectionSerial = 2;
  context->ClientHandler = &handler;
  context->Spare = 4;
  context->SystemBackupFolder = backup;
  context->SqliteSystemFolder = Folder("/srv/lite");
  context->IsServerInternal = true;
  context->UdpSender = [](char const*, uint16_t, String const&, uint32_t) {};

  ClearCurrentClientContext();
  EXPECT_TRUE(context->get_IsLocalCall());
  EXPECT_EQ(context->ConnectionSerial, 0u);
  EXPECT_EQ(context->Spare, 0u);
  EXPECT_FALSE(context->SystemBackupFolder);
  EXPECT_FALSE(context->SqliteSystemFolder);
  EXPECT_EQ(context->UdpSender, nullptr);
  EXPECT_TRUE(context->IsServerInternal);
  EXPECT_EQ(backup->get_RefsCount(), 1u);
}

TEST_F(ClientContextTest, ServerAnswersComeFromTheHandlerOnly) {
  ClientContext* context = GetClientContext();
  context->SystemBackupFolder = Folder("/local/backup");
  EXPECT_FALSE(GetServerBackupLocation());
  EXPECT_EQ(GetCurrentDumpSortOrder(), gDumpSortOrder);

  test::FakeClientHandler handler;
  handler.backup = Folder("/server/backup");
  handler.order = kSorted;
  context->ClientHandler = &handler;
  EXPECT_EQ(GetServerBackupLocation(), handler.backup);
  EXPECT_EQ(GetCurrentDumpSortOrder(), kSorted);
  handler.order = kSchemaDefined;
  EXPECT_EQ(GetCurrentDumpSortOrder(), kSchemaDefined);
}

TEST(DumpSortOrder, NamesAndTexts) {
  EXPECT_STREQ(DumpSortOrder2String(kSchemaDefined), "kSchemaDefined");
  EXPECT_STREQ(DumpSortOrder2String(kSorted), "kSorted");
  EXPECT_EQ(DumpSortOrder2String(static_cast<EDumpSortOrder>(2)), nullptr);

  struct Case {
    char const* text;
    EDumpSortOrder order;
  } const cases[] = {{"KSORTED", kSorted},
                     {"kSorted", kSorted},
                     {"sorted", kSchemaDefined},
                     {nullptr, kSchemaDefined},
                     {"kSchemaDefined", kSchemaDefined},
                     {"", kSchemaDefined}};
  for (Case const& c : cases)
    EXPECT_EQ(String2DumpSortOrder(c.text), c.order) << (c.text ? c.text : "(null)");
}

TEST(CurrentDatabase, PerThreadUnlessTheKernelIsShared) {
  auto* first = reinterpret_cast<I_Database*>(0x1000);
  auto* second = reinterpret_cast<I_Database*>(0x2000);
  bool const savedServerMode = gKernelInServerMode;
  bool const savedThreadSafe = gGlobalThreadSafe;
  gKernelInServerMode = false;
  gGlobalThreadSafe = false;

  SetCurrentDb(first);
  I_Database* seenElsewhere = second;
  std::thread([&] { seenElsewhere = GetCurrentDb(); }).join();
  EXPECT_EQ(seenElsewhere, nullptr);
  EXPECT_EQ(GetCurrentDb(), first);

  for (bool serverMode : {true, false}) {
    gKernelInServerMode = serverMode;
    gGlobalThreadSafe = !serverMode;
    std::thread([&] { SetCurrentDb(second); }).join();
    EXPECT_EQ(GetCurrentDb(), second) << "server mode " << serverMode;
    SetCurrentDb(nullptr);
  }

  gKernelInServerMode = false;
  gGlobalThreadSafe = false;
  EXPECT_EQ(GetCurrentDb(), first);
  SetCurrentDb(nullptr);
  gKernelInServerMode = savedServerMode;
  gGlobalThreadSafe = savedThreadSafe;
}

}  // namespace
}  // namespace tqr
