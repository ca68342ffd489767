// SharedText: a statement's text, made once and never changed, held by every
// environment and cursor of its runs. A copy takes a count instead of the
// text: a statement's text passes through an environment, its nested
// environments and the cursor it leaves, and each of them copied it before.
//
// A holder's text cannot be changed while another holder shares it, only
// replaced by another holder: a kept prepared statement, a view or a
// procedure that shares the text of a run keeps it whole whatever the others
// do. The count is atomic: a cursor may be released on another thread than
// the one that ran its statement.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "zkernel/base/context/pooled_blocks.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class SharedText {
 public:
  SharedText() = default;
  // A text of its own, taken over (no conversion marker: a String stands
  // wherever a statement's text is given).
  SharedText(String text)  // NOLINT(google-explicit-constructor)
      : mHolder(text.isEmpty() ? nullptr : new Holder(std::move(text))) {}
  SharedText(SharedText const& other) noexcept : mHolder(other.mHolder) {
    if (mHolder) mHolder->mCount.fetch_add(1, std::memory_order_relaxed);
  }
  SharedText(SharedText&& other) noexcept : mHolder(std::exchange(other.mHolder, nullptr)) {}
  SharedText& operator=(SharedText const& other) noexcept {
    SharedText(other).Swap(*this);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    SharedText(std::move(other)).Swap(*this);
    return *this;
  }
  ~SharedText() {
    if (mHolder && mHolder->mCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mHolder;
  }

  // Holds `text`: in this holder's own block and buffer when nothing else
  // shares them any more (the runs and cursors of its last text are gone),
  // else in new ones. A caller that runs one text after another keeps one
  // block and one buffer for all of them instead of making and freeing both
  // for every text.
  void Reuse(String const& text) {
    if (text.isEmpty()) {
      *this = SharedText();
    } else if (mHolder && mHolder->mCount.load(std::memory_order_acquire) == 1) {
      // No other holder: nobody can take a count while this one changes it.
      mHolder->mText.setTo(text);
    } else {
      *this = SharedText(String(text));
    }
  }

  String const& get() const { return mHolder ? mHolder->mText : String::sEmpty(); }
  operator String const&() const { return get(); }  // NOLINT(google-explicit-constructor)
  friend bool operator==(SharedText const& a, SharedText const& b) { return a.get() == b.get(); }

 private:
  struct Holder : PooledBlocks {
    explicit Holder(String text) : mText(std::move(text)) {}
    // Changed only by Reuse, while its one holder is the only one.
    String mText;
    std::atomic<uint32_t> mCount{1};
  };
  void Swap(SharedText& other) noexcept { std::swap(mHolder, other.mHolder); }

  Holder* mHolder = nullptr;
};

}  // namespace tqr::zsql
