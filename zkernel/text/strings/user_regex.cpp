#include "zkernel/text/strings/user_regex.h"

#include <unicode/uregex.h>

#include <utility>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

char16_t const* UnitsOf(std::u16string_view text) {
  return text.empty() ? u"" : text.data();
}

ERegexOutcome OutcomeOf(UErrorCode status) {
  if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) return kRegex_Runaway;
  return kRegex_Failed;
}

}  // namespace

UserRegex::~UserRegex() {
  if (mRegex) uregex_close(mRegex);
}

UserRegex::UserRegex(UserRegex&& other) noexcept
    : mRegex(std::exchange(other.mRegex, nullptr)), mPattern(std::move(other.mPattern)) {}

UserRegex& UserRegex::operator=(UserRegex&& other) noexcept {
  if (this != &other) {
    if (mRegex) uregex_close(mRegex);
    mRegex = std::exchange(other.mRegex, nullptr);
    mPattern = std::move(other.mPattern);
  }
  return *this;
}

bool UserRegex::Compile(std::u16string_view pattern, int32_t timeLimit) {
  if (mRegex) uregex_close(mRegex);
  mRegex = nullptr;
  mPattern.assign(pattern);
  UErrorCode status = U_ZERO_ERROR;
  // The library refuses a length of 0 but compiles the empty expression when
  // it is given as a terminated text.
  int32_t const length = pattern.empty() ? -1 : static_cast<int32_t>(pattern.size());
  URegularExpression* regex = uregex_open(UnitsOf(pattern), length, 0, nullptr, &status);
  if (U_SUCCESS(status) && regex) uregex_setTimeLimit(regex, timeLimit, &status);
  if (U_FAILURE(status) || !regex) {
    if (regex) uregex_close(regex);
    return false;
  }
  mRegex = regex;
  return true;
}

bool UserRegex::put_TimeLimit(int32_t limit) {
  if (!mRegex) return false;
  UErrorCode status = U_ZERO_ERROR;
  uregex_setTimeLimit(mRegex, limit, &status);
  return U_SUCCESS(status);
}

ERegexOutcome UserRegex::Find(std::u16string_view text) {
  if (!mRegex) return kRegex_Failed;
  UErrorCode status = U_ZERO_ERROR;
  uregex_setText(mRegex, UnitsOf(text), static_cast<int32_t>(text.size()), &status);
  bool const found = uregex_find(mRegex, 0, &status) != 0;
  UErrorCode const searched = status;
  // The expression keeps no pointer into a text that is about to go.
  status = U_ZERO_ERROR;
  uregex_setText(mRegex, u"", 0, &status);
  if (U_FAILURE(searched)) return OutcomeOf(searched);
  return found ? kRegex_Found : kRegex_NotFound;
}

ERegexOutcome UserRegex::ReplaceAll(std::u16string_view text, std::u16string_view replacement,
                                    std::u16string& result) {
  if (!mRegex) return kRegex_Failed;
  UErrorCode status = U_ZERO_ERROR;
  uregex_setText(mRegex, UnitsOf(text), static_cast<int32_t>(text.size()), &status);
  result.resize(text.size());
  for (;;) {
    int32_t const length =
        uregex_replaceAll(mRegex, UnitsOf(replacement), static_cast<int32_t>(replacement.size()),
                          result.data(), static_cast<int32_t>(result.size()), &status);
    // Too small a room: the length needed is known, and the search runs again.
    if (status == U_BUFFER_OVERFLOW_ERROR && length > static_cast<int32_t>(result.size())) {
      result.resize(static_cast<size_t>(length));
      status = U_ZERO_ERROR;
      continue;
    }
    // A result exactly filling the room is complete without its terminator.
    if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
    UErrorCode const replaced = status;
    status = U_ZERO_ERROR;
    uregex_setText(mRegex, u"", 0, &status);
    if (U_FAILURE(replaced)) return OutcomeOf(replaced);
    result.resize(static_cast<size_t>(length));
    return kRegex_Found;
  }
}

UserRegex CompileSearchRegex(String const& pattern) {
  UserRegex regex;
  if (!regex.Compile(pattern.view())) {
    String message(u"Wrong regular expression: ");
    message += pattern;
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, message.c_str());
  }
  return regex;
}

bool SearchRegexMatches(UserRegex& regex, String const& value) {
  ERegexOutcome const outcome = regex.Find(value.view());
  if (outcome == kRegex_Found || outcome == kRegex_NotFound) return outcome == kRegex_Found;
  String message(u"Regular expression too complex for a value: ");
  std::u16string_view const pattern = regex.get_Pattern();
  message += String(pattern.data(), static_cast<int32_t>(pattern.size()));
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, message.c_str());
}

}  // namespace tqr
