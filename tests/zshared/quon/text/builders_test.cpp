#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/core/scalars.h"
#include "zshared/quon/text/byte_array_builder.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string_builder.h"

using namespace quon;
using namespace quon::internal;

TEST(StringBuilder, EmptyBuildsTheSharedEmptyString) {
  string_builder b;
  EXPECT_EQ(b.build().get(), g_value_string_empty);
  b.append(u'x');
  b.clear();
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.build().get(), g_value_string_empty);
}

TEST(StringBuilder, SinglePartsBuildOnceAndThenReturnTheSameObject) {
  string_builder unit;
  unit.append(u'q');
  String first = unit.build();
  EXPECT_EQ(first.u16(), u"q");
  EXPECT_TRUE(unit.build().same_object(first));

  String given(u"given");
  string_builder one;
  one.append(given);
  EXPECT_TRUE(one.build().same_object(given));
}

TEST(StringBuilder, StaticTextIsCopiedAtBuildSoTheResultOwnsIt) {
  std::u16string buffer = u"transient";
  string_builder b;
  b.append_static(buffer.data(), static_cast<unsigned>(buffer.size()));
  String built = b.build();
  buffer.assign(buffer.size(), u'#');
  EXPECT_EQ(built.u16(), u"transient");
  EXPECT_EQ(b.part_count(), 1u);
  EXPECT_TRUE(b.build().same_object(built));
}

TEST(StringBuilder, ManyPartsKeepTheirOrderAcrossHeapGrowth) {
  string_builder b;
  std::u16string expected;
  String utf8(Any(std::string_view("\xC3\xA9")));
  for (int i = 0; i < 9; ++i) {
    switch (i % 3) {
      case 0:
        b.append(static_cast<char16_t>(u'a' + i));
        expected += static_cast<char16_t>(u'a' + i);
        break;
      case 1:
        b.append(u"xy", 2);
        expected += u"xy";
        break;
      default:
        b.append(utf8);
        expected += u"\u00e9";
    }
  }
  EXPECT_EQ(b.part_count(), 9u);
  EXPECT_EQ(b.length(), expected.size());
  EXPECT_EQ(b.build().u16(), expected);
  EXPECT_EQ(static_cast<std::string>(b), std::string(String(Any(std::u16string_view(expected))).u8()));
  EXPECT_EQ(static_cast<std::u16string>(b), expected);
  EXPECT_EQ(static_cast<std::wstring>(b).size(), expected.size());
}

TEST(StringBuilder, CopiesBuildTheSourceAndMovesLeaveItEmpty) {
  string_builder source;
  source.append(u"ab");
  source.append(u'c');
  string_builder copy(source);
  EXPECT_EQ(source.part_count(), 1u);
  EXPECT_EQ(copy.part_count(), 1u);
  EXPECT_TRUE(copy.build().same_object(source.build()));
  string_builder moved(std::move(source));
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(source.part_count(), 0u);
  source.append(u'z');
  EXPECT_EQ(source.build().u16(), u"z");
  EXPECT_EQ(moved.build().u16(), u"abc");
}

TEST(StringBuilder, LengthOverflowIsRefused) {
  string_builder b;
  static char16_t const unit = u'x';
  b.append_static(&unit, 0xFFFFFFFFu);
  EXPECT_THROW(b.append(u'y'), std::length_error);
  EXPECT_EQ(b.length(), 0xFFFFFFFFu);
  b.clear();
}

TEST(ByteArrayBuilder, PartsAreJoinedInOrderAndNullDataAddsNothing) {
  byte_array_builder b;
  EXPECT_EQ(b.build().get(), g_value_byte_array_empty);
  b.append('<');
  b.append("abc");
  b.append(nullptr, 5);
  EXPECT_EQ(b.length(), 4u);
  b.append(ByteArray("de", 2));
  b.append_static("fg", 2);
  ByteArray built = b.build();
  EXPECT_EQ(built.bytes(), "<abcdefg");
  EXPECT_FALSE(b.build().same_object(built));  // rebuilt from its one part
  EXPECT_EQ(b.build().bytes(), "<abcdefg");
  b.clear();
  EXPECT_EQ(b.build().get(), g_value_byte_array_empty);
}
