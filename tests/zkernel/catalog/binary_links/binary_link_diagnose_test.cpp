// The consistency checks of binary links: a sound link passes every check of
// its cardinality, each kind of damage is reported with the pair it concerns,
// and a storage that cannot be read is reported rather than thrown.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "link_tables_fixture.h"
#include "support/named_schema_objects.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace {

using test::kMany;
using test::kOne;

size_t CountOf(std::string const& text, std::string const& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class LinkDiagnoseTest : public test::LinkTablesTest {
 protected:
  // The report at `level`; the result goes to `sound`.
  static std::string ReportOf(Binary_Link_Imp& link, EVerboseLevel level, bool* sound) {
    String text;
    smart_ptr<I_OStream> out(new String_Stream(text));
    *sound = link.DiagnoseToStream(out.get(), level);
    return text.getBufferUtf8();
  }
  static LinkColumn& Column(BinaryLinkSide* side) { return *dynamic_cast<LinkColumn*>(side); }
};

TEST_F(LinkDiagnoseTest, ASoundLinkPassesEveryCheckOfItsCardinality) {
  struct Case {
    char const* name;
    uint16_t left;
    uint16_t right;
    // Each check with its number of sections (a section names it twice).
    std::vector<std::pair<char const*, size_t>> checks;
  };
  std::vector<Case> const cases = {
      {"one-to-one", kOne, kOne, {{"ColumnCorrespondsToColumn", 2}}},
      {"one-to-many", kOne, kMany, {{"ColumnCorrespondsToIndex", 1}, {"IndexCorrespondsToColumn", 1}}},
      {"many-to-one", kMany, kOne, {{"ColumnCorrespondsToIndex", 1}, {"IndexCorrespondsToColumn", 1}}},
      {"many-to-many", kMany, kMany, {{"IndexCorrespondsToIndex", 2}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Binary_Link_Imp& link = Make(c.left, c.right);
    link.LinkRecords({5, 9});
    link.LinkRecords({c.left == kMany && c.right == kMany ? 5u : 6u, 10});
    bool sound = false;
    std::string const report = ReportOf(link, kVerbose_Normal, &sound);
    EXPECT_TRUE(sound) << report;
    EXPECT_EQ(CountOf(report, "BinaryLink: " + test::Utf8(link.get_LinkName())), 2u) << report;
    for (auto const& [check, sections] : c.checks)
      EXPECT_EQ(CountOf(report, check), 2 * sections) << check << "\n" << report;
    EXPECT_EQ(CountOf(report, "Problems found! "), 0u) << report;
    EXPECT_TRUE(link.DiagnoseToStream(nullptr, kVerbose_Normal));
  }
}

TEST_F(LinkDiagnoseTest, AColumnItemNamingAnotherRecordIsReportedByBothChecks) {
  Binary_Link_Imp& link = Make(kOne, kMany);
  link.LinkRecords({5, 9});
  link.LinkRecords({5, 10});
  Column(link.get_RightStorage()).put_Item(9, 6);
  bool sound = true;
  std::string const report = ReportOf(link, kVerbose_Low, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(report.find("Index [key,value] [9,5] differs from Column [key, value] [9,6].\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Column [key,value] [9,6] is not found in Index.\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("[10,"), std::string::npos) << "the sound pair is not reported\n" << report;
  EXPECT_FALSE(link.DiagnoseToStream(nullptr, kVerbose_Low));
}

TEST_F(LinkDiagnoseTest, EachDamageOfAOneToManyLinkNamesItsPairAlsoWithOrder) {
  struct Case {
    char const* name;
    // Damages the link holding (5, 9) and (5, 10).
    void (*damage)(LinkIndex& left, LinkColumn& right);
    char const* finding;
  };
  Case const cases[] = {
      {"an empty index beside a column with pairs",
       [](LinkIndex& left, LinkColumn&) {
         left.Remove(5, 9);
         left.Remove(5, 10);
       },
       "Index is empty, but column contains [key, value] [9,5].\n"},
      {"an index entry beyond the column",
       [](LinkIndex&, LinkColumn& right) { right.get_File().put_Length(36); },
       "Index key 10 bigger then column length 36.\n"},
      {"an index holding key 0", [](LinkIndex& left, LinkColumn&) { left.Add(0, 3); },
       "Index contains 0 value.\n"},
  };
  for (bool ordered : {false, true})
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ordered ? ", ordered" : ""));
      Binary_Link_Imp& link = Make(kOne, kMany, ordered);
      link.LinkRecords({5, 9});
      link.LinkRecords({5, 10});
      c.damage(*dynamic_cast<LinkIndex*>(link.get_LeftStorage()), Column(link.get_RightStorage()));
      bool sound = true;
      std::string const report = ReportOf(link, kVerbose_Low, &sound);
      EXPECT_FALSE(sound);
      EXPECT_NE(report.find(c.finding), std::string::npos) << report;
      EXPECT_FALSE(link.DiagnoseToStream(nullptr, kVerbose_Low));
    }
}

TEST_F(LinkDiagnoseTest, EachDamageOfAOneToOneLinkNamesItsPair) {
  struct Case {
    char const* name;
    // Damages the link holding (5, 9) and (12, 12).
    void (*damage)(LinkColumn& left, LinkColumn& right);
    char const* finding;
  };
  Case const cases[] = {
      {"a right column of 6 bytes", [](LinkColumn&, LinkColumn& right) { right.get_File().put_Length(6); },
       "Column length 6 not multiple of RecID size.\n"},
      {"a partner that does not point back", [](LinkColumn&, LinkColumn& right) { right.put_Item(9, 4); },
       "Etalon [key,value] [5,9] differs from checked [key, value] [9,4].\n"},
      {"a partner beyond the other column", [](LinkColumn& left, LinkColumn&) { left.put_Item(7, 40); },
       "Etalon column key 40 bigger then checked column length 48.\n"},
      {"the last item of the column names no record",
       [](LinkColumn& left, LinkColumn& right) {
         left.put_Item(12, 30);
         right.put_Item(30, 12);
       },
       "No RecID 30 in table rights for [12,30] column pair.\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Binary_Link_Imp& link = Make(kOne, kOne);
    link.LinkRecords({5, 9});
    link.LinkRecords({12, 12});
    c.damage(Column(link.get_LeftStorage()), Column(link.get_RightStorage()));
    bool sound = true;
    std::string const report = ReportOf(link, kVerbose_Low, &sound);
    EXPECT_FALSE(sound);
    EXPECT_NE(report.find(c.finding), std::string::npos) << report;
  }
}

TEST_F(LinkDiagnoseTest, WithoutAStreamTheFirstFailedStepEndsTheChecks) {
  Binary_Link_Imp& link = Make(kMany, kMany);
  link.LinkRecords({5, 9});
  // The left index loses its pair: both cross checks fail.
  dynamic_cast<LinkIndex*>(link.get_LeftStorage())->Remove(5, 9);
  bool sound = true;
  std::string const report = ReportOf(link, kVerbose_Low, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(report.find("Etalon [key,value] [5,9] is not found in checked index.\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Checked index is not empty.\n"), std::string::npos) << report;
  EXPECT_FALSE(link.DiagnoseToStream(nullptr, kVerbose_Low));
}

TEST_F(LinkDiagnoseTest, AnUnreadableIndexIsReportedNotThrown) {
  Binary_Link_Imp& link = Make(kOne, kMany);
  for (uint32_t right = 1; right <= 12; ++right) link.LinkRecords({5, right});
  int32_t const id = link.get_ID();
  link.Close();
  // The index's only data page claims no entry.
  smart_ptr<I_File> file = MakeBinaryLinkFile({mDatabase->get_Storage(), kStorage_Default, id, false, false},
                                              kBinaryLinkLeftIndex);
  file->Open();
  std::array<uint8_t, 4> const zero{};
  file->Write(zero.data(), 12288, 4);
  file->Close();
  link.Open();
  bool sound = true;
  std::string report;
  EXPECT_NO_THROW(report = ReportOf(link, kVerbose_High, &sound));
  EXPECT_FALSE(sound);
  EXPECT_NE(report.find("Problems found! "), std::string::npos) << report;
  EXPECT_NE(report.find("Error: "), std::string::npos) << "the index's error is reported\n" << report;
  EXPECT_FALSE(link.DiagnoseToStream(nullptr, kVerbose_High));
}

TEST_F(LinkDiagnoseTest, AClosedLinkIsNotSound) {
  Binary_Link_Imp& link = Make(kOne, kMany);
  link.Close();
  bool sound = true;
  std::string const report = ReportOf(link, kVerbose_Low, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(report.find("not open"), std::string::npos) << report;
}

}  // namespace
}  // namespace tqr
