// The socket stream: the byte forms of its values over a real socket pair,
// the peer's close, the time-out, the zombie-packet limit, and whole packets
// between two threads.
#include "zserver/streams/socket_stream.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zshared/foundation/compression/compressor.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ErrorOf;

// Two plain socket streams joined to each other.
struct SocketPair {
  explicit SocketPair(uint32_t timeoutSeconds = 0) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a = new Plain_Socket_Stream(timeoutSeconds);
    b = new Plain_Socket_Stream(timeoutSeconds);
    a->set_handle(fds[0]);
    b->set_handle(fds[1]);
  }
  smart_ptr<Plain_Socket_Stream> a;
  smart_ptr<Plain_Socket_Stream> b;
};

Bytes Receive(Plain_Socket_Stream& stream, size_t n) {
  Bytes bytes(n);
  stream.get(static_cast<void*>(bytes.data()), static_cast<uint32_t>(n));
  return bytes;
}

TEST(SocketStream, ValuesTravelBigEndianAndTextLittleEndian) {
  struct Case {
    const char* name;
    std::function<void(I_OStream&)> put;
    Bytes expected;
  };
  const Case cases[] = {
      {"u32 1", [](I_OStream& s) { s.put(uint32_t{1}); }, {0, 0, 0, 1}},
      {"i32 -2", [](I_OStream& s) { s.put(int32_t{-2}); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"u16", [](I_OStream& s) { s.put(uint16_t{0x1234}); }, {0x12, 0x34}},
      {"i64", [](I_OStream& s) { s.put(int64_t{0x0102030405060708}); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"double 1.0", [](I_OStream& s) { s.put(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"float 1.0", [](I_OStream& s) { s.put(1.0f); }, {0x3F, 0x80, 0, 0}},
      {"bool", [](I_OStream& s) { s.put(true); }, {1}},
      {"8-bit text", [](I_OStream& s) { s.put("ab", -1); }, {0, 0, 0, 2, 1, 'a', 'b'}},
      {"empty 8-bit text", [](I_OStream& s) { s.put("", -1); }, {0, 0, 0, 0}},
      {"UTF-16 text", [](I_OStream& s) { s.put(u"a\u0102", 2); }, {0, 0, 0, 2, 0, 'a', 0, 0x02, 0x01}},
      {"null UTF-16 text",
       [](I_OStream& s) { s.put(static_cast<const char16_t*>(nullptr), 3); },
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    c.put(*pair.a);
    EXPECT_EQ(Receive(*pair.b, c.expected.size()), c.expected);
  }
}

TEST(SocketStream, ValuesReadBack) {
  SocketPair pair;
  pair.a->put(uint64_t{0xFEDCBA9876543210}).put(int16_t{-5}).put(2.5).put(-0.5f).put(uint8_t{7});
  const uint8_t units[] = {'x', 0, 0x02, 0x01};
  pair.a->put(static_cast<const void*>(units), 4);
  uint64_t u64 = 0;
  int16_t i16 = 0;
  double d = 0;
  float f = 0;
  uint8_t u8 = 0;
  char16_t text[2] = {};
  pair.b->get(u64).get(i16).get(d).get(f).get(u8).get(text, 2);
  EXPECT_EQ(u64, 0xFEDCBA9876543210u);
  EXPECT_EQ(i16, -5);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(f, -0.5f);
  EXPECT_EQ(u8, 7);
  EXPECT_EQ(text[0], u'x');
  EXPECT_EQ(text[1], u'\u0102');
  EXPECT_EQ(pair.b->get_LastCount(), 4u);
}

TEST(SocketStream, PeerCloseIsTheEnd) {
  SocketPair pair;
  pair.a->put(uint8_t{1});
  pair.a->Close();
  uint8_t byte = 0;
  pair.b->get(byte);
  uint32_t word = 0;
  EXPECT_EQ(ErrorOf([&] { pair.b->get(word); }), ERR_STREAM_EOF);
  EXPECT_TRUE(pair.b->get_Eof());
  EXPECT_FALSE(pair.b->CanRead());
}

TEST(SocketStream, PeerCloseInsideAValueIsPartialData) {
  SocketPair pair;
  pair.a->put(uint16_t{1});
  pair.a->Close();
  uint32_t word = 0;
  EXPECT_EQ(ErrorOf([&] { pair.b->get(word); }), ERR_STREAM_PARTIAL_DATA);
}

TEST(SocketStream, SilentPeerRunsIntoTheTimeOut) {
  SocketPair pair(1);
  pair.a->put(uint16_t{1});
  uint32_t word = 0;
  const uint32_t error = ErrorOf([&] { pair.b->get(word); });
  EXPECT_TRUE(error == ERR_STREAM_PARTIAL_DATA || error == ERR_STREAM_READ_ERROR) << std::hex << error;
}

TEST(SocketStream, ZombiePacketsUpToTheLimit) {
  SocketPair pair;
  for (uint32_t i = 0; i < Binary_Socket_Stream::kMaxZombiPackets; ++i) pair.b->PushZombiPacket();
  EXPECT_FALSE(pair.b->get_IsInvalid()) << "the 1000th still counts";
  EXPECT_EQ(pair.b->PopZombiPacket(), 999u);
  pair.b->PushZombiPacket();
  pair.b->PushZombiPacket();
  EXPECT_TRUE(pair.b->get_IsInvalid()) << "the 1001st invalidates";
  pair.a->put(uint8_t{1});
  uint8_t byte = 0;
  EXPECT_EQ(ErrorOf([&] { pair.b->get(byte); }), ERR_STREAM_READ_ERROR);
  EXPECT_EQ(ErrorOf([&] { pair.b->put(uint8_t{1}); }), ERR_STREAM_WRITE_ERROR);
}

TEST(SocketStream, FactoryAnswersBothFacesAndKnowsNoPosition) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    smart_ptr<I_IStream> in(CreateSocketStream(0, tls));
    ASSERT_TRUE(in);
    auto* out = static_cast<I_OStream*>(in->QueryInterface(I_OStream::kInterfaceId));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(in->Seek(10, kSeekFromBegin), I_Stream::kSeekRefused);
    EXPECT_EQ(in->Tell(), 0u);
    EXPECT_EQ(in->get_ByteSize(), 0u);
    EXPECT_EQ(ErrorOf([&] { out->put(uint32_t{1}); }), ERR_STREAM_WRITE_ERROR) << "no socket yet";
  }
}

TEST(SocketStream, PacketsBetweenTwoThreads) {
  // Large enough that neither side can finish without the other reading.
  SocketPair pair(10);
  const Bytes payload = [] {
    Bytes b(3u << 20);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 1000);
    return b;
  }();
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "enveloped" : "plain");
    std::thread writer([&] {
      smart_ptr<I_Compressor> compressor(new ZipCompressor(6, 4096));
      PacketSnd packet(pair.a.get(), nullptr, compressed ? compressor.get() : nullptr);
      packet.Begin(3, 4, 0x370);
      packet.put_ULongParam(static_cast<uint32_t>(payload.size()));
      packet.put_BinaryParam(payload.data(), static_cast<uint32_t>(payload.size()));
      packet.Send();
    });
    smart_ptr<I_Compressor> compressor(new ZipCompressor(6, 4096));
    PacketRcv packet(pair.b.get(), nullptr, compressor.get());
    packet.Read();
    writer.join();
    EXPECT_EQ(packet.get_MethodID(), 4u);
    ASSERT_EQ(packet.get_ULongParam(), payload.size());
    Bytes back(payload.size());
    packet.get_BinaryParam(back.data(), static_cast<uint32_t>(back.size()));
    EXPECT_EQ(back, payload);
  }
}

}  // namespace
}  // namespace tqr
