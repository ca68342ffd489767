// Where ICU's character break iterator ends the grapheme clusters of a
// piece of text. Each thread opens one iterator at its first use and keeps
// it: opening one costs far more than the text it is asked about.
#pragma once

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstddef>
#include <string_view>

namespace ZCLI {

class ZCLI_CharacterBreaks {
 public:
  static ZCLI_CharacterBreaks& ofThisThread();

  ZCLI_CharacterBreaks(ZCLI_CharacterBreaks const&) = delete;
  ZCLI_CharacterBreaks& operator=(ZCLI_CharacterBreaks const&) = delete;
  ~ZCLI_CharacterBreaks();

  // The text is borrowed until the next one is set; its start begins a
  // cluster, and so does its end.
  void setText(std::u16string_view text);
  void setText(std::string_view text);
  // The end of the next cluster, in units of the text from its start; the
  // text's size once there is none.
  size_t next();

 private:
  ZCLI_CharacterBreaks();

  UBreakIterator* mIterator = nullptr;
  UText mUtf8 = UTEXT_INITIALIZER;
  size_t mSize = 0;
};

}  // namespace ZCLI
