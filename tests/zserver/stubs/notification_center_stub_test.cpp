// The notification-centre stub over the kernel's centre: channel lists as
// string arrays, and a notification whose priority travels as i16.
#include <gtest/gtest.h>

#include "support/kernel_environment.h"
#include "zkernel/base/context/notification_center.h"
#include "zserver/stubs/notificationcenter_stub.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/packets/memory_packet_snd.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

TEST(NotificationCenterStub, ChannelListsAndNotify) {
  smart_ptr<I_NotificationCenter> center = GetNotificationCenter();
  ASSERT_TRUE(center);
  test::StubConnectionDouble connection;
  smart_ptr<ZSRV_Gen_NotificationCenter> stub(new ZSRV_Gen_NotificationCenter(&connection, nullptr, center));

  const smart_ptr<ChannelList> system = center->GetSystemChannels();
  MemoryPacketSnd expected;
  expected.put_ULongParam(system ? system->get_Count() : 0);
  for (uint32_t i = 1; system && i <= system->get_Count(); ++i)
    expected.put_StringParam(system->get_ItemAt(i));
  EXPECT_EQ(CallStub(*stub, 0x79148C1A, nullptr).Body(), expected.get_Body());

  const test::StubCall notified = CallStub(*stub, 0xA6842312, [](PacketSnd& p) {
    p.put_StringParam(String(u"nobody listens"));
    p.put_StringParam(String(u"message"));
    p.put_ShortParam(0);
  });
  EXPECT_TRUE(notified.replied);
  EXPECT_EQ(notified.leftInRequest, 0u);
}

}  // namespace
}  // namespace tqr
