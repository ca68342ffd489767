// REGEX_REPLACE runs a user's pattern under the same match-step limit as
// REGEX: a runaway pattern is refused with a typed error instead of holding
// the engine, in the constant and the per-record forms, and the node answers
// again afterwards.
#include <gtest/gtest.h>

#include <string>

#include "string_nodes.h"
#include "support/error_of.h"
#include "zkernel/sql/functions/strings/string_transforms.h"
#include "zkernel/sql/predicates/pattern/regex_predicate.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace regex_replace_limit_test {
namespace {

using test::Call;
using test::ErrorOf;
using test::Evaluated;
using test::Text;
using test::Varying;

// Nested repetition over a text that almost matches: exponential backtracking.
std::string const kRunaway = std::string(40, 'a') + "!";

ENode_Func_RegExReplace& Replace(smart_ptr<I_ENode> const& node) {
  auto* replace = dynamic_cast<ENode_Func_RegExReplace*>(node.get());
  if (!replace) throw xInternalError(ERR_INTERNAL_ERROR, u"not REGEX_REPLACE");
  return *replace;
}

TEST(RegExReplaceLimit, ARunawayPatternIsRefusedInBothFormsAndTheNodeAnswersAgain) {
  for (bool varying : {false, true}) {
    SCOPED_TRACE(varying ? "per-record pattern" : "constant pattern");
    auto arg = [varying](char const* text) { return varying ? Varying(Text(text)) : Text(text); };
    smart_ptr<I_ENode> node =
        Call<ENode_Func_RegExReplace>({Varying(Text(kRunaway.c_str())), arg("(a+)+$"), arg("x")});
    EXPECT_EQ(Replace(node).get_TimeLimit(), kRegExTimeLimit) << "the limit of REGEX";
    Replace(node).put_TimeLimit(1);
    EXPECT_EQ(ErrorOf([&] { node->get_String(0, -1); }), ERR_METHOD_OUT_OF_RANGE);
    std::u16string buffer(64, u'#');
    EXPECT_EQ(ErrorOf([&] { node->CopyString(0, buffer.data(), 63); }), ERR_METHOD_OUT_OF_RANGE);

    // The copy keeps the limit.
    smart_ptr<I_ENode> copy = node->CloneENode();
    copy->Preprocess(nullptr);
    EXPECT_EQ(Replace(copy).get_TimeLimit(), 1);
    EXPECT_EQ(ErrorOf([&] { copy->get_String(0, -1); }), ERR_METHOD_OUT_OF_RANGE);

    // Within the limit the same pattern still replaces.
    smart_ptr<I_ENode> quick = Call<ENode_Func_RegExReplace>({Varying(Text("aaa")), arg("(a+)+$"), arg("x")});
    Replace(quick).put_TimeLimit(1);
    EXPECT_EQ(Evaluated(*quick), "'x'");
  }
}

}  // namespace
}  // namespace regex_replace_limit_test
}  // namespace tqr
