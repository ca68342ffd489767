// Corrupted forms of the record-id sets (packet forms of bit and array sets,
// row sets, the bit array's binary form), the JSON and XML texts, and the
// packet reader's own text parameters, and the variable-length integers of
// stored records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/varint.h"
#include "zshared/values/documents/json_document.h"
#include "zshared/values/documents/json_parse.h"
#include "zshared/values/documents/xml_document.h"
#include "zshared/values/robustness/corruption.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/bit_set_01.h"
#include "zshared/values/sets/bits.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace corrupt_sets_documents_test {
namespace {

using namespace test::corrupt;

// Everything a reader of a set leaves must be walkable and writable again.
void Exercise(const I_Set& set) {
  uint32_t walked = 0;
  if (smart_ptr<I_SetIterator> it = set.MakeNewIterator()) {
    for (bool more = it->First(); more && walked <= set.get_Count(); more = it->Next()) {
      (void)**it;
      ++walked;
    }
  }
  (void)set.Include(1);
  MemoryPacketSnd packet;
  static_cast<const I_Serializable*>(set.QueryInterface(kIID_Serializable))->To(&packet, false);
}

std::vector<uint8_t> PacketOf(const I_Serializable& object) {
  MemoryPacketSnd packet;
  object.To(&packet, false);
  return packet.get_Body();
}

smart_ptr<BitSet> SampleBitSet() {
  smart_ptr<BitSet> set(new BitSet(100));
  for (ID_TYPE id : {1u, 5u, 64u, 100u}) set->Append(id);
  return set;
}

smart_ptr<ArraySet> SampleArraySet() {
  smart_ptr<ArraySet> set(new ArraySet(6));
  for (ID_TYPE id : {7u, 3u, 9u}) set->Append(id);
  return set;
}

// A packet reader of a form, the form itself, and which cases apply.
struct Reader {
  std::string name;
  std::function<Bytes()> good;
  std::function<void(const Bytes&)> read;
  Plan plan = {};
};

// An array set's reader grants spare room (up to 64 KiB) to whatever room
// field it is sent, which costs time under the sanitizers; so the high bytes
// of the room field (big-endian, at roomAt) are damaged only by the cases of
// this plan's one offset.
Plan ArraySetPlan(size_t roomAt) {
  Plan plan;
  plan.protect = roomAt + 2;
  plan.numberOffsets = {roomAt, roomAt + 4};
  plan.numbers = {0xFFFFFFFFu, 0x80000000u, 0x00000003u, 0x00000401u};
  plan.littleEndian = false;
  plan.randomCount = 40;
  return plan;
}

template <class S>
Reader SetReader(const std::string& name, std::function<smart_ptr<S>()> sample, Plan plan = {}) {
  // The kind field belongs to whoever picks the class; the set reads what follows.
  return {name,
          [sample] {
            Bytes body = PacketOf(*sample());
            return Bytes(body.begin() + 4, body.end());
          },
          [](const Bytes& bytes) {
            smart_ptr<S> set(new S(0));
            MemoryPacketRcv packet(bytes.data(), bytes.size());
            set->From(&packet, false);
            Exercise(*set);
          },
          plan};
}

Reader RowSetReader(const std::string& name, std::function<smart_ptr<I_Set>()> sample, Plan plan = {}) {
  return {name,
          [sample] {
            smart_ptr<I_RowSet> rows = MakeNewRowSet(sample());
            return PacketOf(*static_cast<const I_Serializable*>(rows->QueryInterface(kIID_Serializable)));
          },
          [](const Bytes& bytes) {
            smart_ptr<I_RowSet> rows = MakeNewRowSet(new ArraySet(0));
            MemoryPacketRcv packet(bytes.data(), bytes.size());
            static_cast<I_Serializable*>(rows->QueryInterface(kIID_Serializable))->From(&packet, false);
            if (smart_ptr<I_Set> held = rows->get_Set()) Exercise(*held);
          },
          plan};
}

const char* const kJsonSample = R"({"a":[1,2.5e3,"x\u00e9\"",true,null,-0.0],"b":{"c":"d","e":[[1],[2,3]]}})";
const char* const kXmlSample =
    "<?xml version=\"1.0\"?><doc><row><cell Type=\"Long\">12</cell><cell Type=\"String\">a&amp;b</cell>"
    "</row><row><cell Type=\"Double\">1.5</cell><cell>x</cell></row></doc>";

Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A packet holding one string parameter in its string form, and one char-string.
Bytes StringForm() {
  MemoryPacketSnd packet;
  packet.put_StringParam(String(u"h\u00e9llo w\u00f6rld"));
  return packet.get_Body();
}
Bytes CharStringForm() {
  MemoryPacketSnd packet;
  packet.put_CharStrParam("hello world", -1);
  return packet.get_Body();
}

template <class Get>
std::function<void(const Bytes&)> FromPacket(Get get) {
  return [get](const Bytes& bytes) {
    MemoryPacketRcv packet(bytes.data(), bytes.size());
    get(packet);
  };
}

std::vector<Reader> Readers() {
  test::UseKernelStrings();
  return {
      SetReader<BitSet>("BitSet", SampleBitSet),
      SetReader<BitSet>("BitSetEmpty", [] { return smart_ptr<BitSet>(new BitSet(0)); }),
      SetReader<ArraySet>("ArraySet", SampleArraySet, ArraySetPlan(0)),
      SetReader<ArraySet>(
          "ArraySetRoomOnly", [] { return smart_ptr<ArraySet>(new ArraySet(4)); }, ArraySetPlan(0)),
      RowSetReader("RowSetOfBits", [] { return smart_ptr<I_Set>(SampleBitSet()); }),
      RowSetReader(
          "RowSetOfArray", [] { return smart_ptr<I_Set>(SampleArraySet()); }, ArraySetPlan(4)),
      RowSetReader("RowSetOfRange", [] { return smart_ptr<I_Set>(new BitSet_01(BitSet_01::kRange, 40)); }),
      {"BitsBinaryForm",
       [] {
         Bits bits(70);
         for (uint32_t id : {2u, 33u, 70u}) bits.Append(id);
         Bytes form(bits.get_BinaryRepresentationByteLength());
         bits.ToBinaryRepresentation(form.data());
         return form;
       },
       [](const Bytes& bytes) {
         Bits bits(0);
         bits.FromBinaryRepresentation(bytes.data(), static_cast<uint32_t>(bytes.size()));
         (void)bits.get_Count();
         (void)bits.FindNth_1_Bit(1);
         Bytes again(bits.get_BinaryRepresentationByteLength());
         bits.ToBinaryRepresentation(again.data());
       }},
      {"VarInt",
       [] {
         uint8_t bytes[9];
         const int n = PutVarInt64(bytes, 0x0123456789ABCDEFull);
         return Bytes(bytes, bytes + n);
       },
       [](const Bytes& bytes) {
         uint64_t wide = 0;
         uint32_t narrow = 0;
         GetVarInt64(bytes.data(), bytes.data() + bytes.size(), &wide);
         GetVarInt32_(bytes.data(), bytes.data() + bytes.size(), &narrow);
       }},
      {"JsonDocument", [] { return BytesOf(kJsonSample); },
       [](const Bytes& bytes) {
         const std::string text(bytes.begin(), bytes.end());
         Json json(text.c_str());
         if (!json.isValid()) return;
         (void)json.PrintUnformatted();
         (void)json.get_Value(true);
         (void)json.get_JsonValue("a");
       }},
      {"JsonInPlace", [] { return BytesOf(kJsonSample); },
       [](const Bytes& bytes) {
         std::string text(bytes.begin(), bytes.end());
         char* end = nullptr;
         JsonValue value;
         JsonAllocator zone;
         if (json_parse(text.data(), &end, &value, zone) != kJsonOk) return;
         String out;
         (void)GetSimpleValue(value, String(u"c"), out);
       }},
      {"XmlDocument", [] { return BytesOf(kXmlSample); },
       [](const Bytes& bytes) {
         const std::string text(bytes.begin(), bytes.end());
         XML xml{String(text.c_str(), static_cast<int>(text.size()))};
         if (!xml.isValid()) return;
         (void)xml.get_Value("/doc/row/cell");
         (void)xml.get_Matrix("/doc");
       }},
      {"PacketStringParam", StringForm, FromPacket([](MemoryPacketRcv& p) {
         String out;
         p.get_StringParam(out);
       })},
      {"PacketStringParamA", CharStringForm, FromPacket([](MemoryPacketRcv& p) {
         String out;
         p.get_StringParamA(out);
       })},
      {"PacketUCharStrParam", StringForm, FromPacket([](MemoryPacketRcv& p) {
         char16_t buffer[32];
         p.get_UCharStrParam(buffer, 32);
       })},
      {"PacketNewUCharStrParam", StringForm,
       FromPacket([](MemoryPacketRcv& p) { std::unique_ptr<char16_t[]> text(p.get_NewUCharStrParam()); })},
      {"PacketCharStrParam", CharStringForm, FromPacket([](MemoryPacketRcv& p) {
         char buffer[32];
         p.get_CharStrParam(buffer, 32);
       })},
      {"PacketNewCharStrParam", CharStringForm,
       FromPacket([](MemoryPacketRcv& p) { std::unique_ptr<char[]> text(p.get_NewCharStrParam()); })},
  };
}

const std::vector<Reader>& AllReaders() {
  static const std::vector<Reader> readers = Readers();
  return readers;
}

const Reader& ReaderNamed(const std::string& name) {
  for (const Reader& reader : AllReaders())
    if (reader.name == name) return reader;
  throw std::out_of_range(name);
}

// Nesting far deeper than any document has must not exhaust the stack.
TEST(CorruptDocument, DeepNestingReadsOrRefuses) {
  constexpr size_t kDepth = 200000;
  const std::string brackets = std::string(kDepth, '[') + std::string(kDepth, ']');
  const std::string members = [] {
    std::string text;
    for (size_t i = 0; i < kDepth; ++i) text += "{\"a\":";
    return text + "1" + std::string(kDepth, '}');
  }();
  std::string elements;
  for (size_t i = 0; i < kDepth; ++i) elements += "<a>";
  for (size_t i = 0; i < kDepth; ++i) elements += "</a>";
  const struct {
    const char* reader;
    const std::string& text;
  } cases[] = {{"JsonDocument", brackets},
               {"JsonDocument", members},
               {"JsonInPlace", brackets},
               {"JsonInPlace", members},
               {"XmlDocument", elements}};
  for (const auto& c : cases)
    ReadsOrRefuses(c.reader, {Mutation::Random, "deep", BytesOf(c.text)}, ReaderNamed(c.reader).read);
  // Values that parse nested texts: JSON, and array literals.
  const std::string braces = std::string(kDepth, '{') + std::string(kDepth, '}');
  for (uint32_t code : {kTypeJSON, kTypeArray, kTypeVariant}) {
    for (const std::string* text : {&brackets, &members, &braces}) {
      const auto read = [code](const Bytes& bytes) {
        smart_ptr<I_Value> value = test::MakeValue(code, true);
        const std::string zero(bytes.begin(), bytes.end());
        value->put_String(zero.c_str(), zero.c_str() + zero.size());
        (void)value->get_String();
      };
      ReadsOrRefuses("value " + std::to_string(code), {Mutation::Random, "deep", BytesOf(*text)}, read);
    }
  }
}

class CorruptForm : public ::testing::TestWithParam<Mutation> {};

TEST_P(CorruptForm, ReadsOrRefusesEveryCase) {
  for (const Reader& reader : AllReaders()) {
    const Bytes good = reader.good();
    EXPECT_TRUE(ReadsOrRefuses(reader.name, {GetParam(), "unchanged", good}, reader.read)) << reader.name;
    Sweep(reader.name, good, reader.plan, {GetParam()}, reader.read);
  }
}

INSTANTIATE_TEST_SUITE_P(AllForms, CorruptForm, ::testing::ValuesIn(AllMutations()),
                         [](const ::testing::TestParamInfo<Mutation>& row) {
                           return std::string(Name(row.param));
                         });

}  // namespace
}  // namespace corrupt_sets_documents_test
}  // namespace tqr
