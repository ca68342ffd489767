#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/streams/binary_stream.h"
#include "zshared/foundation/streams/file_stream.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace {

// A binary stream over a byte vector; `limit` caps what one DoPut accepts.
class VectorStream : public UnknownImpl<Binary_Stream> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_IStream::kInterfaceId, FaceOffset<I_IStream>(this)},
                                            {I_OStream::kInterfaceId, FaceOffset<I_OStream>(this)},
                                            {0, 0}};
    return kTable;
  }
  uint64_t Seek(uint64_t, ESeekMode) override { return 0; }
  uint64_t Tell() const override { return 0; }
  void Flush() override {}
  void Close() override {}

  void PushBack(const std::string& bytes) {
    std::memcpy(AllocSpaceWBack(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
  }

  std::vector<uint8_t> bytes;
  size_t readAt = 0;
  uint32_t limit = UINT32_MAX;

 protected:
  int64_t DoPut(const void* buffer, uint32_t n) override {
    n = std::min(n, limit);
    auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + n);
    return n;
  }
  int64_t DoGet(void* buffer, uint32_t n) override {
    uint32_t got = static_cast<uint32_t>(std::min<size_t>(n, bytes.size() - readAt));
    std::memcpy(buffer, bytes.data() + readAt, got);
    readAt += got;
    return got;
  }
};

TEST(BinaryStream, WritesLittleEndianBytes) {
  VectorStream s;
  s.put(uint32_t(0x01020304));
  s.put(1.0);
  EXPECT_EQ(s.bytes, (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(BinaryStream, ValuesReadBackAsWritten) {
  VectorStream s;
  s.put(uint64_t(0x1122334455667788ull))
      .put(int64_t(-5))
      .put(2.5)
      .put(0.25f)
      .put(int32_t(-7))
      .put(uint16_t(65535));
  s.put(int16_t(-2)).put('c').put(uint8_t(200)).put(true).put(u"hi", -1).put("ab", 2);
  uint64_t a;
  int64_t b;
  double c;
  float d;
  int32_t e;
  uint16_t f;
  int16_t g;
  char h;
  uint8_t i;
  bool j;
  char16_t text[2];
  char narrow[2];
  s.get(a).get(b).get(c).get(d).get(e).get(f).get(g).get(h).get(i).get(j).get(text, 2).get(narrow, 2u);
  EXPECT_EQ(a, 0x1122334455667788ull);
  EXPECT_EQ(b, -5);
  EXPECT_EQ(c, 2.5);
  EXPECT_EQ(d, 0.25f);
  EXPECT_EQ(e, -7);
  EXPECT_EQ(f, 65535);
  EXPECT_EQ(g, -2);
  EXPECT_EQ(h, 'c');
  EXPECT_EQ(i, 200);
  EXPECT_TRUE(j);
  EXPECT_EQ(std::u16string(text, 2), u"hi");
  EXPECT_EQ(std::string(narrow, 2), "ab");
  char16_t none[1] = {u'z'};
  s.get(none, -1);  // a negative count reads nothing rather than 8 GiB
  EXPECT_EQ(none[0], u'z');
  uint32_t beyond = 0;
  s.get(beyond);
  EXPECT_EQ(s.get_LastCount(), 0u);  // short reads set no error
  EXPECT_EQ(s.get_LastError(), 0);
}

TEST(BinaryStream, ShortWriteSetsTheWriteError) {
  VectorStream s;
  s.limit = 3;
  s.put(uint32_t(7));
  EXPECT_EQ(s.get_LastCount(), 3u);
  EXPECT_EQ(s.get_LastError(), ERR_STREAM_WRITE_ERROR);
  s.Reset();
  EXPECT_EQ(s.get_LastError(), 0);
}

TEST(BinaryStream, PushedBackBytesComeFirst) {
  VectorStream s;
  s.put("cd", 2);
  s.PushBack("b");
  s.PushBack("a");
  char got[4] = {};
  s.get(got, 4u);
  EXPECT_EQ(std::string(got, 4), "abcd");
  EXPECT_EQ(s.get_LastCount(), 4u);
}

TEST(BinaryStream, CopyOwnsItsPushedBackBytes) {
  auto* original = new VectorStream;
  original->PushBack("xy");
  VectorStream copy(*original);
  delete original;
  char got[2] = {};
  copy.get(got, 2u);
  EXPECT_EQ(std::string(got, 2), "xy");
}

TEST(BinaryStream, CopiesBetweenStreamsInBlocks) {
  VectorStream from, to;
  std::string big(10000, 'q');
  from.put(static_cast<const void*>(big.data()), static_cast<uint32_t>(big.size()));
  to.put(static_cast<I_IStream&>(from));
  EXPECT_EQ(to.bytes.size(), big.size());
}

// A text stream on a memory file, with the file's bytes at hand.
struct TextOnRam {
  TextOnRam() : file(new File_RAM) {
    file->Create();
    stream = smart_ptr<I_IStream>(CreateTextStreamOnFile(smart_ptr<I_File>(file.get())));
    out = static_cast<I_OStream*>(stream->QueryInterface(I_OStream::kInterfaceId));
  }
  std::u16string Units() {
    uint64_t n = file->get_Length();
    std::vector<char> raw(n);
    file->Read(raw.data(), 0, static_cast<uint32_t>(n));
    EXPECT_EQ(static_cast<uint8_t>(raw[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(raw[1]), 0xFE);
    std::u16string units((n - 2) / 2, 0);
    std::memcpy(units.data(), raw.data() + 2, n - 2);
    return units;
  }
  smart_ptr<File_RAM> file;
  smart_ptr<I_IStream> stream;
  I_OStream* out;
};

TEST(TextStream, CarriageReturnsBecomeLineEnds) {
  TextOnRam t;
  t.out->put(u"a\rb", -1).put(u"|", -1).put(u"\r\n", -1).put("Status:\n", -1).put('x');
  EXPECT_EQ(t.Units(), u"a\r\nb|\r\n\nStatus:\nx");
}

TEST(TextStream, NumbersInTheirPrintForms) {
  TextOnRam t;
  t.out->put(int64_t(-5)).put(u" ", -1).put(0.1f).put(u" ", -1).put(true).put(u" ", -1).put(uint8_t(200));
  t.out->put(u" ", -1).put(uint64_t(18446744073709551615ull)).put(u" ", -1).put(int16_t(-32768));
  t.out->put(u" ", -1).put(uint32_t(4294967295u)).put(u" ", -1).put(1e20);
  EXPECT_EQ(t.Units(), u"-5 0.1 1 200 18446744073709551615 -32768 4294967295 1e+20");
}

TEST(TextStream, IndentIsCappedAt63Tabs) {
  TextOnRam t;
  t.out->WriteIndent();
  for (int i = 0; i < 70; ++i) t.out->IndentRight();
  t.out->WriteIndent();
  EXPECT_EQ(t.Units(), std::u16string(63, u'\t'));
}

TEST(TextStream, ReadsNumbersUpToTheirWidth) {
  TextOnRam t;
  t.out->put(u" 42 x", -1);
  t.stream->Seek(0, kSeekFromBegin);
  int32_t v = 0;
  t.stream->get(v);
  EXPECT_EQ(v, 42);
  char16_t next = 0;
  t.stream->get(&next, 1);
  EXPECT_EQ(next, u'x');

  TextOnRam big;
  big.out->put(u"-1234567890123", -1);
  big.stream->Seek(0, kSeekFromBegin);
  big.stream->get(v);
  EXPECT_EQ(v, -1234567890);
  char16_t rest[2];
  big.stream->get(rest, 2);
  EXPECT_EQ(std::u16string(rest, 2), u"23");
}

TEST(TextStream, NumbersOfEveryKindReadBack) {
  TextOnRam t;
  t.out->put(
      u"\t1\r\n\r\n255 -300 65535 99999999999 4294967295 2.5 -9223372036854775808 18446744073709551615 7",
      -1);
  t.stream->Seek(0, kSeekFromBegin);
  bool b;
  uint8_t u8;
  int16_t s16;
  uint16_t u16;
  int32_t s32;
  uint32_t u32;
  double d;
  int64_t s64;
  uint64_t u64;
  float f;
  t.stream->get(b).get(u8).get(s16).get(u16).get(s32).get(u32).get(d).get(s64).get(u64).get(f);
  EXPECT_TRUE(b);
  EXPECT_EQ(u8, 255);
  EXPECT_EQ(s16, -300);
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(s32, 2147483647);  // saturates like a 32-bit atol
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(s64, INT64_MIN);
  EXPECT_EQ(u64, 18446744073709551615ull);
  EXPECT_EQ(f, 7.0f);
}

TEST(TextStream, ReadingANonNumberFails) {
  TextOnRam t;
  t.out->put(u"x1", -1);
  t.stream->Seek(0, kSeekFromBegin);
  int32_t v = 0;
  try {
    t.stream->get(v);
    FAIL();
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_STREAM_READ_ERROR);
  }
  TextOnRam empty;
  empty.stream->Seek(0, kSeekFromBegin);
  EXPECT_THROW(empty.stream->get(v), xException);
}

TEST(TextStream, HeaderIsHiddenFromPositionsAndSizes) {
  TextOnRam t;
  EXPECT_EQ(t.stream->Tell(), 2u);
  t.out->put(u"abcd", -1);
  EXPECT_EQ(t.stream->get_ByteSize(), 8u);
  EXPECT_EQ(t.stream->Seek(0, kSeekFromBegin), 2u);
  EXPECT_EQ(t.stream->Seek(4, kSeekForward), 6u);
  EXPECT_EQ(t.stream->Seek(2, kSeekBackward), 4u);
  EXPECT_EQ(t.stream->Seek(100, kSeekBackward), 0xFFFFFFFFu);
  EXPECT_EQ(t.stream->Tell(), 4u);
  EXPECT_EQ(t.stream->Seek(2, kSeekFromEnd), 8u);
  EXPECT_EQ(t.stream->Seek(11, kSeekFromEnd), 0xFFFFFFFFu);
  EXPECT_EQ(t.stream->Seek(0, static_cast<ESeekMode>(7)), 0xFFFFFFFFu);
}

TEST(TextStream, ReadOnlyFileFailsAtTheByteOrderMark) {
  test::TempFolder dir;
  test::WriteBytes(dir / "ro.txt", "abcd");
  ::chmod((dir / "ro.txt").c_str(), 0444);
  smart_ptr<I_File> file(CreateFile(String((dir / "ro.txt").c_str()).c_str()));
  file->Open();
  try {
    smart_ptr<I_IStream> stream(CreateTextStreamOnFile(file));
    FAIL();
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_READ_ONLY);
  }
  file->Close();
}

TEST(TextStream, FileStreamWritesAFreshFile) {
  test::TempFolder dir;
  test::WriteBytes(dir / "t.txt", "old old old");
  smart_ptr<I_Location> location(CreateDiskLocation((dir / "t.txt").c_str()));
  {
    smart_ptr<I_IStream> stream(CreateTextStream(location));
    static_cast<I_OStream*>(stream->QueryInterface(I_OStream::kInterfaceId))->put(u"A\r", -1);
    stream->Close();
  }
  EXPECT_EQ(test::ReadBytes(dir / "t.txt"),
            (std::vector<unsigned char>{0xFF, 0xFE, 'A', 0, '\r', 0, '\n', 0}));
  smart_ptr<I_File> again = CreateOrOpenTextFile(location);
  EXPECT_EQ(again->get_Length(), 8u);
  again->Close();
}

TEST(StringStream, AppendsTextsAndNumbers) {
  String target(u">");
  smart_ptr<I_OStream> s(new String_Stream(target));
  s->put(true).put(uint8_t(200)).put(u"|", -1).put("ab", -1).put('c').put(int32_t(-7)).put(uint64_t(9));
  s->IndentRight();
  s->WriteIndent();
  EXPECT_EQ(std::u16string(target.c_str()), u">1200|abc-79\t");
  EXPECT_EQ(s->get_ByteSize(), 13u);
  auto* in = static_cast<I_IStream*>(s->QueryInterface(I_IStream::kInterfaceId));
  int32_t untouched = 5;
  in->get(untouched);
  EXPECT_EQ(untouched, 5);
  EXPECT_FALSE(in->CanRead());
}

}  // namespace
}  // namespace tqr
