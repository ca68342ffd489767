// FORMAT with format arguments that vary from record to record: each record
// is formatted by its own arguments, never by those of the first record.
#include "zkernel/sql/functions/formatting/enode_func_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../strings/string_nodes.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"

namespace tqr {
namespace {

using test::Call;
using test::Text;

// The text of record n is the n-th of its texts.
class RecordTexts final : public ENode {
 public:
  explicit RecordTexts(std::vector<std::string> texts) : ENode(kENode_Plain), mTexts(std::move(texts)) {
    mResultType = kResult_STRING;
  }
  RecordTexts(RecordTexts const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RecordTexts(*this)); }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  String get_String(uint32_t record, int32_t) override {
    mIsNull = false;
    return String(mTexts.at(record - 1).c_str());
  }
  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  int32_t CalcStringLength(uint32_t) override { return 64; }

 private:
  std::vector<std::string> mTexts;
};

smart_ptr<I_ENode> PerRecord(std::vector<std::string> texts) {
  return smart_ptr<I_ENode>(new RecordTexts(std::move(texts)));
}

TEST(Format, EachRecordIsFormattedByItsOwnFormatArguments) {
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mPattern;
    smart_ptr<I_ENode> mType;
    std::vector<std::string> mExpected;
  };
  Case const cases[] = {
      {"the format type",
       Text(""),
       PerRecord({"kNumberFormat", "kPercentageFormat", "kNumberFormat"}),
       {"0.25", "25%", "0.25"}},
      {"the pattern", PerRecord({"0.0", "0.000", "0.0"}), Text("kNumberFormat"), {"0.2", "0.250", "0.2"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> const quarter(new ENode_Double(0.25));
    smart_ptr<I_ENode> const node = Call<ENode_Func_Format>({quarter, c.mPattern, c.mType, Text("en")});
    for (uint32_t record = 1; record <= c.mExpected.size(); ++record) {
      SCOPED_TRACE("record " + std::to_string(record));
      EXPECT_EQ(test::Evaluated(*node, record), "'" + c.mExpected[record - 1] + "'");
    }
  }
}

TEST(Format, AnUnknownFormatTypeIsRefusedWhereverItIsRead) {
  EXPECT_EQ(test::ErrorOf([] {
              Call<ENode_Func_Format>({test::Number(1), Text(""), Text("kNoSuch")});
            }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED})
      << "a constant one at preprocessing";
  smart_ptr<I_ENode> const node = Call<ENode_Func_Format>(
      {test::Number(1), Text(""), PerRecord({"kNumberFormat", "kNoSuch"}), Text("en")});
  EXPECT_EQ(test::Evaluated(*node, 1), "'1'");
  EXPECT_EQ(test::ErrorOf([&] { node->get_String(2, -1); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
}

}  // namespace
}  // namespace tqr
