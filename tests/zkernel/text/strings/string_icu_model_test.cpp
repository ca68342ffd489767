#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zkernel/text/strings/string_icu.h"

namespace tqr {
namespace {

std::u16string Text(String_ICU const& s) {
  return s.getBuffer() ? std::u16string(s.getBuffer(), static_cast<size_t>(s.length())) : std::u16string();
}

// Random edits against a std::u16string model; the string must stay
// zero-terminated with length below capacity after every step.
TEST(StringICUModel, RandomEditsMatchTheModel) {
  std::mt19937 rng(12345);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  String_ICU s;
  std::u16string model;
  for (int step = 0; step < 5000; ++step) {
    std::u16string piece(static_cast<size_t>(pick(0, 20)), static_cast<char16_t>(u'a' + pick(0, 25)));
    String_ICU other;
    other.Assign(piece.c_str(), static_cast<int32_t>(piece.size()));
    int len = static_cast<int>(model.size());
    int pos = pick(-3, len + 3);
    int count = pick(-2, 10);
    int cpos = std::clamp(pos, 0, len);
    switch (pick(0, 6)) {
      case 0:
        s.append(other);
        model += piece;
        break;
      case 1:
        s.insert(pos, other);
        model.insert(static_cast<size_t>(cpos), piece);
        break;
      case 2: {
        s.replace(pos, count, other);
        int n = std::clamp(count, 0, len - cpos);
        model.replace(static_cast<size_t>(cpos), static_cast<size_t>(n), piece);
        break;
      }
      case 3:
        if (count == -1) {
          s.remove(pos, -1);
          if (pos <= 0)
            model.clear();
          else if (pos < len)
            model.resize(static_cast<size_t>(pos));
        } else {
          s.remove(pos, count);
          model.erase(static_cast<size_t>(cpos), static_cast<size_t>(std::clamp(count, 0, len - cpos)));
        }
        break;
      case 4:
        s.append(s);  // its own text
        model += model;
        if (model.size() > 4000) {
          s.truncate(100);
          model.resize(100);
        }
        break;
      case 5: {
        bool cut = s.truncate(pos);
        EXPECT_EQ(cut, pos < len);
        if (pos < len) model.resize(static_cast<size_t>(std::max(pos, 0)));
        break;
      }
      case 6: {
        std::unique_ptr<I_String> part(s.mid(pos, count));
        int start = std::max(pos, 0);
        std::u16string expected;
        if (start < len && count != 0 && count >= -1) {
          expected = model.substr(static_cast<size_t>(start),
                                  count == -1 ? std::u16string::npos : static_cast<size_t>(count));
        }
        EXPECT_EQ(Text(static_cast<String_ICU const&>(*part)), expected);
        break;
      }
    }
    ASSERT_EQ(Text(s), model) << "step " << step;
    if (s.getBuffer()) {
      ASSERT_LT(s.length(), s.getCapacity());
      ASSERT_EQ(s.getBuffer()[s.length()], 0);
    }
  }
}

// Texts of every length the object holds inline (each copied in its own
// widths), and longer ones, through every operation that makes, moves or
// hands out a buffer.
TEST(StringICUModel, ShortAndLongTextsKeepTheirUnitsThroughEveryBufferChange) {
  std::vector<int32_t> lengths;
  for (int32_t length = 0; length <= String_ICU::kInlineUnits + 1; ++length) lengths.push_back(length);
  lengths.push_back(40);
  for (int32_t length : lengths) {
    SCOPED_TRACE(length);
    std::u16string model;
    for (int32_t i = 0; i < length; ++i) model += static_cast<char16_t>(u'a' + i % 26);
    String_ICU s(model.data(), length);
    EXPECT_EQ(Text(s), model);
    ASSERT_EQ(s.getBuffer()[length], 0);

    std::unique_ptr<I_String> copy(s.Clone());
    s.setCharAt(0, u'#');
    std::u16string changed = model;
    if (!changed.empty()) changed[0] = u'#';
    EXPECT_EQ(Text(static_cast<String_ICU const&>(*copy)), model) << "a copy shares no buffer";
    EXPECT_EQ(Text(s), changed);

    s.toUpper();
    std::u16string upper = changed;
    for (char16_t& c : upper)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    EXPECT_EQ(Text(s), upper);

    // Growing past the inline room and shrinking back keep the text.
    s.append(s);
    EXPECT_EQ(Text(s), upper + upper);
    s.truncate(length);
    s.Assign(model.data(), length);
    EXPECT_EQ(Text(s), model);

    // A buffer handed over is the caller's heap block, whatever held it.
    String_ICU owner(model.data(), length);
    std::unique_ptr<char16_t[]> taken(owner.getBufferOwnership());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::u16string(taken.get(), static_cast<size_t>(length)), model);
    EXPECT_EQ(taken[length], 0);
    EXPECT_EQ(owner.length(), 0);
    EXPECT_EQ(owner.getBuffer(), nullptr);
    owner.append(u"z", 1);
    EXPECT_EQ(Text(owner), u"z");

    // A buffer asked for by size keeps what is written into it.
    String_ICU filled;
    char16_t* room = filled.getBuffer(length);
    std::copy(model.begin(), model.end(), room);
    EXPECT_EQ(filled.releaseBuffer(length), length);
    EXPECT_EQ(Text(filled), model);
    EXPECT_LT(filled.length(), filled.getCapacity());
  }
}

}  // namespace
}  // namespace tqr
