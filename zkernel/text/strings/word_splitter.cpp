#include "zkernel/text/strings/word_splitter.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "zkernel/text/strings/locale_icu.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

namespace {

// Calls `visit` with every segment between two boundaries.
template <class Visit>
void ForEachSegment(I_Localizable* localizable, std::u16string_view text, Visit visit) {
  smart_ptr<I_BreakIterator> breaker(CreateBreakIterator(localizable));
  char16_t const* first = text.data();
  breaker->SetText(first, first + text.size());
  int from = breaker->First();
  if (from < 0) return;
  for (int to = breaker->Next(); to >= 0; from = to, to = breaker->Next()) {
    if (to <= from || static_cast<size_t>(to) > text.size()) break;
    visit(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
  }
}

bool StartsWord(std::u16string_view segment) {
  return !segment.empty() && u_isalnum(segment.front());
}

}  // namespace

WordSplitter::WordSplitter(I_Localizable* localizable, uint32_t ignoreLength, std::u16string_view ignoreWords)
    : mLocalizable(localizable), mIgnoreLength(ignoreLength) {
  mIgnoreWords = RawWords(ignoreWords);
}

WordSplitter::~WordSplitter() = default;

std::vector<std::u16string> WordSplitter::RawWords(std::u16string_view text) const {
  std::vector<std::u16string> words;
  ForEachSegment(mLocalizable.get(), text, [&](std::u16string_view segment) {
    if (StartsWord(segment)) words.emplace_back(CutKey(segment));
  });
  return words;
}

bool WordSplitter::IsIgnored(std::u16string_view word) const {
  if (word.size() <= mIgnoreLength) return true;
  return std::find(mIgnoreWords.begin(), mIgnoreWords.end(), word) != mIgnoreWords.end();
}

int WordSplitter::Collate(std::u16string_view a, std::u16string_view b) const {
  I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
  return pzu_strcoll_uu(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                        collator);
}

WordKeys WordSplitter::Split(std::u16string_view text) const {
  WordKeys result;
  std::vector<std::u16string> words = RawWords(text);
  if (words.empty()) {
    result.mKeys.emplace_back(CutKey(text));
    return result;
  }
  result.mByWords = true;
  std::erase_if(words, [this](std::u16string const& word) { return IsIgnored(word); });
  if (words.empty()) {
    result.mKeys.emplace_back();
    return result;
  }
  // Stable, so that of words collating equal the first in the text is kept.
  std::stable_sort(words.begin(), words.end(),
                   [this](std::u16string const& a, std::u16string const& b) { return Collate(a, b) < 0; });
  for (std::u16string& word : words)
    if (result.mKeys.empty() || Collate(result.mKeys.back(), word) != 0)
      result.mKeys.push_back(std::move(word));
  return result;
}

uint32_t WordSplitter::CountWords(std::u16string_view text) const {
  uint32_t count = 0;
  ForEachSegment(mLocalizable.get(), text,
                 [&](std::u16string_view segment) { count += StartsWord(segment); });
  return count;
}

}  // namespace tqr
