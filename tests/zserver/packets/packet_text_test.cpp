// Text parameters follow the connection's converter: UTF-16 little-endian
// without one, the converter's UTF-16 form, or its 8-bit encoding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/support/memory_wire.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/packets/packet_frame.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ErrorOf;
using test::MemoryWire;

std::unique_ptr<I_Converter> ConverterFor(const char* name) {
  test::UseKernelStrings();
  if (!name) return nullptr;
  return std::unique_ptr<I_Converter>(CreateConverter(name));
}

// The body bytes of a packet written with the converter.
Bytes BodyOf(I_Converter* converter, const std::function<void(PacketSnd&)>& fill) {
  smart_ptr<MemoryWire> wire(new MemoryWire());
  PacketSnd packet(wire.get(), converter, nullptr);
  packet.Begin(0, 79, 0x380);
  fill(packet);
  packet.Send();
  const Bytes& all = wire->get_Bytes();
  return Bytes(all.begin() + wire::kPacketHeaderBytes, all.end() - wire::kPacketTrailerBytes);
}

// A reader over a packet of the given body.
std::unique_ptr<PacketRcv> ReaderOf(I_Converter* converter, const Bytes& body, smart_ptr<MemoryWire>& wire) {
  smart_ptr<MemoryWire> writer(new MemoryWire());
  PacketSnd packet(writer.get(), nullptr, nullptr);
  packet.Begin(0, 79, 0x380);
  packet.put_BinaryParam(body.data(), static_cast<uint32_t>(body.size()));
  packet.Send();
  wire = new MemoryWire(writer->get_Bytes());
  auto reader = std::make_unique<PacketRcv>(wire.get(), converter, nullptr);
  reader->Read();
  return reader;
}

TEST(PacketText, FormsPerConverter) {
  struct Case {
    const char* converter;
    std::u16string text;
    Bytes expected;
    bool singleByte;
  };
  const Case cases[] = {
      {nullptr, u"abc", {0, 0, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0}, false},
      {"UTF-16BE", u"abc", {0, 0, 0, 3, 0, 0, 'a', 0, 'b', 0, 'c'}, false},
      {"UTF-16LE", u"\u0102", {0, 0, 0, 1, 0, 0x02, 0x01}, false},
      {"UTF-8", u"abc", {0, 0, 0, 3, 1, 'a', 'b', 'c'}, true},
      // One code unit that takes two bytes counts its bytes.
      {"UTF-8", u"\u00E9", {0, 0, 0, 2, 1, 0xC3, 0xA9}, true},
      {"ISO-8859-1", u"\u00E9", {0, 0, 0, 1, 1, 0xE9}, true},
      {"UTF-8", u"", {0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.converter ? c.converter : "no converter") + " " +
                 std::to_string(c.text.size()));
    auto converter = ConverterFor(c.converter);
    const String text(c.text.data(), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(BodyOf(converter.get(), [&](PacketSnd& p) { p.put_StringParam(text); }), c.expected);
    EXPECT_EQ(BodyOf(converter.get(),
                     [&](PacketSnd& p) {
                       p.put_UCharStrParam(c.text.data(), static_cast<int32_t>(c.text.size()));
                     }),
              c.expected);

    smart_ptr<MemoryWire> wire;
    auto reader = ReaderOf(converter.get(), c.expected, wire);
    EXPECT_EQ(reader->get_IsSingleByteEncoding(), c.singleByte);
    String back;
    reader->get_StringParam(back);
    EXPECT_TRUE(back == text) << "String read back";
    reader->RestorePosition();
    char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    reader->get_UCharStrParam(buffer, 8);
    if (!c.text.empty()) {
      EXPECT_EQ(std::u16string(buffer), c.text) << "into a buffer";
    }
    reader->RestorePosition();
    std::unique_ptr<char16_t[]> fresh(reader->get_NewUCharStrParam());
    EXPECT_EQ(fresh ? std::u16string(fresh.get()) : std::u16string(), c.text) << "newly allocated";
  }
}

TEST(PacketText, EmptyAndAbsentTextsAreACountOfZero) {
  const Bytes zero = {0, 0, 0, 0};
  EXPECT_EQ(BodyOf(nullptr, [](PacketSnd& p) { p.put_StringParam(String()); }), zero);
  EXPECT_EQ(BodyOf(nullptr, [](PacketSnd& p) { p.put_CharStrParam("", -1); }), zero);
  EXPECT_EQ(BodyOf(nullptr, [](PacketSnd& p) { p.put_CharStrParam(nullptr, 5); }), zero);
  EXPECT_EQ(BodyOf(nullptr, [](PacketSnd& p) { p.put_UCharStrParam(nullptr, -1); }), zero);
  EXPECT_EQ(BodyOf(nullptr, [](PacketSnd& p) { p.put_CharStrParam("abc", 2); }),
            (Bytes{0, 0, 0, 2, 1, 'a', 'b'}));
}

TEST(PacketText, ReadersIntoABufferStayInsideIt) {
  smart_ptr<MemoryWire> wire;
  auto reader = ReaderOf(nullptr, {0, 0, 0, 3, 1, 'a', 'b', 'c', 0, 0, 0, 0}, wire);
  char buffer[4] = {'q', 'q', 'q', 'q'};
  EXPECT_EQ(ErrorOf([&] { reader->get_CharStrParam(buffer, 3); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET)
      << "a text that does not fit refuses the packet";
  EXPECT_EQ(std::string(buffer, 4), "qqqq");
  reader->get_CharStrParam(buffer, 4);
  EXPECT_EQ(std::string(buffer), "abc");
  char untouched[2] = {'z', 'z'};
  reader->get_CharStrParam(untouched, 2);
  EXPECT_EQ(untouched[0], 'z') << "a count of 0 leaves the buffer as it was";
}

TEST(PacketText, TextLongerThanTheBodyIsBroken) {
  smart_ptr<MemoryWire> wire;
  auto reader = ReaderOf(nullptr, {0xFF, 0xFF, 0xFF, 0xFF, 0, 'a', 0}, wire);
  String text;
  EXPECT_EQ(ErrorOf([&] { reader->get_StringParam(text); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
  EXPECT_EQ(ErrorOf([&] { delete[] reader->get_NewCharStrParam(); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
}

}  // namespace
}  // namespace tqr
