// The result forms of a SELECT statement refused before anything runs: a
// mix of two forms by the mix, a single form by its name.
#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql::test {
namespace {

TEST(SelectResultForms, AreRefusedWhenPrepared) {
  struct Case {
    char const* name;
    int32_t xml;
    bool json;
    bool report;
    char const* message;
  } const cases[] = {
      {"xml and report", Node_Select::kXmlRaw, false, true,
       "\"'FOR XML' can not be mixed with 'FOR REPORT'\" is not supported."},
      {"json and report", Node_Select::kXmlNone, true, true,
       "\"'FOR JSON' can not be mixed with 'FOR REPORT'\" is not supported."},
      {"json and xml", Node_Select::kXmlAuto, true, false,
       "\"'FOR JSON' can not be mixed with 'FOR XML'\" is not supported."},
      {"report", Node_Select::kXmlNone, false, true, "\"FOR REPORT\" is not supported."},
      {"xml", Node_Select::kXmlAuto, false, false, "\"FOR XML\" is not supported."},
      {"json", Node_Select::kXmlNone, true, false, "\"FOR JSON\" is not supported."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Node_Select> select(new Node_Select(nullptr));
    select->mXmlMode = c.xml;
    select->mForJson = c.json;
    if (c.report) select->put_Report(String(u"p"), String(u"r"), Node_Select::kPdf, nullptr, nullptr, false);
    SqlEnvironment environment(nullptr, String(u"select"), nullptr, nullptr);
    try {
      select->PreprocessSql(environment);
      ADD_FAILURE() << "prepared";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()), c.message);
    }
  }
}

}  // namespace
}  // namespace tqr::zsql::test
