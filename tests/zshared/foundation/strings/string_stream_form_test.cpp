#include "zshared/foundation/strings/string_stream_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/binary_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

// A little-endian byte stream over a vector.
class BytesStream final : public UnknownImpl<Binary_Stream> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_IStream::kInterfaceId, FaceOffset<I_IStream>(this)},
                                            {I_OStream::kInterfaceId, FaceOffset<I_OStream>(this)},
                                            {0, 0}};
    return kTable;
  }
  uint64_t Seek(uint64_t, ESeekMode) override { return 0; }
  uint64_t Tell() const override { return readAt; }
  void Flush() override {}
  void Close() override {}

  std::vector<uint8_t> bytes;
  size_t readAt = 0;

 protected:
  int64_t DoPut(void const* buffer, uint32_t n) override {
    auto* p = static_cast<uint8_t const*>(buffer);
    bytes.insert(bytes.end(), p, p + n);
    return n;
  }
  int64_t DoGet(void* buffer, uint32_t n) override {
    auto got = static_cast<uint32_t>(std::min<size_t>(n, bytes.size() - readAt));
    std::memcpy(buffer, bytes.data() + readAt, got);
    readAt += got;
    return got;
  }
};

std::vector<uint8_t> Le32(int32_t v) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}

TEST(StringStreamForm, EmptyIsOneZeroLength) {
  BytesStream s;
  s << String();
  EXPECT_EQ(s.bytes, Le32(0));
  String target(u"previous");
  s >> target;
  EXPECT_TRUE(target.isEmpty());
}

TEST(StringStreamForm, TextIsLengthFlagAndUnitsAndReadsBack) {
  BytesStream s;
  String text(u"h\u00E9\U0001F600");
  s << text;
  std::vector<uint8_t> expected = Le32(4);
  expected.push_back(0);  // not single-byte
  auto const* units = reinterpret_cast<uint8_t const*>(text.c_str());
  expected.insert(expected.end(), units, units + 8);
  EXPECT_EQ(s.bytes, expected);
  String back;
  s >> back;
  EXPECT_TRUE(back == text);
}

TEST(StringStreamForm, SingleByteFormIsReadInTheDefaultEncoding) {
  BytesStream s;
  s.bytes = Le32(3);
  s.bytes.push_back(1);
  s.bytes.insert(s.bytes.end(), {'a', 'b', 'c'});
  String back;
  s >> back;
  EXPECT_TRUE(back == u"abc");
}

TEST(StringStreamForm, DamagedInputIsAnErrorNotACrash) {
  struct Case {
    char const* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"negative length", Le32(-5)},
      {"length without flag", Le32(2)},
      {"huge length, few bytes", Le32(0x7FFFFFFF)},
      {"short length field", {1, 0}},
  };
  cases[2].bytes.push_back(0);
  cases[2].bytes.insert(cases[2].bytes.end(), {'a', 0, 'b', 0});
  for (auto const& c : cases) {
    BytesStream s;
    s.bytes = c.bytes;
    String target;
    try {
      s >> target;
      ADD_FAILURE() << c.what;
    } catch (xStreamError const& e) {
      EXPECT_EQ(e.get_ErrorCode(), ERR_STREAM_EOF) << c.what;
    }
  }
}

}  // namespace
}  // namespace tqr
