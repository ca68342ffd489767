#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/factories/text_binary_factories.h"
#include "zshared/values/string/value_string.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace {

class StringValue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::MakeValue(kTypeLong);
    internal::RegisterTextAndBinaryValues();
  }
  static smart_ptr<Value_string> Make(int maxLength, const char* text = nullptr, bool nullable = false,
                                      COMPARE_TYPE compare = NatureCompare) {
    smart_ptr<Value_string> v(nullable ? new Value_string_null(maxLength, nullptr, compare)
                                       : new Value_string(maxLength, nullptr, compare));
    if (text) v->put_String(String(text));
    return v;
  }
  static std::u16string Units(const I_Value& v) {
    return std::u16string(reinterpret_cast<const char16_t*>(v.begin()), v.get_Length());
  }
};

TEST_F(StringValue, FactoriesGiveTheirLengthsAndNullability) {
  struct Case {
    uint32_t code;
    bool nullable;
    uint32_t type, maxChars;
    bool isNull;
  };
  const Case cases[] = {
      {kTypeString, false, 19, 20, false},
      {kTypeString, true, 19, 20, true},
      {kTypeVarChar, false, 19, 2044, false},
      {kTypeText, false, 24, 128, true},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> v(internal::CreateValue(c.code, c.nullable ? internal::kValueNullable : 0));
    EXPECT_EQ(v->get_Type(), c.type) << c.code;
    EXPECT_EQ(v->get_MaxChars(), c.maxChars) << c.code;
    EXPECT_EQ(v->get_IsNull(), c.isNull) << c.code;
    EXPECT_EQ(v->get_Category(), VALUE_CATEGORY::String);
  }
  int32_t length = 100;
  smart_ptr<I_Value> hundred(internal::CreateValue(kTypeString, 0, &length));
  EXPECT_EQ(hundred->get_MaxChars(), 100u);
  EXPECT_EQ(test::Utf8(hundred->get_TypeString()), "String");
  // The 128-character buffer (258 bytes) is kept for 100 characters, replaced for 300.
  smart_ptr<I_Value> text(internal::CreateValue(kTypeText, 0, &length));
  EXPECT_EQ(text->get_Allocated(), 258u);
  length = 300;
  smart_ptr<I_Value> bigger(internal::CreateValue(kTypeText, 0, &length));
  EXPECT_EQ(bigger->get_Allocated(), 602u);
}

TEST_F(StringValue, AssignmentsCutFixedStringsAndGrowTexts) {
  auto fixed = Make(5, "abcdefghij");
  EXPECT_EQ(test::Text(*fixed), "abcde");

  auto source = Make(20, "abcdefghij");
  for (uint32_t startChars : {3u, 10u, 30u}) {
    Value_text_null text;
    text.ResizeChars(static_cast<int>(startChars));
    const uint32_t before = text.get_Allocated();
    text.Assign(*source);
    EXPECT_EQ(test::Text(text), "abcdefghij");
    const bool replaced = before < 22 || before > 44;
    EXPECT_EQ(text.get_Allocated(), replaced ? 22u : before) << startChars;
  }
}

// Units written in place into a fixed string become its text as put_String
// makes them, NULL flag and room alike; a text, whose room follows its
// texts, offers none.
TEST_F(StringValue, UnitsWrittenInPlaceAreTheTextPutStringMakes) {
  const std::u16string units = u"ab\U0001F600cd";
  for (uint32_t count : {0u, 2u, 4u, 6u}) {
    auto put = Make(6, nullptr, true);
    auto inPlace = Make(6, "old text", true);
    put->put_String(units.data(), units.data() + count);
    char16_t* const room = inPlace->get_UnitsRoom(12);
    ASSERT_NE(room, nullptr);
    std::copy_n(units.data(), count, room);
    inPlace->TakeUnits(2 * count);
    EXPECT_EQ(Units(*inPlace), Units(*put)) << count;
    EXPECT_FALSE(inPlace->get_IsNull()) << count;
    EXPECT_EQ(inPlace->get_Allocated(), put->get_Allocated()) << count;
  }
  EXPECT_EQ(Make(6, nullptr, true)->get_UnitsRoom(14), nullptr);
  Value_text_null text;
  EXPECT_EQ(text.get_UnitsRoom(2), nullptr);
}

// Every way a text enters a fixed string cuts it to the maximal length the
// same way: a surrogate pair that does not fit whole is left out whole.
TEST_F(StringValue, ACutNeverSplitsASurrogatePair) {
  struct Case {
    const char* what;
    std::u16string text;
    int maxLength;
    std::u16string kept;
  };
  const Case cases[] = {
      {"a pair at the cut", u"ab\U0001F600", 3, u"ab"},
      {"a pair that fills the value", u"ab\U0001F600", 4, u"ab\U0001F600"},
      {"a pair before the cut", u"a\U0001F600b", 3, u"a\U0001F600"},
      {"two pairs, the second at the cut", u"\U0001F600\U0001F600", 3, u"\U0001F600"},
      {"a pair cut at the first unit", u"\U0001F600", 1, u""},
      {"BMP only", u"abcd", 2, u"ab"},
      {"BMP only, one character", u"abcd", 1, u"a"},
      {"empty", u"", 3, u""},
      {"no room at all", u"\U0001F600a", 0, u""},
      {"no room for a letter", u"a", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const String text(c.text.data(), static_cast<int32_t>(c.text.size()));
    const std::string utf8 = text.getBufferUtf8();

    auto units = Make(c.maxLength);
    units->put_String(c.text.data(), c.text.data() + c.text.size());
    EXPECT_EQ(Units(*units), c.kept) << "UTF-16 units";

    auto handle = Make(c.maxLength);
    handle->put_String(text);
    EXPECT_EQ(Units(*handle), c.kept) << "a string handle";

    auto eightBit = Make(c.maxLength);
    eightBit->put_String(utf8.data(), utf8.data() + utf8.size(), nullptr);
    EXPECT_EQ(Units(*eightBit), c.kept) << "8-bit text through the locale";

    auto wider = Make(20);
    wider->put_String(text);
    auto fromString = Make(c.maxLength);
    fromString->Assign(*wider);
    EXPECT_EQ(Units(*fromString), c.kept) << "assigned from a longer string";

    Value_text_null source(nullptr);
    source.put_String(text);
    auto fromText = Make(c.maxLength, nullptr, true);
    fromText->Assign(source);
    EXPECT_EQ(Units(*fromText), c.kept) << "converted from a text value";

    // A client that speaks UTF-8 sends the length, kind 1 and the bytes.
    const auto n = static_cast<uint32_t>(utf8.size());
    std::vector<uint8_t> wire = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                 static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    if (n != 0) wire.push_back(1);
    wire.insert(wire.end(), utf8.begin(), utf8.end());
    auto fromClient = Make(c.maxLength);
    test::FromPacket(wire, *fromClient);
    EXPECT_EQ(Units(*fromClient), c.kept) << "8-bit text from a client";
  }
}

TEST_F(StringValue, UnitsKeptByACut) {
  const std::u16string text = u"ab\U0001F600c";
  struct Case {
    uint32_t maxUnits;
    uint32_t kept;
  };
  const Case cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {9, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(UnitsWithinLimit(text.data(), static_cast<uint32_t>(text.size()), c.maxUnits), c.kept)
        << "at most " << c.maxUnits;
  const std::u16string lone = u"ab\xD83D";
  EXPECT_EQ(UnitsWithinLimit(lone.data(), 3, 3), 3u) << "a lone half of the text's own, not cut";
  EXPECT_EQ(UnitsWithinLimit(lone.data(), 3, 4), 3u) << "shorter than the cut: kept as it is";
}

// A lone half that the text holds of its own is no pair the cut splits.
TEST_F(StringValue, ALoneHalfOfTheTextsOwnIsKept) {
  const std::u16string lone = u"ab\xD83D";
  auto exact = Make(3);
  exact->put_String(lone.data(), lone.data() + lone.size());
  EXPECT_EQ(Units(*exact), lone);
  const std::u16string followed =
      u"ab\xD83D"
      u"c";
  auto cut = Make(3);
  cut->put_String(followed.data(), followed.data() + followed.size());
  EXPECT_EQ(Units(*cut), lone) << "the unit after it is no second half";
}

TEST_F(StringValue, BinaryAndNaturalComparison) {
  struct Case {
    const char *a, *b;
    COMPARE_TYPE type;
    int expected;
  };
  const Case cases[] = {
      {"b", "aa", BinaryCompare, -1}, {"ab", "ba", BinaryCompare, -1},  {"aa", "b", BinaryCompare, 1},
      {"b", "aa", NatureCompare, 1},  {"abc", "abc", NatureCompare, 0}, {"abc", "abd", BinaryCompare, -1},
  };
  for (const Case& c : cases) {
    auto a = Make(10, c.a), b = Make(10, c.b);
    EXPECT_EQ(a->Compare(*b, c.type), c.expected) << c.a << " " << c.b;
  }
  // Own binary compare type or a remote value force the binary rule.
  auto own = Make(10, "b", false, BinaryCompare);
  EXPECT_EQ(own->Compare(*Make(10, "aa"), NatureCompare), -1);
  auto remote = Make(10, "b");
  remote->put_IsRemote(true);
  EXPECT_EQ(remote->Compare(*Make(10, "aa"), NatureCompare), -1);

  auto null1 = Make(10, nullptr, true), null2 = Make(10, nullptr, true), some = Make(10, "", true);
  EXPECT_EQ(null1->Compare(*null2, NatureCompare), 0);
  EXPECT_EQ(null1->Compare(*some, NatureCompare), -1);
  EXPECT_EQ(some->Compare(*null1, NatureCompare), 1);
}

TEST_F(StringValue, IndexKeyHoldsAtMost255Bytes) {
  std::string long200(200, 'x');
  auto v = Make(300, long200.c_str());
  EXPECT_EQ(v->get_ByteLengthForIndex(), 256u);
  std::vector<uint8_t> key(256);
  EXPECT_EQ(v->CopyToIndex(key.data(), false), 256u);
  EXPECT_EQ(key[0], 255);
  EXPECT_EQ(key[1], 'x');
  EXPECT_EQ(key[2], 0);

  auto back = Make(300);
  back->CopyFromIndex(key.data(), false);
  EXPECT_EQ(back->get_Length(), 127u);

  // Keys compare like the values, with a character prefix on demand.
  auto a = Make(10, "abcd", false, BinaryCompare), b = Make(10, "abzz", false, BinaryCompare);
  std::vector<char> keyA(a->get_ByteLengthForIndex()), keyB(b->get_ByteLengthForIndex());
  a->CopyToIndex(keyA.data(), false);
  b->CopyToIndex(keyB.data(), false);
  EXPECT_EQ(a->CompareIndexValues(keyA.data(), keyB.data(), false), -1);
  EXPECT_EQ(a->CompareToIndexValue(b.get(), keyA.data(), 0, false), 1);
  EXPECT_EQ(a->CompareToIndexValue(b.get(), keyA.data(), 2, false), 0);
  auto natural = Make(10);
  EXPECT_EQ(natural->CompareToIndexValue(a.get(), keyB.data(), 0, false), -1);
}

TEST_F(StringValue, IndexKeyComparisonsByName) {
  auto v = Make(10);
  const std::u16string aa = u"aa", b = u"b", abc = u"abc", abd = u"abd";
  struct Case {
    const char* what;
    const std::u16string& a;
    const std::u16string& b;
    unsigned prefix;
    int binary;
    int natural;
  };
  const Case cases[] = {
      {"the shorter text first, or the collation", b, aa, 0, -1, 1},
      {"equal texts", abc, abc, 0, 0, 0},
      {"the first difference", abc, abd, 0, -1, -1},
      {"a prefix cuts both sides", abc, abd, 2, 0, 0},
      {"a prefix longer than the texts", abc, abd, 9, -1, -1},
  };
  for (const Case& c : cases) {
    const auto bytes = [](const std::u16string& s) { return static_cast<unsigned char>(2 * s.size()); };
    const auto chars = [](const std::u16string& s) { return static_cast<int>(s.size()); };
    EXPECT_EQ(v->BinaryCompareToIndexValue_(c.a.c_str(), bytes(c.a), c.b.c_str(), bytes(c.b), c.prefix),
              c.binary)
        << c.what;
    EXPECT_EQ(v->NaturalCompareToIndexValue_(c.a.c_str(), chars(c.a), c.b.c_str(), chars(c.b), c.prefix),
              c.natural)
        << c.what;
  }
}

TEST_F(StringValue, WireHalves) {
  auto ab = Make(10, "ab");
  const std::vector<uint8_t> littleEndian = {0, 0, 0, 4, 0, 'a', 0, 'b', 0};
  const std::vector<uint8_t> bigEndian = {0, 0, 0, 4, 0, 0, 'a', 0, 'b'};
  const auto sent = [&](auto half, I_Converter* converter) {
    MemoryPacketSnd packet;
    packet.put_Converter(converter);
    ((*ab).*half)(&packet);
    return packet.get_Body();
  };
  std::unique_ptr<I_Converter> latin1(CreateConverter("ISO-8859-1"));
  std::unique_ptr<I_Converter> utf16be(CreateConverter("UTF-16BE"));
  EXPECT_EQ(sent(&Value_string::To_OnClientSide, nullptr), littleEndian) << "the buffer as it stands";
  EXPECT_EQ(sent(&Value_string::To_OnServerSide, nullptr), littleEndian);
  EXPECT_EQ(sent(&Value_string::To_OnServerSide, utf16be.get()), bigEndian) << "the client's byte order";
  EXPECT_EQ(sent(&Value_string::To_OnServerSide_U, utf16be.get()), bigEndian);
  EXPECT_EQ(sent(&Value_string::To_OnServerSide, latin1.get()),
            (std::vector<uint8_t>{0, 0, 0, 2, 1, 'a', 'b'}))
      << "an 8-bit client";

  auto client = Make(10, "old");
  MemoryPacketRcv fromServer(littleEndian);
  client->From_OnClientSide(&fromServer);
  EXPECT_EQ(Units(*client), u"ab");

  auto server = Make(10, "old");
  MemoryPacketRcv fromClient(bigEndian);
  fromClient.put_Converter(utf16be.get());
  server->From_OnServerSide(&fromClient);
  EXPECT_EQ(Units(*server), u"ab");

  // The UTF-16 half reads what follows the length and the kind.
  const std::vector<uint8_t> units(bigEndian.begin() + 5, bigEndian.end());
  MemoryPacketRcv bare(units);
  bare.put_Converter(utf16be.get());
  server->From_OnServerSide_U(&bare, 4);
  EXPECT_EQ(Units(*server), u"ab");
  EXPECT_EQ(bare.get_RemainingBytes(), 0u);
}

TEST_F(StringValue, StoredFormsRoundTrip) {
  for (const char* text : {"a", "hello world", "1234567890123456789"}) {
    auto v = Make(20, text);
    test::ExpectStoredFormsRoundTrip(*v, text);
  }
  // A long text: the disk and wire forms keep it whole (its key is a prefix).
  Value_text_null text(nullptr);
  std::string big(1000, 'q');
  text.put_String(String(big.c_str()));
  std::vector<char> disk(text.get_BinaryRepresentationByteLength());
  text.ToBinaryRepresentation(disk.data());
  Value_text_null fromDisk(nullptr);
  fromDisk.FromBinaryRepresentation(disk.data());
  EXPECT_EQ(test::Text(fromDisk), big);
  Value_text_null fromWire(nullptr);
  test::FromPacket(test::PacketOf(text), fromWire);
  EXPECT_EQ(test::Text(fromWire), big);
}

TEST_F(StringValue, WireFormLosesNullButKeepsText) {
  auto null = Make(10, nullptr, true);
  const auto body = test::PacketOf(*null);
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 0}));
  auto target = Make(10, "old", true);
  test::FromPacket(body, *target);
  EXPECT_FALSE(target->get_IsNull());
  EXPECT_EQ(target->get_Length(), 0u);

  auto ab = Make(10, "ab");
  EXPECT_EQ(test::PacketOf(*ab), (std::vector<uint8_t>{0, 0, 0, 4, 0, 'a', 0, 'b', 0}));
}

TEST_F(StringValue, WireReaderChecksThePeersLength) {
  // n = 0x7FFFFFFF with three bytes behind it.
  const std::vector<uint8_t> lying = {0x7F, 0xFF, 0xFF, 0xFF, 0, 'a', 0};
  for (bool remote : {false, true}) {
    Value_text_null text(nullptr);
    text.put_IsRemote(remote);
    MemoryPacketRcv packet(lying);
    EXPECT_THROW(test::Wire(text).From(&packet, false), xException) << remote;
  }
  // A fixed string takes no more than it can hold and consumes the rest.
  const std::vector<uint8_t> six = {0, 0, 0, 12, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0};
  auto three = Make(3);
  test::FromPacket(six, *three);
  EXPECT_EQ(test::Text(*three), "abc");
  EXPECT_EQ(three->get_Allocated(), 8u);
}

TEST_F(StringValue, SingleByteTextOnTheClientSide) {
  auto v = Make(10);
  v->put_IsRemote(true);
  v->put_String("xyz", nullptr);
  EXPECT_TRUE(v->get_IsSingleByte());
  EXPECT_EQ(v->get_Length(), 3u);
  char out[8];
  EXPECT_EQ(v->get_String(out, 7), out + 3);
  EXPECT_STREQ(out, "xyz");
  const auto body = test::PacketOf(*v);
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 3, 1, 'x', 'y', 'z'}));

  // The server side widens the 8-bit text.
  auto server = Make(10);
  test::FromPacket(body, *server);
  EXPECT_FALSE(server->get_IsSingleByte());
  EXPECT_EQ(Units(*server), u"xyz");

  auto utf16 = Make(10, "abc");
  utf16->put_IsRemote(true);
  EXPECT_EQ(utf16->get_String(out, 7), nullptr);
}

// The units copied out end at the count asked for or at the text's end,
// whichever comes first, and are closed by a zero; a zero inside the text is
// one of its characters, as its length counts it.
TEST_F(StringValue, UnitsCopiedOutEndAtTheCountOrTheEnd) {
  struct Case {
    std::u16string text;
    bool singleByte;
    int count;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"abcdef", false, 3, u"abc"},
      {u"abcdef", false, 6, u"abcdef"},
      {u"abcdef", false, 20, u"abcdef"},
      {std::u16string(u"ab\0cd", 5), false, 20, std::u16string(u"ab\0cd", 5)},
      {std::u16string(u"ab\0cd", 5), false, 3, std::u16string(u"ab\0", 3)},
      {u"\u00e9t\u00e9", false, 20, u"\u00e9t\u00e9"},
      {u"", false, 20, u""},
      {u"xyz", true, 2, u"xy"},
      {u"xyz", true, 20, u"xyz"},
      {std::u16string(u"x\0z", 3), true, 20, std::u16string(u"x\0z", 3)},
  };
  for (const Case& c : cases) {
    auto v = Make(40);
    if (c.singleByte) {
      v->put_IsRemote(true);
      const std::string bytes(c.text.begin(), c.text.end());
      v->put_String(bytes.data(), bytes.data() + bytes.size(), nullptr);
      ASSERT_TRUE(v->get_IsSingleByte());
    } else {
      v->put_String(c.text.data(), c.text.data() + c.text.size());
    }
    char16_t out[24];
    std::fill(std::begin(out), std::end(out), u'#');
    char16_t* end = v->get_String(out, c.count);
    const std::string name = test::Utf8(String(c.text.c_str())) + " / " + std::to_string(c.count);
    EXPECT_EQ(std::u16string(out, end), c.expected) << name;
    EXPECT_EQ(*end, u'\0') << name;
    EXPECT_EQ(end[1], u'#') << name;
  }
}

// A text read from its record ends at its first zero unit, wherever that
// falls among the units and whatever follows it, or fills the whole room;
// units that merely hold a zero byte do not end it.
TEST_F(StringValue, TextReadFromItsRecordEndsAtTheFirstZeroUnit) {
  for (const int maxLength : {1, 3, 4, 5, 8, 9, 40}) {
    for (int length = 0; length <= maxLength; ++length) {
      auto v = Make(maxLength);
      const uint32_t room = v->get_StorageSize() / 2;
      ASSERT_GE(room, static_cast<uint32_t>(maxLength));
      std::u16string stored(room, u'\u0100');
      for (int i = 0; i < length; ++i) stored[i] = static_cast<char16_t>(i % 2 ? u'\u4100' : u'\u0041' + i);
      if (static_cast<uint32_t>(length) < room) stored[length] = 0;
      std::memcpy(const_cast<char*>(v->begin()), stored.data(), 2 * room);
      v->LocateEnd();
      const uint32_t expected = static_cast<uint32_t>(length) < room ? length : room;
      EXPECT_EQ(v->get_Length(), expected) << "room " << maxLength << ", text " << length;
      EXPECT_EQ(Units(*v), stored.substr(0, expected)) << "room " << maxLength << ", text " << length;
    }
  }
}

TEST_F(StringValue, TextToNumbers) {
  struct Case {
    const char* text;
    int32_t asLong;
    uint8_t asByte;
    bool asBool;
  };
  const Case cases[] = {
      {"true", 1, 0, true}, {"TRUEMAN", 1, 0, true}, {"12abc", 12, 12, true}, {"  -7", -7, 249, false},
      {"1", 1, 1, true},    {"", 0, 0, false},       {"x", 0, 0, false},      {"300", 300, 44, false},
  };
  for (const Case& c : cases) {
    auto v = Make(20, c.text);
    EXPECT_EQ(v->get_Long(), c.asLong) << c.text;
    EXPECT_EQ(v->get_Byte(), c.asByte) << c.text;
    EXPECT_EQ(v->get_Boolean(), c.asBool) << c.text;
  }
  EXPECT_EQ(Make(30, "18446744073709551615")->get_ULLong(), 18446744073709551615ull);
  EXPECT_DOUBLE_EQ(Make(30, "2.5e3")->get_Double(), 2500.0);
  Value_string none;
  EXPECT_EQ(none.get_Long(), 0);
}

TEST_F(StringValue, NumbersToText) {
  auto v = Make(20);
  v->put_Double(1e20);
  EXPECT_EQ(test::Text(*v), "1E+20");
  v->put_LLong(-9000000000LL);
  EXPECT_EQ(test::Text(*v), "-9000000000");
  v->put_UShort(65535);
  EXPECT_EQ(test::Text(*v), "65535");
  EXPECT_EQ(v->get_ByteLength(), 10u);

  auto one = Make(1);
  one->put_Long(-5);
  EXPECT_EQ(test::Text(*one), "-");
  one->put_Boolean(true);
  EXPECT_EQ(test::Text(*one), "");
  auto two = Make(2);
  two->put_Boolean(true);
  EXPECT_EQ(test::Text(*two), "1");

  Value_text_null text;
  text.put_Double(0.5);
  EXPECT_FALSE(text.get_IsNull());
  EXPECT_EQ(test::Text(text), "0.5");
}

TEST_F(StringValue, SampleTexts) {
  auto v = Make(10);
  v->Init();
  EXPECT_EQ(test::Text(*v), "aaaaa");
  v->Increment();
  EXPECT_EQ(test::Text(*v), "bbbbb");
  v->put_String(String("zzzzz"));
  v->Increment();
  EXPECT_EQ(test::Text(*v), "aaaaa");
  auto zero = Make(0, nullptr, true);
  zero->put_String(String(""));
  zero->Init();
  EXPECT_TRUE(zero->get_IsNull());
}

TEST_F(StringValue, FailedConversionRaisesInsteadOfKeepingTheOldText) {
  auto v = Make(10, "old");
  auto binary = test::MakeValue(kTypeMoney);
  // Money converts to text; an array or compound would not. Use a type without a converter.
  smart_ptr<I_Value> jsonb(internal::CreateValue(kTypeJSONB, 0));
  const uint8_t byte = 'x';
  static_cast<I_ValueBinary*>(jsonb->QueryInterface(kIID_I_ValueBinary))->put_Data(&byte, 1);
  EXPECT_THROW(v->Assign(*jsonb), xException);
  v->Assign(*binary);
  EXPECT_EQ(test::Text(*v), "0.0000");
}

TEST_F(StringValue, ClonesAndNullState) {
  auto v = Make(8, "abc", true);
  v->put_IsRemote(true);
  auto empty = v->Clone(false);
  EXPECT_TRUE(empty->get_IsNull());
  EXPECT_EQ(empty->get_MaxChars(), 8u);
  EXPECT_TRUE(empty->get_IsRemote());
  auto full = v->Clone(true);
  EXPECT_EQ(test::Text(*full), "abc");
  EXPECT_TRUE(full->get_IsNullable());
  full->put_IsNull(true);
  EXPECT_TRUE(full->get_IsNull());
  auto nullCopy = full->Clone(true);
  EXPECT_TRUE(nullCopy->get_IsNull());

  smart_ptr<I_Value> text(internal::CreateValue(kTypeText, internal::kValueNullable));
  text->put_String(String(u"long text"));
  auto textCopy = text->Clone(true);
  EXPECT_EQ(textCopy->get_Type(), kTypeText);
  EXPECT_EQ(test::Text(*textCopy), "long text");
  v->put_String(static_cast<const char16_t*>(nullptr), nullptr);
  EXPECT_TRUE(v->get_IsNull());

  auto plain = Make(8, "abc");
  plain->put_IsNull(true);
  EXPECT_FALSE(plain->get_IsNull());
  EXPECT_EQ(plain->get_Length(), 0u);

  EXPECT_NE(v->QueryInterface(kIID_I_Serializable), nullptr);
  EXPECT_EQ(v->QueryInterface(kIID_I_ValueBinary), nullptr);
}

TEST_F(StringValue, EightBitTextThroughTheLocale) {
  auto v = Make(10);
  v->put_String("caf\xC3\xA9", nullptr, nullptr);  // the default I/O encoding here is UTF-8
  EXPECT_FALSE(v->get_IsSingleByte());
  EXPECT_EQ(Units(*v), u"caf\u00E9");
  char out[16];
  char* stop = v->get_String(out, 15);
  EXPECT_EQ(std::string(out, stop), "caf\xC3\xA9");
  char small[4];
  EXPECT_EQ(v->get_String(small, 4, nullptr), small + 3);
  EXPECT_STREQ(small, "caf");
}

}  // namespace
}  // namespace tqr
