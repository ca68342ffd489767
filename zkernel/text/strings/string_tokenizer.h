// The inputs of a text split: a separator, the text, the number of pieces
// wanted and whether to split at every separator. The list and JSON path
// functions of the expression layer do the splitting.
#pragma once

#include <cstdint>
#include <utility>

#include "zshared/foundation/strings/string.h"

namespace tqr {

class StringTokenizer {
 public:
  StringTokenizer() = default;
  StringTokenizer(String separator, String text, bool splitAll, int32_t count)
      : mSeparator(std::move(separator)), mText(std::move(text)), mCount(count), mSplitAll(splitAll) {}

  String const& get_Separator() const { return mSeparator; }
  String const& get_Text() const { return mText; }
  int32_t get_Count() const { return mCount; }
  bool get_SplitAll() const { return mSplitAll; }

 private:
  String mSeparator;
  String mText;
  int32_t mCount = 0;
  bool mSplitAll = false;
};

}  // namespace tqr
