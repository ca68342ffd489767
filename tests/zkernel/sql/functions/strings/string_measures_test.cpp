#include "zkernel/sql/functions/strings/string_measures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "string_nodes.h"
#include "support/error_of.h"
#include "zshared/foundation/hashes/murmur_hash.h"

namespace tqr {
namespace string_measures_test {
namespace {

using test::Call;
using test::IntegerShown;
using test::NullLiteral;
using test::Number;
using test::Text;
using test::Varying;

struct Case {
  char const* name;
  std::function<smart_ptr<I_ENode>()> make;
  char const* expected;
};

void Check(Case const* first, Case const* last) {
  for (Case const* c = first; c != last; ++c) {
    SCOPED_TRACE(c->name);
    smart_ptr<I_ENode> node = c->make();
    EXPECT_EQ(IntegerShown(*node), c->expected);
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
  }
}

TEST(StringMeasures, LengthsCountUtf16UnitsAndNullStaysNull) {
  Case const cases[] = {
      {"abc", [] { return Call<ENode_Func_Length>({Text("abc")}); }, "3"},
      {"empty", [] { return Call<ENode_Func_Length>({Text("")}); }, "0"},
      {"supplementary", [] { return Call<ENode_Func_Length>({Text("\xF0\x9F\x98\x80")}); }, "2"},
      {"NULL", [] { return Call<ENode_Func_Length>({NullLiteral()}); }, "NULL"},
      {"number", [] { return Call<ENode_Func_Length>({Number(-12345)}); }, "6"},
      {"varying", [] { return Call<ENode_Func_Length>({Varying(Text("abcd"))}); }, "4"},
      {"long", [] { return Call<ENode_Func_Length>({Text(std::string(300, 'x').c_str())}); }, "300"},
      {"octets", [] { return Call<ENode_Func_OctetLength>({Text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")}); },
       "10"},
      {"octets NULL", [] { return Call<ENode_Func_OctetLength>({NullLiteral()}); }, "NULL"},
      {"bits", [] { return Call<ENode_Func_BitLength>({Text("a\xC3\xA9")}); }, "24"},
      {"bits NULL", [] { return Call<ENode_Func_BitLength>({NullLiteral()}); }, "NULL"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(StringMeasures, LocateCountsFromTheStartOfTheTextWithoutALocale) {
  Case const cases[] = {
      {"found",
       [] {
         return Call<ENode_Func_Locate>({Text("b"), Text("abcb")});
       },
       "2"},
      {"from 3",
       [] {
         return Call<ENode_Func_Locate>({Text("b"), Text("abcb"), Number(3)});
       },
       "4"},
      {"from 1",
       [] {
         return Call<ENode_Func_Locate>({Text("b"), Text("abcb"), Number(1)});
       },
       "2"},
      {"from 0",
       [] {
         return Call<ENode_Func_Locate>({Text("a"), Text("abcb"), Number(0)});
       },
       "1"},
      {"missing",
       [] {
         return Call<ENode_Func_Locate>({Text("x"), Text("abc")});
       },
       "0"},
      {"negative start",
       [] {
         return Call<ENode_Func_Locate>({Text("b"), Text("abc"), Number(-1)});
       },
       "0"},
      {"NULL start",
       [] {
         return Call<ENode_Func_Locate>({Text("b"), Text("abc"), NullLiteral()});
       },
       "NULL"},
      {"too few left",
       [] {
         return Call<ENode_Func_Locate>({Text("bc"), Text("abc"), Number(3)});
       },
       "0"},
      {"NULL part",
       [] {
         return Call<ENode_Func_Locate>({NullLiteral(), Text("abc")});
       },
       "NULL"},
      {"NULL text",
       [] {
         return Call<ENode_Func_Locate>({Text("b"), NullLiteral()});
       },
       "NULL"},
      {"empty part",
       [] {
         return Call<ENode_Func_Locate>({Text(""), Text("abc")});
       },
       "1"},
      {"empty part from 3",
       [] {
         return Call<ENode_Func_Locate>({Text(""), Text("abc"), Number(3)});
       },
       "3"},
      {"case counts",
       [] {
         return Call<ENode_Func_Locate>({Text("B"), Text("abc")});
       },
       "0"},
      {"numbers",
       [] {
         return Call<ENode_Func_Locate>({Number(3), Number(12345)});
       },
       "3"},
      {"widest start",
       [] {
         return Call<ENode_Func_Locate>({Text("a"), Text("abc"), Number(2147483647)});
       },
       "0"},
      {"varying",
       [] {
         return Call<ENode_Func_Locate>({Varying(Text("c")), Varying(Text("abcabc")), Varying(Number(4))});
       },
       "6"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(StringMeasures, SpansCountTheLeadingRunInOrOutsideTheSet) {
  Case const cases[] = {
      {"in",
       [] {
         return Call<ENode_Func_StrSpn>({Text("aabbc"), Text("ab")});
       },
       "4"},
      {"outside",
       [] {
         return Call<ENode_Func_StrcSpn>({Text("aabbc"), Text("c")});
       },
       "4"},
      {"in empty set",
       [] {
         return Call<ENode_Func_StrSpn>({Text("abc"), Text("")});
       },
       "0"},
      {"outside empty set",
       [] {
         return Call<ENode_Func_StrcSpn>({Text("abc"), Text("")});
       },
       "3"},
      {"NULL text",
       [] {
         return Call<ENode_Func_StrSpn>({NullLiteral(), Text("a")});
       },
       "NULL"},
      {"NULL set",
       [] {
         return Call<ENode_Func_StrcSpn>({Text("a"), NullLiteral()});
       },
       "NULL"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(StringMeasures, MurMurHashIsTheUnsignedHashOfTheTextAndRepeatsRowAfterRow) {
  MurMurHash nothing;
  uint32_t const empty = nothing.Calculate();
  smart_ptr<I_ENode> node = Call<ENode_Func_MurMurHash>({Text("")});
  EXPECT_EQ(node->get_LLong(0), int64_t{empty});
  // Texts until one hash has its top bit set: get_LLong is unsigned, get_Long signed.
  bool topBitSeen = false;
  for (int i = 0; i < 64 && !topBitSeen; ++i) {
    std::string const text = "text " + std::to_string(i);
    SCOPED_TRACE(text);
    node = Call<ENode_Func_MurMurHash>({Varying(Text(text.c_str()))});
    uint32_t const expected = GetMurMurHash(String(text.c_str()));
    EXPECT_EQ(node->get_LLong(0), int64_t{expected});
    EXPECT_EQ(node->get_LLong(0), int64_t{expected}) << "the same text hashes the same again";
    EXPECT_EQ(node->get_Long(0), static_cast<int32_t>(expected));
    topBitSeen = expected >= 0x80000000u;
  }
  EXPECT_TRUE(topBitSeen);
  node = Call<ENode_Func_MurMurHash>({NullLiteral()});
  EXPECT_EQ(IntegerShown(*node), "NULL");
}

TEST(StringMeasures, ArgumentCountsAreCheckedAtPreprocessing) {
  struct CountCase {
    char const* name;
    std::function<smart_ptr<I_ENode>()> make;
    uint32_t code;
    char const* function;
    char const* bound;
  };
  CountCase const cases[] = {
      {"Locate 1", [] { return Call<ENode_Func_Locate>({Text("a")}); }, ERR_METHOD_PARAMS_TOO_FEW, "Locate",
       "2"},
      {"Locate 4",
       [] {
         return Call<ENode_Func_Locate>({Text("a"), Text("a"), Number(1), Number(1)});
       },
       ERR_METHOD_PARAMS_TOO_MUCH, "Locate", "3"},
      {"Length 0", [] { return Call<ENode_Func_Length>({}); }, ERR_METHOD_PARAMS_TOO_FEW, "Char_Length", "1"},
      {"StrSpn 3",
       [] {
         return Call<ENode_Func_StrSpn>({Text("a"), Text("a"), Text("a")});
       },
       ERR_METHOD_PARAMS_TOO_MUCH, "StrSpn", "2"},
  };
  for (CountCase const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.make();
      ADD_FAILURE() << "no error";
    } catch (xMethodError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      EXPECT_EQ(test::Utf8(error.get_Param(1)), c.function);
      EXPECT_EQ(test::Utf8(error.get_Param(2)), c.bound);
    }
  }
}

TEST(StringMeasures, DescriptionsAreTheCatalogues) {
  smart_ptr<ENode_Func_Locate> locate(new ENode_Func_Locate());
  FuncInfo const described = locate->get_Description();
  EXPECT_EQ(described.mName, "Locate");
  EXPECT_EQ(described.mCategory, uint32_t{kFuncCat_String});
  EXPECT_EQ(described.mMinArgs, 2u);
  EXPECT_EQ(described.mMaxArgs, 3u);
  EXPECT_EQ(test::Utf8(described.mParams), "SubStr, Str, Pos = 0");
  EXPECT_EQ(locate->get_SpecialKind(), int32_t{kSpecial_Locate});
  smart_ptr<ENode_Func_Length> length(new ENode_Func_Length());
  EXPECT_EQ(length->get_Description().mName, "Char_Length");
  EXPECT_EQ(length->get_Description().mCategory, uint32_t{kFuncCat_Bitwise});
  EXPECT_EQ(smart_ptr<ENode_Func_OctetLength>(new ENode_Func_OctetLength())->get_Description().mCategory,
            uint32_t{kFuncCat_Trigonometry});
}

}  // namespace
}  // namespace string_measures_test
}  // namespace tqr
