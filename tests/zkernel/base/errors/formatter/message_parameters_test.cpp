// Marker filling: order, absent parameters, markers past the fourth, and
// parameters that must not be scanned again.
#include "zkernel/base/errors/message_parameters.h"

#include <gtest/gtest.h>

#include "support/kernel_environment.h"

namespace tqr {
namespace message_parameters_test {
namespace {

std::u16string Text(const String& s) {
  return std::u16string(s.c_str(), static_cast<std::size_t>(s.length()));
}

struct Case {
  const char* title;
  const char16_t* text;
  const char16_t* params[4];
  std::u16string_view expected;
};

TEST(MessageParameters, FillsMarkersInOrder) {
  const Case cases[] = {
      {"no marker", u"plain text.", {u"a", u"b", nullptr, nullptr}, u"plain text."},
      {"null text", nullptr, {u"a", nullptr, nullptr, nullptr}, u""},
      {"empty text", u"", {u"a", nullptr, nullptr, nullptr}, u""},
      {"two in order", u"\"%S\" in \"%S\".", {u"c", u"t", nullptr, nullptr}, u"\"c\" in \"t\"."},
      {"absent keeps marker", u"%S and %S", {nullptr, u"two", nullptr, nullptr}, u"%S and two"},
      {"empty is present", u"[%S]", {u"", nullptr, nullptr, nullptr}, u"[]"},
      {"param not rescanned", u"%S/%S", {u"%S", u"x", nullptr, nullptr}, u"%S/x"},
      {"fifth marker stays", u"%S%S%S%S%S", {u"1", u"2", u"3", u"4"}, u"1234%S"},
      {"percent not marker", u"100% of %s %S%", {u"x", nullptr, nullptr, nullptr}, u"100% of %s x%"},
      {"double percent", u"%%S", {u"x", nullptr, nullptr, nullptr}, u"%x"},
      {"lone S", u"S%S", {u"x", nullptr, nullptr, nullptr}, u"Sx"},
      {"non-ascii", u"Таблица \"%S\".", {u"Ёж", nullptr, nullptr, nullptr}, u"Таблица \"Ёж\"."},
  };
  for (const Case& c : cases) {
    const String out =
        SubstituteMessageParameters(c.text, c.params[0], c.params[1], c.params[2], c.params[3]);
    EXPECT_EQ(Text(out), c.expected) << c.title;
  }
}

TEST(MessageParameters, AppendsAfterExistingText) {
  const char16_t* const params[4] = {u"x", nullptr, nullptr, nullptr};
  std::u16string out = u"head:";
  AppendWithMessageParameters(out, u"[%S]", params);
  EXPECT_EQ(out, u"head:[x]");
}

}  // namespace
}  // namespace message_parameters_test
}  // namespace tqr
