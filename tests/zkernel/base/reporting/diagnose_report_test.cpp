// Sections of a diagnose report: what each level prints at each verbosity,
// the summary by result, and failed sections that must not stay silent.
#include "zkernel/base/reporting/diagnose_report.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace {

std::string const kBanner(75, '*');

struct Case {
  char const* name;
  int32_t verbosity;
  int32_t level;
  char const* title;
  int32_t result;  // -1: never set
  std::string expected;
};

std::string Report(Case const& c) {
  String text;
  {
    DiagnoseReport section(smart_ptr<I_OStream>(new String_Stream(text)), c.verbosity, c.level,
                           String(c.title));
    if (c.result != DiagnoseReport::kResultUnset) section.mResult = c.result;
  }
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

TEST(DiagnoseReport, SectionsPrintAsFarAsTheVerbosityShowsThem) {
  Case const cases[] = {
      {"passing level 3 at verbosity 0", 0, 3, "Field: f", 1, ""},
      {"failing level 3 at verbosity 0", 0, 3, "Field: f", 0, ""},
      {"failing level 2 at verbosity 0", 0, 2, "Table: t", 0,
       kBanner + "\nTable: t\n" + kBanner + "\n\n\nProblems found!  ( Table: t )\n\n"},
      {"passing level 2 at verbosity 0", 0, 2, "Table: t", 1, ""},
      {"passing level 1 at verbosity 0", 0, 1, "VolumeOnFile: v", 1,
       kBanner + "\nVolumeOnFile: v\n" + kBanner + "\n\n\nAll right!  ( VolumeOnFile: v )\n\n"},
      {"passing level 3 at verbosity 2", 2, 3, "Field: f", 1,
       "==========> Field: f\n\nAll right!  ( Field: f )\n\n"},
      {"failing level 4 at verbosity 2", 2, 4, "Page 7", 0,
       ".....> Page 7\n\nProblems found!  ( Page 7 )\n\n"},
      {"passing level 4 at verbosity 3", 3, 4, "Page 7", 1, ".....> Page 7\n\nAll right!  ( Page 7 )\n\n"},
      {"level 1 without a result", 0, 1, "Db", -1, kBanner + "\nDb\n" + kBanner + "\n\n"},
      {"level 1 without a title", 0, 1, "", 1, "\nAll right! "},
      {"level 3 without a title", 4, 3, "", 0, "\nProblems found! "},
      {"level 5 never shows", 4, 5, "x", 0, ""},
  };
  for (Case const& c : cases) EXPECT_EQ(Report(c), c.expected) << c.name;
}

TEST(DiagnoseReport, ANullStreamPrintsNothing) {
  DiagnoseReport section(nullptr, 4, 1, String("Db"));
  section.mResult = 0;
}

}  // namespace
}  // namespace tqr
