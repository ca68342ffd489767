// Marker filling: order, absent parameters, markers past the fourth, and
// parameters that must not be scanned again.
#include "zkernel/errors/message_parameters.h"

#include <gtest/gtest.h>

namespace tqr {
namespace {

struct Case {
    const char* title;
    std::u16string_view text;
    const char16_t* params[4];
    std::u16string_view expected;
};

TEST(MessageParameters, FillsMarkersInOrder) {
    const Case cases[] = {
        {"no marker", u"plain text.", {u"a", u"b", nullptr, nullptr}, u"plain text."},
        {"empty text", u"", {u"a", nullptr, nullptr, nullptr}, u""},
        {"two in order", u"\"%S\" in \"%S\".", {u"c", u"t", nullptr, nullptr}, u"\"c\" in \"t\"."},
        {"absent keeps marker", u"%S and %S", {nullptr, u"two", nullptr, nullptr}, u"%S and two"},
        {"empty is present", u"[%S]", {u"", nullptr, nullptr, nullptr}, u"[]"},
        {"param not rescanned", u"%S/%S", {u"%S", u"x", nullptr, nullptr}, u"%S/x"},
        {"fifth marker stays", u"%S%S%S%S%S", {u"1", u"2", u"3", u"4"}, u"1234%S"},
        {"percent not marker", u"100% of %s %S%", {u"x", nullptr, nullptr, nullptr}, u"100% of %s x%"},
        {"double percent", u"%%S", {u"x", nullptr, nullptr, nullptr}, u"%x"},
        {"marker at edges", u"%S mid %S", {u"<", u">", nullptr, nullptr}, u"< mid >"},
        {"non-ascii", u"Таблица \"%S\".", {u"Ёж", nullptr, nullptr, nullptr}, u"Таблица \"Ёж\"."},
    };
    for (const Case& c : cases) {
        std::u16string out = u"prefix:";
        AppendWithMessageParameters(out, c.text, c.params);
        EXPECT_EQ(out, u"prefix:" + std::u16string(c.expected)) << c.title;
    }
}

}  // namespace
}  // namespace tqr
