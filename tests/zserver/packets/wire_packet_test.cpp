// The wire packet: its frame byte for byte, the compressed envelope, the
// accepted versions, and a reader that refuses every frame an honest peer
// never sends without trusting the lengths it claims.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/support/memory_wire.h"
#include "zshared/foundation/compression/compressor.h"
#include "zshared/foundation/packets/packet_frame.h"
#include "zshared/foundation/packets/wire_format.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ErrorOf;
using test::MemoryWire;

smart_ptr<I_Compressor> NewCompressor() {
  return smart_ptr<I_Compressor>(new ZipCompressor(6, 4096));
}

// A packet written by the writer, as the bytes it put on the stream.
Bytes Written(const std::function<void(PacketSnd&)>& fill, I_Compressor* compressor = nullptr,
              uint32_t receiver = 5, uint32_t method = 0x0102, uint16_t version = 0x380) {
  smart_ptr<MemoryWire> wire(new MemoryWire());
  PacketSnd packet(wire.get(), nullptr, compressor);
  packet.Begin(receiver, method, version);
  fill(packet);
  packet.Send();
  EXPECT_EQ(wire->get_Writes(), 1u) << "a packet goes to the stream in one write";
  return wire->get_Bytes();
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
  wire::StoreBigEndian(value, bytes.data() + at);
}

Bytes Word(uint32_t value) {
  Bytes bytes(4);
  Put32(bytes, 0, value);
  return bytes;
}

TEST(WirePacket, ReplyWithoutParametersIsThirtyBytes) {
  const Bytes bytes = Written([](PacketSnd&) {}, nullptr, 0, 79, 0x369);
  const Bytes expected = {0xF2, 0xF2, 0xF2, 0xF2, 0, 0, 0, 0x1E, 0x03, 0x69, 0, 0,    0,    0,    0,
                          0,    0,    79,   0,    0, 0, 0, 0,    0,    0,    0, 0xF4, 0xF4, 0xF4, 0xF4};
  EXPECT_EQ(bytes, expected);
}

TEST(WirePacket, HeaderFieldsSitAtTheirOffsets) {
  const Bytes bytes = Written(
      [](PacketSnd& p) {
        p.put_ULongParam(0xA1B2C3D4);
        p.put_BoolParam(true);
      },
      nullptr, 0x01020304, 0x0A0B0C0D, 0x352);
  const Bytes expected = {0xF2, 0xF2, 0xF2, 0xF2, 0,    0,    0, 35,   0x03, 0x52, 1,   2,
                          3,    4,    0x0A, 0x0B, 0x0C, 0x0D, 0, 0,    0,    2,    0,   0,
                          0,    5,    0xA1, 0xB2, 0xC3, 0xD4, 1, 0xF4, 0xF4, 0xF4, 0xF4};
  EXPECT_EQ(bytes, expected);
}

TEST(WirePacket, FrameHeaderRoundTripsInBothOrders) {
  // The header's words are written by shifts: the same bytes on any host, and
  // each word's bytes most significant first.
  wire::PacketHeader header;
  header.totalLength = 0x11223344;
  header.version = 0x5566;
  header.receiverId = 0x778899AA;
  header.methodId = 0xBBCCDDEE;
  header.reserved = 0xF00D;
  header.paramCount = 0x0102;
  header.bodyLength = 0x03040506;
  Bytes out(wire::kPacketHeaderBytes);
  wire::StorePacketHeader(header, out.data());
  const Bytes expected = {0xF2, 0xF2, 0xF2, 0xF2, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                          0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x0D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  EXPECT_EQ(out, expected);
  const wire::PacketHeader back = wire::LoadPacketHeader(out.data());
  EXPECT_EQ(back.totalLength, header.totalLength);
  EXPECT_EQ(back.version, header.version);
  EXPECT_EQ(back.receiverId, header.receiverId);
  EXPECT_EQ(back.methodId, header.methodId);
  EXPECT_EQ(back.reserved, header.reserved);
  EXPECT_EQ(back.paramCount, header.paramCount);
  EXPECT_EQ(back.bodyLength, header.bodyLength);

  wire::EnvelopeHeader envelope{0x01020304, 0x05060708, 0x090A0B0C};
  Bytes env(wire::kEnvelopeHeaderBytes);
  wire::StoreEnvelopeHeader(envelope, env.data());
  EXPECT_EQ(env, (Bytes{0xF5, 0xF5, 0xF5, 0xF5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  const wire::EnvelopeHeader envBack = wire::LoadEnvelopeHeader(env.data());
  EXPECT_EQ(envBack.envelopeLength, envelope.envelopeLength);
  EXPECT_EQ(envBack.plainLength, envelope.plainLength);
  EXPECT_EQ(envBack.packedLength, envelope.packedLength);
}

TEST(WirePacket, AcceptedVersions) {
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    const bool expected = v == 0x300 || v == 0x310 || v == 0x352 || (v >= 0x360 && v <= 0x369) ||
                          (v >= 0x370 && v <= 0x379) || v == 0x380;
    ASSERT_EQ(wire::IsAcceptedVersion(static_cast<uint16_t>(v)), expected) << std::hex << v;
  }
  for (uint16_t v : {0x301, 0x36A, 0x37A, 0x381, 0x35F}) {
    SCOPED_TRACE(v);
    Bytes bytes = Written([](PacketSnd&) {});
    bytes[8] = static_cast<uint8_t>(v >> 8);
    bytes[9] = static_cast<uint8_t>(v);
    smart_ptr<MemoryWire> wire(new MemoryWire(bytes));
    PacketRcv packet(wire.get(), nullptr, nullptr);
    EXPECT_EQ(ErrorOf([&] { packet.Read(); }), ERR_CONNECTION_INCONSISTENT_RECEIVED_PACKET_VERSION);
  }
}

// What a test packet carries, written and then read back.
void PutSample(PacketSnd& p, size_t padding) {
  p.put_LongParam(-7);
  p.put_StringParam(String(u"text"));
  p.put_DoubleParam(1.5);
  const Bytes pad(padding, 0x5A);
  p.put_ULongParam(static_cast<uint32_t>(padding));
  p.put_BinaryParam(pad.data(), static_cast<uint32_t>(pad.size()));
}

void CheckSample(PacketRcv& p, size_t padding) {
  EXPECT_EQ(p.get_ParamCount(), 5);
  EXPECT_EQ(p.get_LongParam(), -7);
  String text;
  p.get_StringParam(text);
  EXPECT_TRUE(text == String(u"text"));
  EXPECT_EQ(p.get_DoubleParam(), 1.5);
  ASSERT_EQ(p.get_ULongParam(), padding);
  Bytes pad(padding);
  p.get_BinaryParam(pad.data(), static_cast<uint32_t>(padding));
  EXPECT_EQ(pad, Bytes(padding, 0x5A));
  EXPECT_EQ(p.get_RemainingBytes(), 0u);
}

TEST(WirePacket, EnvelopeAboveTheThresholdOnly) {
  // The sample's fixed parameters and frame take 59 bytes; the padding makes
  // the packet exactly as long as asked.
  struct Case {
    uint32_t length;
    bool compressor;
    bool enveloped;
  };
  const Case cases[] = {{1024, true, false}, {1025, true, true}, {1025, false, false}, {70000, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.compressor ? " with compressor" : " without"));
    smart_ptr<I_Compressor> writer = c.compressor ? NewCompressor() : nullptr;
    const size_t padding = c.length - 59;
    const Bytes bytes = Written([&](PacketSnd& p) { PutSample(p, padding); }, writer.get());
    ASSERT_GE(bytes.size(), 20u);
    if (c.enveloped) {
      EXPECT_EQ(wire::LoadWord(bytes.data()), wire::kEnvelopeMagic);
      const wire::EnvelopeHeader envelope = wire::LoadEnvelopeHeader(bytes.data());
      EXPECT_EQ(envelope.envelopeLength, bytes.size());
      EXPECT_EQ(envelope.envelopeLength, envelope.packedLength + 20);
      EXPECT_EQ(envelope.plainLength, c.length);
      EXPECT_EQ(wire::LoadWord(bytes.data() + bytes.size() - 4), wire::kEnvelopeTrailer);
    } else {
      EXPECT_EQ(bytes.size(), c.length);
      EXPECT_EQ(wire::LoadWord(bytes.data()), wire::kPacketMagic);
    }
    smart_ptr<MemoryWire> wire(new MemoryWire(bytes));
    smart_ptr<I_Compressor> reader = NewCompressor();
    PacketRcv packet(wire.get(), nullptr, reader.get());
    packet.Read();
    EXPECT_EQ(packet.get_PacketLength(), c.length);
    EXPECT_EQ(packet.get_ReceiverID(), 5u);
    EXPECT_EQ(packet.get_MethodID(), 0x0102u);
    EXPECT_EQ(packet.get_ProtocolVersion(), 0x380);
    CheckSample(packet, padding);
  }
}

TEST(WirePacket, ReservedWordIsKeptOnReceiptAndWrittenAsZero) {
  Bytes bytes = Written([](PacketSnd& p) { p.put_ByteParam(9); });
  bytes[18] = 0xAB;
  bytes[19] = 0xCD;
  smart_ptr<MemoryWire> in(new MemoryWire(bytes));
  PacketRcv request(in.get(), nullptr, nullptr);
  request.Read();
  EXPECT_EQ(request.get_Reserved(), 0xABCD);
  EXPECT_EQ(request.get_ByteParam(), 9);
  const Bytes reply = Written([](PacketSnd&) {}, nullptr, 0, 79, request.get_ProtocolVersion());
  EXPECT_EQ(reply[18], 0);
  EXPECT_EQ(reply[19], 0);
}

TEST(WirePacket, SavedPositionReadsAgain) {
  smart_ptr<MemoryWire> wire(new MemoryWire(Written([](PacketSnd& p) {
    p.put_ShortParam(-3);
    p.put_ShortParam(4);
  })));
  PacketRcv packet(wire.get(), nullptr, nullptr);
  packet.Read();
  packet.SavePosition();
  EXPECT_EQ(packet.get_ShortParam(), -3);
  packet.RestorePosition();
  EXPECT_EQ(packet.get_ShortParam(), -3);
  EXPECT_EQ(packet.get_ShortParam(), 4);
  EXPECT_EQ(ErrorOf([&] { packet.get_ByteParam(); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
}

TEST(WirePacket, ReadBeforeAnyPacketIsBroken) {
  smart_ptr<MemoryWire> wire(new MemoryWire());
  PacketRcv packet(wire.get(), nullptr, nullptr);
  EXPECT_EQ(ErrorOf([&] { packet.get_LongParam(); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
  EXPECT_EQ(ErrorOf([&] { packet.Read(); }), ERR_STREAM_EOF);
}

// An enveloped packet whose envelope the case then spoils.
Bytes Enveloped() {
  smart_ptr<I_Compressor> compressor = NewCompressor();
  return Written([](PacketSnd& p) { PutSample(p, 3000); }, compressor.get());
}

TEST(WirePacket, HostileFramesGiveClearErrors) {
  struct Case {
    const char* name;
    std::function<Bytes()> bytes;
    bool compressor;
    uint32_t error;
  };
  const auto plain = [] { return Written([](PacketSnd& p) { p.put_ULongParam(1); }); };
  const Case cases[] = {
      {"unknown magic", [] { return Word(0x12345678); }, true, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"envelope without compressor", Enveloped, false, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"total length 0xFFFFFFFF",
       [&] {
         Bytes b = plain();
         Put32(b, 4, 0xFFFFFFFF);
         Put32(b, 22, 0xFFFFFFFF - 30);
         return b;
       },
       false, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"total length below 30",
       [&] {
         Bytes b = plain();
         Put32(b, 4, 29);
         return b;
       },
       false, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"body length not L - 30",
       [&] {
         Bytes b = plain();
         Put32(b, 22, 3);
         return b;
       },
       false, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"total length one short",
       [&] {
         Bytes b = plain();
         Put32(b, 4, 33);
         Put32(b, 22, 3);
         return b;
       },
       false, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"missing trailer",
       [&] {
         Bytes b = plain();
         b[b.size() - 1] = 0;
         return b;
       },
       false, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"cut short",
       [&] {
         Bytes b = plain();
         b.resize(b.size() - 2);
         return b;
       },
       false, ERR_STREAM_PARTIAL_DATA},
      {"envelope length not K + 20",
       [] {
         Bytes b = Enveloped();
         Put32(b, 4, wire::LoadWord(b.data() + 4) + 1);
         return b;
       },
       true, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"plain length beyond what zlib makes",
       [] {
         Bytes b = Enveloped();
         Put32(b, 8, 0xFFFFFF00);
         return b;
       },
       true, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"plain length one more than the packet",
       [] {
         Bytes b = Enveloped();
         Put32(b, 8, wire::LoadWord(b.data() + 8) + 1);
         return b;
       },
       true, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"plain length below 30",
       [] {
         Bytes b = Enveloped();
         Put32(b, 8, 29);
         return b;
       },
       true, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"damaged packed bytes",
       [] {
         Bytes b = Enveloped();
         for (size_t i = 16; i < 40; ++i) b[i] ^= 0x55;
         return b;
       },
       true, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"missing envelope trailer",
       [] {
         Bytes b = Enveloped();
         b[b.size() - 2] = 0;
         return b;
       },
       true, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<MemoryWire> wire(new MemoryWire(c.bytes()));
    smart_ptr<I_Compressor> compressor = c.compressor ? NewCompressor() : nullptr;
    PacketRcv packet(wire.get(), nullptr, compressor.get());
    EXPECT_EQ(ErrorOf([&] { packet.Read(); }), c.error);
    EXPECT_EQ(ErrorOf([&] { packet.get_ByteParam(); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET)
        << "nothing of a refused packet can be read";
  }
}

TEST(WirePacket, MemoryGrowsWithTheBytesReceivedNotTheLengthClaimed) {
  // A header that claims the largest packet the reader takes, followed by a
  // few bytes: the reader never asks for (nor makes room for) more than one
  // step beyond what arrived.
  Bytes b = Written([](PacketSnd& p) { p.put_ULongParam(1); });
  Put32(b, 4, 0xFFFFFFFF);
  Put32(b, 22, 0xFFFFFFFF - 30);
  smart_ptr<MemoryWire> wire(new MemoryWire(b));
  PacketRcv packet(wire.get(), nullptr, nullptr);
  packet.put_MaxPacketBytes(0xFFFFFFFF);
  EXPECT_EQ(ErrorOf([&] { packet.Read(); }), ERR_STREAM_PARTIAL_DATA);
  EXPECT_LE(wire->get_LargestAsk(), 64u << 10);
}

TEST(WirePacket, MaximumPacketSizeIsASetting) {
  const Bytes bytes = Written([](PacketSnd& p) { PutSample(p, 200); });
  for (uint32_t max : {256u, 257u}) {
    SCOPED_TRACE(max);
    smart_ptr<MemoryWire> wire(new MemoryWire(bytes));
    PacketRcv packet(wire.get(), nullptr, nullptr);
    packet.put_MaxPacketBytes(max);
    EXPECT_EQ(ErrorOf([&] { packet.Read(); }),
              max >= bytes.size() ? 0u : ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
  }
}

TEST(WirePacket, PacketsFollowOneAnotherOnOneStream) {
  smart_ptr<MemoryWire> wire(new MemoryWire());
  smart_ptr<I_Compressor> compressor = NewCompressor();
  for (size_t padding : {10u, 5000u, 0u}) {
    PacketSnd packet(wire.get(), nullptr, compressor.get());
    packet.Begin(1, 2, 0x300);
    PutSample(packet, padding);
    packet.Send();
  }
  PacketRcv packet(wire.get(), nullptr, compressor.get());
  for (size_t padding : {10u, 5000u, 0u}) {
    SCOPED_TRACE(padding);
    packet.Read();
    EXPECT_EQ(packet.get_ProtocolVersion(), 0x300);
    CheckSample(packet, padding);
  }
}

}  // namespace
}  // namespace tqr
