// The socket stream: the byte forms of its values over a real socket pair,
// the peer's close, the time-out, the zombie-packet limit, and whole packets
// between two threads, over plain and TLS sockets.
#include "zserver/streams/socket_stream.h"

#include <ace/SSL/SSL_Context.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <signal.h>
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
namespace socket_stream_test {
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

// Writing to a peer that has gone must not end the process with SIGPIPE:
// the write fails, and no signal is left waiting for the thread.
TEST(SocketStream, WritingToAPeerThatClosedIsAWriteError) {
  SocketPair pair;
  pair.b->Close();
  const Bytes block(64u << 10, 0x5A);
  EXPECT_EQ(ErrorOf([&] {
              for (int i = 0; i < 4; ++i) pair.a->put(static_cast<const void*>(block.data()), 64u << 10);
            }),
            ERR_STREAM_WRITE_ERROR);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the signal was taken";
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

// A self-signed certificate made for this run, on the process's TLS context,
// so that the TLS streams made after it can shake hands; no key is kept.
bool UseFreshCertificate() {
  static const bool made = [] {
    SSL_CTX* context = ACE_SSL_Context::instance()->context();
    // What EVP_EC_gen does, without the macro's cast of the curve's name.
    char curve[] = "P-256";
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve);
    X509* certificate = X509_new();
    bool ok = key && certificate;
    if (ok) {
      ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
      X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
      X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
      X509_set_pubkey(certificate, key);
      X509_NAME* name = X509_get_subject_name(certificate);
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
      X509_set_issuer_name(certificate, name);
      ok = X509_sign(certificate, key, EVP_sha256()) > 0 &&
           SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
  }();
  return made;
}

TEST(SocketStream, TlsStreamsCarryPacketsBetweenTwoThreads) {
  ASSERT_TRUE(UseFreshCertificate());
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  smart_ptr<TLS_Socket_Stream> server(new TLS_Socket_Stream(10));
  smart_ptr<TLS_Socket_Stream> client(new TLS_Socket_Stream(10));
  server->set_handle(fds[0]);
  client->set_handle(fds[1]);
  bool connected = false;
  std::thread hand([&] { connected = SSL_connect(client->ssl()) == 1; });
  const bool accepted = SSL_accept(server->ssl()) == 1;
  hand.join();
  ASSERT_TRUE(accepted && connected);

  const Bytes payload = [] {
    Bytes b(300000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13 + i / 512);
    return b;
  }();
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "enveloped" : "plain");
    std::thread writer([&] {
      smart_ptr<I_Compressor> compressor(new ZipCompressor(6, 4096));
      PacketSnd packet(client.get(), nullptr, compressed ? compressor.get() : nullptr);
      packet.Begin(3, 4, 0x380);
      packet.put_ULongParam(static_cast<uint32_t>(payload.size()));
      packet.put_BinaryParam(payload.data(), static_cast<uint32_t>(payload.size()));
      packet.Send();
    });
    smart_ptr<I_Compressor> compressor(new ZipCompressor(6, 4096));
    PacketRcv packet(server.get(), nullptr, compressor.get());
    packet.Read();
    writer.join();
    EXPECT_EQ(packet.get_MethodID(), 4u);
    ASSERT_EQ(packet.get_ULongParam(), payload.size());
    Bytes back(payload.size());
    packet.get_BinaryParam(back.data(), static_cast<uint32_t>(back.size()));
    EXPECT_EQ(back, payload);
  }
  server->put(uint32_t{1});
  uint32_t word = 0;
  client->get(word);
  EXPECT_EQ(word, 1u) << "the other way too";
  client->Close();
  const uint32_t error = ErrorOf([&] { server->get(word); });
  EXPECT_TRUE(error == ERR_STREAM_EOF || error == ERR_STREAM_READ_ERROR) << std::hex << error;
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
}  // namespace socket_stream_test
}  // namespace tqr
