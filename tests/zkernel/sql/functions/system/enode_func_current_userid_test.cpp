// CURRENT_USER_ID: the serial number of the thread's client connection, NULL
// without one.
#include "zkernel/sql/functions/system/enode_func_current_userid.h"

#include <gtest/gtest.h>

#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/function_registry.h"

namespace tqr {
namespace enode_func_current_userid_test {
namespace {

class CurrentUserId : public ::testing::Test {
 protected:
  void TearDown() override {
    GetClientContext()->ConnectionId = 0;
    GetClientContext()->ConnectionSerial = 0;
  }
};

TEST_F(CurrentUserId, TheConnectionsSerialNumberOrNullWithoutAConnection) {
  smart_ptr<I_FuncNode> made = MakeFuncByName(nullptr, nullptr, "current_user_id");
  auto* node = dynamic_cast<ENode_Func_Current_UserID*>(made.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->get_Stability(), kStability_PerStatement);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);

  struct Case {
    char const* mName;
    uint32_t mConnectionId;
    uint32_t mSerial;
    bool mNull;
    int64_t mResult;
  };
  Case const cases[] = {
      {"a local call", 0, 0, true, 0},
      {"a local call with a stale serial", 0, 9, true, 0},
      {"a connection", 3, 42, false, 42},
      {"a serial above 2^31", 3, 0xFFFFFFF0u, false, int64_t{0xFFFFFFF0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    GetClientContext()->ConnectionId = c.mConnectionId;
    GetClientContext()->ConnectionSerial = c.mSerial;
    EXPECT_EQ(node->get_LLong(0), c.mResult);
    EXPECT_EQ(node->get_IsNull(), c.mNull);
  }
}

}  // namespace
}  // namespace enode_func_current_userid_test
}  // namespace tqr
