// A converter opened under an ambiguous encoding alias is reported as a
// warning while warnings are on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/encoding/converter.h"

namespace tqr {
namespace {

TEST(ConverterWarning, AnAmbiguousAliasIsReportedWhileWarningsAreOn) {
  struct Case {
    char const* name;
    bool listen;
    uint32_t warnings;
  } const cases[] = {
      {"Shift_JIS", true, 1}, {"Shift_JIS", false, 0}, {"UTF-8", true, 0}, {"no-such-name", true, 0}};
  for (Case const& c : cases) {
    smart_ptr<StringList> warnings(new StringList());
    InitQueryOptions(warnings, nullptr, nullptr);
    if (!c.listen) gWarningsMode.Set(0);
    std::unique_ptr<I_Converter> converter(CreateConverter(c.name));
    EXPECT_NE(converter, nullptr) << c.name;
    ASSERT_EQ(warnings->get_Count(), c.warnings) << c.name << (c.listen ? " listened to" : " unheard");
    if (c.warnings) {
      EXPECT_EQ(std::string(warnings->get_ItemAt(1).getBufferUtf8()),
                std::string("ICU ambiguous alias warning for encoding: ") + c.name + " : ");
    }
    InitQueryOptions(nullptr, nullptr, nullptr);
  }
}

}  // namespace
}  // namespace tqr
