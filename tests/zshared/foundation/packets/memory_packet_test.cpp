// Wire forms of packet parameters: byte layout, round trips, and readers that
// refuse to read past the end of the body.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(MemoryPacket, NumbersAreBigEndian) {
  struct Case {
    const char* name;
    std::function<void(I_PacketSnd&)> put;
    Bytes expected;
  };
  const Case cases[] = {
      {"bool", [](I_PacketSnd& p) { p.put_BoolParam(true); }, {1}},
      {"byte", [](I_PacketSnd& p) { p.put_ByteParam(0xAB); }, {0xAB}},
      {"char", [](I_PacketSnd& p) { p.put_CharParam(-2); }, {0xFE}},
      {"uchar", [](I_PacketSnd& p) { p.put_UCharParam(u'\u0102'); }, {0x01, 0x02}},
      {"short", [](I_PacketSnd& p) { p.put_ShortParam(-2); }, {0xFF, 0xFE}},
      {"ushort", [](I_PacketSnd& p) { p.put_UShortParam(0x1234); }, {0x12, 0x34}},
      {"long", [](I_PacketSnd& p) { p.put_LongParam(16909060); }, {1, 2, 3, 4}},
      {"ulong", [](I_PacketSnd& p) { p.put_ULongParam(0xFFFFFFFE); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"object", [](I_PacketSnd& p) { p.put_ObjectParam(7); }, {0, 0, 0, 7}},
      {"float", [](I_PacketSnd& p) { p.put_FloatParam(1.0f); }, {0x3F, 0x80, 0, 0}},
      {"double", [](I_PacketSnd& p) { p.put_DoubleParam(-2.0); }, {0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {"llong", [](I_PacketSnd& p) { p.put_LLongParam(-1); }, Bytes(8, 0xFF)},
      {"ullong", [](I_PacketSnd& p) { p.put_ULLongParam(0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"binary", [](I_PacketSnd& p) { p.put_BinaryParam("ab", 2); }, {'a', 'b'}},
  };
  for (const Case& c : cases) {
    MemoryPacketSnd packet;
    c.put(packet);
    EXPECT_EQ(packet.get_Body(), c.expected) << c.name;
    EXPECT_EQ(packet.get_ParamCount(), 1) << c.name;
  }
}

TEST(MemoryPacket, EveryParameterReadsBack) {
  MemoryPacketSnd out;
  out.put_BoolParam(false);
  out.put_ByteParam(200);
  out.put_CharParam(-100);
  out.put_UCharParam(u'\u00E9');
  out.put_ShortParam(std::numeric_limits<int16_t>::min());
  out.put_UShortParam(65535);
  out.put_LongParam(std::numeric_limits<int32_t>::min());
  out.put_ULongParam(4000000000u);
  out.put_ObjectParam(99);
  out.put_FloatParam(0.1f);
  out.put_DoubleParam(1e300);
  out.put_LLongParam(std::numeric_limits<int64_t>::min());
  out.put_ULLongParam(std::numeric_limits<uint64_t>::max());
  out.put_BinaryParam("xyz", 3);
  EXPECT_EQ(out.get_ParamCount(), 14);

  MemoryPacketRcv in(out.get_Body(), out.get_ParamCount());
  EXPECT_FALSE(in.get_BoolParam());
  EXPECT_EQ(in.get_ByteParam(), 200);
  EXPECT_EQ(in.get_CharParam(), -100);
  EXPECT_EQ(in.get_UCharParam(), u'\u00E9');
  EXPECT_EQ(in.get_ShortParam(), std::numeric_limits<int16_t>::min());
  EXPECT_EQ(in.get_UShortParam(), 65535);
  EXPECT_EQ(in.get_LongParam(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(in.get_ULongParam(), 4000000000u);
  EXPECT_EQ(in.get_ObjectParam(), 99u);
  EXPECT_EQ(in.get_FloatParam(), 0.1f);
  EXPECT_EQ(in.get_DoubleParam(), 1e300);
  EXPECT_EQ(in.get_LLongParam(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(in.get_ULLongParam(), std::numeric_limits<uint64_t>::max());
  char bytes[3];
  in.get_BinaryParam(bytes, 3);
  EXPECT_EQ(std::memcmp(bytes, "xyz", 3), 0);
  EXPECT_EQ(in.get_RemainingBytes(), 0u);
}

TEST(MemoryPacket, TextForms) {
  test::UseKernelStrings();
  MemoryPacketSnd out;
  out.put_StringParam(String(u"abc"));
  out.put_StringParam(String());
  out.put_UCharStrParam(u"\u0416z", -1);
  out.put_UCharStrParam(nullptr, -1);
  out.put_CharStrParam("hello", 3);
  out.put_CharStrParam("", -1);

  const Bytes expectedAbc = {0, 0, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0};
  ASSERT_GE(out.get_Body().size(), expectedAbc.size());
  EXPECT_TRUE(std::equal(expectedAbc.begin(), expectedAbc.end(), out.get_Body().begin()));

  MemoryPacketRcv in(out.get_Body());
  String text;
  in.get_StringParam(text);
  EXPECT_TRUE(text == u"abc");
  text = u"stale";
  in.get_StringParam(text);
  EXPECT_EQ(text.length(), 0);
  std::unique_ptr<char16_t[]> wide(in.get_NewUCharStrParam());
  ASSERT_TRUE(wide);
  EXPECT_EQ(std::u16string(wide.get()), u"\u0416z");
  EXPECT_EQ(in.get_NewUCharStrParam(), nullptr);
  char narrow[8];
  in.get_CharStrParam(narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "hel");
  EXPECT_EQ(in.get_NewCharStrParam(), nullptr);
  EXPECT_EQ(in.get_RemainingBytes(), 0u);
}

// Every reader meets a body that ends too early: it throws the broken-packet
// error and leaves the read position where it was.
TEST(MemoryPacket, ShortBodiesAreRefused) {
  test::UseKernelStrings();
  struct Case {
    const char* name;
    Bytes body;
    std::function<void(MemoryPacketRcv&)> read;
  };
  char buffer[4];
  char16_t wide[4];
  String text;
  const Case cases[] = {
      {"bool", {}, [](MemoryPacketRcv& p) { p.get_BoolParam(); }},
      {"short", {1}, [](MemoryPacketRcv& p) { p.get_ShortParam(); }},
      {"long", {1, 2, 3}, [](MemoryPacketRcv& p) { p.get_LongParam(); }},
      {"double", {1, 2, 3, 4, 5, 6, 7}, [](MemoryPacketRcv& p) { p.get_DoubleParam(); }},
      {"binary", {1, 2}, [](MemoryPacketRcv& p) { p.get_BinaryParam(nullptr, 3); }},
      {"string count", {0, 0}, [&](MemoryPacketRcv& p) { p.get_StringParam(text); }},
      {"string payload", {0, 0, 0, 2, 0, 'a', 0}, [&](MemoryPacketRcv& p) { p.get_StringParam(text); }},
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0}, [&](MemoryPacketRcv& p) { p.get_StringParam(text); }},
      {"bad kind", {0, 0, 0, 1, 7, 'a', 0}, [&](MemoryPacketRcv& p) { p.get_StringParam(text); }},
      {"char text too big",
       {0, 0, 0, 4, 1, 'a', 'b', 'c', 'd'},
       [&](MemoryPacketRcv& p) { p.get_CharStrParam(buffer, sizeof buffer); }},
      {"wide text too big",
       {0, 0, 0, 4, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0},
       [&](MemoryPacketRcv& p) { p.get_UCharStrParam(wide, 4); }},
      {"new char text", {0, 0, 0, 9, 1, 'a'}, [](MemoryPacketRcv& p) { delete[] p.get_NewCharStrParam(); }},
  };
  for (const Case& c : cases) {
    MemoryPacketRcv in(c.body);
    const uint32_t before = in.get_RemainingBytes();
    try {
      c.read(in);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const xConnectionError& e) {
      EXPECT_EQ(e.get_ErrorCode(), ERR_CONNECTION_BROKEN_RECEIVED_PACKET) << c.name;
    }
    EXPECT_EQ(in.get_RemainingBytes(), before) << c.name;
  }
}

TEST(MemoryPacket, SavedPositionReadsAgain) {
  MemoryPacketSnd out;
  out.put_LongParam(5);
  out.put_LongParam(6);
  MemoryPacketRcv in(out.get_Body());
  EXPECT_EQ(in.get_LongParam(), 5);
  in.SavePosition();
  EXPECT_EQ(in.get_LongParam(), 6);
  in.RestorePosition();
  EXPECT_EQ(in.get_LongParam(), 6);
}

TEST(MemoryPacket, ParamCountCanBeReset) {
  MemoryPacketSnd out;
  out.put_LongParam(1);
  const uint16_t start = out.get_ParamCount();
  out.put_LongParam(2);
  out.put_LongParam(3);
  out.put_ParamCount(static_cast<uint16_t>(start + 1));
  EXPECT_EQ(out.get_ParamCount(), 2);
}

}  // namespace
}  // namespace tqr
