// The last record id per client connection: each connection reads back its
// own, a thread without a connection keeps the holder selected last, and the
// holder answers no interface but I_Unknown.
#include "zkernel/base/context/rec_id_value.h"

#include <gtest/gtest.h>

#include "zkernel/base/context/client_context.h"

namespace tqr {
namespace {

class ConnectionRecIDsTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearCurrentClientContext(); }
  static void ActAs(uint32_t connection) { GetClientContext()->ConnectionId = connection; }

  ConnectionRecIDs mIds;
};

TEST_F(ConnectionRecIDsTest, EachConnectionReadsBackItsOwnLastRecord) {
  struct Step {
    uint32_t connection;
    uint32_t added;  // 0: only read
    uint32_t expected;
  };
  Step const steps[] = {
      {7, 1, 1},
      {9, 2, 2},
      {7, 3, 3},
      {9, 0, 2},
      {7, 0, 3},
      // Without a connection the holder selected last serves.
      {0, 0, 3},
      {0, 4, 4},
      {7, 0, 4},
      {9, 0, 2},
      {11, 0, 0},
  };
  int position = 0;
  for (Step const& step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << position++ << ", connection " << step.connection);
    ActAs(step.connection);
    if (step.added != 0) mIds.put_LastRecID(step.added);
    EXPECT_EQ(mIds.get_LastRecID(), step.expected);
  }
}

TEST_F(ConnectionRecIDsTest, ALocalCallerBeforeAnyConnectionHasAHolderToo) {
  ActAs(0);
  EXPECT_EQ(mIds.get_LastRecID(), 0u);
  mIds.put_LastRecID(5);
  EXPECT_EQ(mIds.get_LastRecID(), 5u);
  ActAs(3);
  EXPECT_EQ(mIds.get_LastRecID(), 0u);
}

TEST(RecIDValueTest, OnlyTheUnknownInterfaceIsAnswered) {
  smart_ptr<REC_ID_Value> holder(new REC_ID_Value());
  EXPECT_EQ(holder->mFirstWord, 0u);
  EXPECT_EQ(holder->mLastRecID, 0u);
  EXPECT_EQ(holder->QueryInterface(1), static_cast<I_Unknown*>(holder.get()));
  for (uint32_t id : {2u, 601u, 611u, 2212u}) EXPECT_EQ(holder->QueryInterface(id), nullptr) << id;
}

}  // namespace
}  // namespace tqr
