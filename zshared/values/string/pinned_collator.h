// A scope guard that pins a text value's collator while many texts are
// weighed by it.
#pragma once

#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

// For its scope, a text value weighs texts under its locale's collator found
// once (put_PinnedCollator); nothing for any other value, or a locale without
// a collator of its own.
class StPinnedCollator {
 public:
  explicit StPinnedCollator(I_Value* value) {
    Value_string* text = AsValueString(value);
    I_Localizable* locale = text ? text->get_Localizable() : nullptr;
    mCollator = locale ? locale->get_Collator() : nullptr;
    if (!mCollator) return;
    mText = text;
    mText->put_PinnedCollator(mCollator);
  }
  ~StPinnedCollator() {
    if (mText) mText->put_PinnedCollator(nullptr);
  }
  StPinnedCollator(const StPinnedCollator&) = delete;
  StPinnedCollator& operator=(const StPinnedCollator&) = delete;
  // Null when none is pinned.
  I_Collator* get_Collator() const { return mCollator; }

 private:
  Value_string* mText = nullptr;
  I_Collator* mCollator = nullptr;
};

}  // namespace tqr
