// CURRENT_USER_NAME: the login name of the connection the thread serves.
#include "zkernel/sql/functions/system/service_texts.h"

#include <gtest/gtest.h>

#include "../strings/string_nodes.h"
#include "support/client_handler_stub.h"
#include "support/kernel_environment.h"

namespace tqr {
namespace {

class NamedHandler final : public test::ClientHandlerStub {
 public:
  String get_UserName() override { return String("alice"); }
};

TEST(ServiceTexts, TheCurrentUserIsTheServedConnectionsLoginName) {
  smart_ptr<I_ENode> const node = test::Call<ENode_Func_Current_User>({});
  EXPECT_EQ(test::Evaluated(*node), "NULL") << "a local call has no client";
  NamedHandler handler;
  test::Serving const serving(&handler);
  EXPECT_EQ(test::Evaluated(*node), "'alice'");
}

}  // namespace
}  // namespace tqr
