// Notifications: interface table and wire form.
#include "zshared/foundation/notifications/notification.h"

#include <gtest/gtest.h>

#include "support/kernel_strings.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"

namespace tqr {
namespace {

TEST(Notification, AnswersSerializableFirst) {
  smart_ptr<Notification> n(new Notification);
  EXPECT_EQ(n->QueryInterface(1), static_cast<I_Serializable*>(n.get()));
  EXPECT_EQ(n->QueryInterface(kIID_Serializable), static_cast<I_Serializable*>(n.get()));
  EXPECT_EQ(n->QueryInterface(kIID_ForeignPlugin), static_cast<I_ForeignPlugin*>(n.get()));
  EXPECT_EQ(n->get_RefsCount(), 1u);
  EXPECT_EQ(n->get_Time(), 0);
  EXPECT_TRUE(n->get_Channel().isEmpty());
}

TEST(Notification, WireFormRoundTrip) {
  Notification sent(1700000000123LL, 0xFEDCBA98u, String("chan"), String(u"h\u00E9llo"), true,
                    ENotificationPriority(7));
  MemoryPacketSnd out;
  sent.To(&out, false);
  const std::vector<uint8_t>& body = out.get_Body();
  // The time stamp big-endian, then the serial in 8 bytes with a zero high half.
  ASSERT_GE(body.size(), 16u);
  EXPECT_EQ(body[7], uint8_t(1700000000123LL & 0xFF));
  EXPECT_EQ((std::vector<uint8_t>(body.begin() + 8, body.begin() + 16)),
            (std::vector<uint8_t>{0, 0, 0, 0, 0xFE, 0xDC, 0xBA, 0x98}));
  EXPECT_EQ(body[body.size() - 3], 1);  // system flag
  EXPECT_EQ(body[body.size() - 1], 7);  // priority, low byte last

  MemoryPacketRcv in(body);
  Notification got;
  got.From(&in, false);
  EXPECT_EQ(got.get_Time(), sent.get_Time());
  EXPECT_EQ(got.get_ConnectionSerial(), sent.get_ConnectionSerial());
  EXPECT_TRUE(got.get_Channel() == sent.get_Channel());
  EXPECT_TRUE(got.get_Message() == sent.get_Message());
  EXPECT_TRUE(got.get_IsSystem());
  EXPECT_EQ(got.get_Priority(), 7);
  EXPECT_EQ(in.get_RemainingBytes(), 0u);
}

TEST(Notification, ReaderKeepsLowSerialAndAnyNonZeroFlag) {
  MemoryPacketSnd out;
  out.put_LLongParam(-5);
  out.put_ULLongParam(0x1234567800000009ULL);
  out.put_StringParam(String("c"));
  out.put_StringParam(String(""));
  out.put_ByteParam(0x80);
  out.put_UShortParam(0xFFFF);
  MemoryPacketRcv in(out.get_Body());
  Notification got;
  got.From(&in, false);
  EXPECT_EQ(got.get_Time(), -5);
  EXPECT_EQ(got.get_ConnectionSerial(), 9u);
  EXPECT_TRUE(got.get_IsSystem());
  EXPECT_EQ(got.get_Priority(), 0xFFFF);
}

TEST(Notification, TruncatedPacketIsRefused) {
  Notification sent(1, 2, String("channel"), String("message"), false, ENotificationPriority(0));
  MemoryPacketSnd out;
  sent.To(&out, false);
  std::vector<uint8_t> cut(out.get_Body().begin(), out.get_Body().end() - 1);
  MemoryPacketRcv in(cut);
  Notification got;
  EXPECT_ANY_THROW(got.From(&in, false));
}

}  // namespace
}  // namespace tqr
