#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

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

}  // namespace
}  // namespace tqr
