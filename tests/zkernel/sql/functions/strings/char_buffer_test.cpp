#include "zkernel/sql/functions/strings/char_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "string_nodes.h"
#include "support/error_of.h"
#include "zshared/values/string/string_format.h"

namespace tqr {
namespace char_buffer_test {
namespace {

using test::NullLiteral;
using test::Text;

std::u16string Units(size_t count, char16_t unit) {
  return std::u16string(count, unit);
}

TEST(CharBuffer, KeepsItsTextWhenItMovesToTheHeapAndStaysThere) {
  CharBuffer buffer;
  buffer.Append(u"abc");
  char16_t const* const inside = buffer.data();
  buffer.Append(Units(300, u'x'));
  EXPECT_NE(buffer.data(), inside);
  EXPECT_EQ(buffer.length(), 303);
  EXPECT_EQ(buffer.view().substr(0, 4), u"abcx");
  EXPECT_EQ(buffer.data()[303], u'\0');
  char16_t const* const heap = buffer.data();
  buffer.Clear();
  buffer.Append(u"short");
  EXPECT_EQ(buffer.data(), heap) << "the heap block is kept";
  EXPECT_EQ(buffer.view(), u"short");
  buffer.Truncate(2);
  EXPECT_EQ(buffer.view(), u"sh");
  buffer.Truncate(9);
  EXPECT_EQ(buffer.view(), u"sh") << "a longer length changes nothing";

  CharBuffer const copy(buffer);
  EXPECT_EQ(copy.length(), 0) << "a copy starts empty";
}

TEST(CharBuffer, ReadsArgumentsWithTheirNullMarkAndBound) {
  CharBuffer buffer;
  smart_ptr<I_ENode> text = Text("abcdef");
  EXPECT_TRUE(buffer.Read(*text, 0));
  EXPECT_EQ(buffer.view(), u"abcdef");
  EXPECT_TRUE(buffer.Read(*text, 0, 2));
  EXPECT_EQ(buffer.view(), u"ab");
  EXPECT_TRUE(buffer.Append(*text, 0, 0));
  EXPECT_EQ(buffer.view(), u"ab");
  smart_ptr<I_ENode> null = NullLiteral();
  EXPECT_FALSE(buffer.Read(*null, 0));
  EXPECT_EQ(buffer.length(), 0);
  EXPECT_TRUE(buffer.Read(*text, 0));
  EXPECT_FALSE(buffer.Append(*null, 0));
  EXPECT_EQ(buffer.view(), u"abcdef") << "a NULL appended leaves the text";
}

TEST(CharBuffer, RefusesATextNoLengthCanTell) {
  CharBuffer buffer;
  EXPECT_EQ(test::ErrorOf([&] { buffer.Reserve(int64_t{1} << 31); }), uint32_t{ERR_INSUFFICIENT_MEMORY});
  // No string value states a longer text, whatever the machine's memory.
  EXPECT_LE(CharBuffer::MaxUnits(), int64_t{stringformat::kMaxDiskTextBytes / 2});
  EXPECT_EQ(test::ErrorOf([&] { buffer.Reserve(CharBuffer::MaxUnits() + 1); }),
            uint32_t{ERR_INSUFFICIENT_MEMORY});
  EXPECT_EQ(buffer.length(), 0) << "a refused room leaves the buffer as it was";
  EXPECT_NE(buffer.Reserve(-5), nullptr) << "a negative room is none";
}

TEST(CharBuffer, ResultsAreCutToTheCallersBound) {
  EXPECT_EQ(FirstUnitsOf(u"abc", -1), String(u"abc"));
  EXPECT_EQ(FirstUnitsOf(u"abc", 2), String(u"ab"));
  EXPECT_EQ(FirstUnitsOf(u"abc", 0), String());
  char16_t target[4] = {u'#', u'#', u'#', u'#'};
  char16_t* end = CopyUnitsTo(u"abc", target, 2);
  EXPECT_EQ(end, target + 2);
  EXPECT_EQ(std::u16string(target, 3), std::u16string(u"ab\0", 3));
  EXPECT_EQ(CopyUnitsTo(u"abc", nullptr, 2), nullptr);
  EXPECT_EQ(CopyUnitsTo(u"abc", target, -1), nullptr);
}

}  // namespace
}  // namespace char_buffer_test
}  // namespace tqr
