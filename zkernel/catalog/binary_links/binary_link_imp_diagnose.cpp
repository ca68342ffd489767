// The consistency checks of a binary link: each pair is kept on both sides
// (binary_link_storage.h), so every side is read against the other and
// every partner against its table.
#include <functional>
#include <vector>

#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

constexpr uint32_t kItemSize = 4;
// The level of the link's own section and of each check's.
constexpr int32_t kLinkSection = 2;
constexpr int32_t kCheckSection = 3;

// Writes the finding when the report shows findings.
class Findings {
 public:
  Findings(I_OStream* stream, int32_t level) : mStream(level >= 1 ? stream : nullptr) {}

  template <class... Parts>
  void Add(Parts const&... parts) {
    mFound = true;
    if (mStream) (Put(parts), ...);
  }
  bool get_Sound() const { return !mFound; }

 private:
  void Put(char const* text) { mStream->put(text); }
  void Put(String const& text) { mStream->put(text.c_str(), static_cast<int>(text.length())); }
  void Put(uint64_t number) {
    String text;
    text.setULLong(number);
    Put(text);
  }
  void Put(uint32_t number) { Put(uint64_t{number}); }

  I_OStream* mStream;
  bool mFound = false;
};

uint64_t ItemCount(LinkColumn& column) {
  return column.get_File().get_Length() / kItemSize;
}

void CheckLength(LinkColumn& column, Findings& findings) {
  uint64_t const length = column.get_File().get_Length();
  if (length % kItemSize != 0) findings.Add("Column length ", length, " not multiple of RecID size.\n");
}

bool Holds(I_Set const* set, uint32_t item) {
  return set && set->Include(item);
}

}  // namespace

bool Binary_Link_Imp::ColumnCorrespondsToColumn(LinkColumn& checked, I_TableEx& table, LinkColumn& etalon,
                                                I_OStream* stream, int32_t level) {
  DiagnoseReport section(smart_ptr<I_OStream>(stream), level, kCheckSection,
                         String("ColumnCorrespondsToColumn"));
  Findings findings(stream, level);
  CheckLength(checked, findings);
  uint64_t const checkedLength = checked.get_File().get_Length();
  uint64_t const items = ItemCount(etalon);
  for (uint64_t f = 1; f <= items; ++f) {
    uint32_t const g = etalon.Item(static_cast<uint32_t>(f));
    if (g == 0) continue;
    if (checkedLength < uint64_t{g} * kItemSize) {
      findings.Add("Etalon column key ", g, " bigger then checked column length ", checkedLength, ".\n");
      continue;
    }
    uint32_t const h = checked.Item(g);
    if (h != f)
      findings.Add("Etalon [key,value] [", f, ",", g, "]", " differs from checked [key, value] [", g, ",", h,
                   "].\n");
    if (!table.get_RecordExists(h))
      findings.Add("No RecID ", h, " in table ", table.get_Name(), " for [", f, ",", h, "] column pair.\n");
  }
  section.mResult = findings.get_Sound() ? 1 : 0;
  return findings.get_Sound();
}

bool Binary_Link_Imp::ColumnCorrespondsToIndex(LinkColumn& column, I_TableEx& table, LinkIndex& index,
                                               I_OStream* stream, int32_t level) {
  DiagnoseReport section(smart_ptr<I_OStream>(stream), level, kCheckSection,
                         String("ColumnCorrespondsToIndex"));
  Findings findings(stream, level);
  CheckLength(column, findings);
  uint64_t const length = column.get_File().get_Length();
  bool empty = true;
  index.ForEachEntry([&](uint32_t o, uint32_t h) {
    empty = false;
    if (length < uint64_t{h} * kItemSize) {
      findings.Add("Index key ", h, " bigger then column length ", length, ".\n");
      return;
    }
    uint32_t const w = column.Item(h);
    if (w != o)
      findings.Add("Index [key,value] [", h, ",", o, "]", " differs from Column [key, value] [", h, ",", w,
                   "].\n");
    if (!table.get_RecordExists(w))
      findings.Add("No RecID ", w, " in table ", table.get_Name(), " for [", h, ",", w, "] column pair.\n");
  });
  if (empty) {
    uint64_t const items = ItemCount(column);
    for (uint64_t m = 1; m <= items; ++m)
      if (uint32_t const item = column.Item(static_cast<uint32_t>(m)); item != 0)
        findings.Add("Index is empty, but column contains [key, value] [", m, ",", item, "].\n");
  }
  section.mResult = findings.get_Sound() ? 1 : 0;
  return findings.get_Sound();
}

bool Binary_Link_Imp::IndexCorrespondsToColumn(LinkIndex& index, I_TableEx& table, LinkColumn& column,
                                               I_OStream* stream, int32_t level) {
  DiagnoseReport section(smart_ptr<I_OStream>(stream), level, kCheckSection,
                         String("IndexCorrespondsToColumn"));
  Findings findings(stream, level);
  uint32_t const bound = table.get_PhysicalRecordCount();
  uint64_t const items = ItemCount(column);
  bool zeroLooked = false;
  for (uint64_t i = 1; i <= items; ++i) {
    uint32_t const h = column.Item(static_cast<uint32_t>(i));
    if (h == 0) {
      // One line for the index, however many items are empty. The index's
      // look-ups take key 0 for "no record" and find nothing under it, so
      // its entries are walked.
      if (!zeroLooked) {
        zeroLooked = true;
        bool zeroKey = false;
        index.ForEachEntry([&](uint32_t key, uint32_t) { zeroKey = zeroKey || key == 0; });
        if (zeroKey) findings.Add("Index contains 0 value.\n");
      }
      continue;
    }
    smart_ptr<I_Set> partners = index.Partners(h, bound);
    if (!Holds(partners.get(), static_cast<uint32_t>(i)))
      findings.Add("Column [key,value] [", i, ",", h, "]", " is not found in Index.\n");
    if (!table.get_RecordExists(static_cast<uint32_t>(i)))
      findings.Add("No RecID ", i, " in table ", table.get_Name(), " for [", h, ",", i, "] index pair.\n");
  }
  section.mResult = findings.get_Sound() ? 1 : 0;
  return findings.get_Sound();
}

bool Binary_Link_Imp::IndexCorrespondsToIndex(LinkIndex& checked, I_TableEx& table, LinkIndex& etalon,
                                              I_OStream* stream, int32_t level) {
  DiagnoseReport section(smart_ptr<I_OStream>(stream), level, kCheckSection,
                         String("IndexCorrespondsToIndex"));
  Findings findings(stream, level);
  uint32_t const bound = table.get_PhysicalRecordCount();
  bool empty = true;
  etalon.ForEachEntry([&](uint32_t k, uint32_t f) {
    empty = false;
    smart_ptr<I_Set> partners = checked.Partners(f, bound);
    if (!Holds(partners.get(), k))
      findings.Add("Etalon [key,value] [", f, ",", k, "]", " is not found in checked index.\n");
    if (!table.get_RecordExists(k))
      findings.Add("No RecID ", k, " in table ", table.get_Name(), " for [", f, ",", k, "] index pair.\n");
  });
  if (empty && checked.get_PairCount() != 0) findings.Add("Checked index is not empty.\n");
  section.mResult = findings.get_Sound() ? 1 : 0;
  return findings.get_Sound();
}

bool Binary_Link_Imp::DiagnoseToStream(I_OStream* stream, EVerboseLevel verbosity) {
  StGlobalEngineLock engine;
  int32_t const level = static_cast<int32_t>(verbosity);
  String title(u"BinaryLink: ");
  title += get_LinkName();
  DiagnoseReport report(smart_ptr<I_OStream>(stream), level, kLinkSection, title);
  Findings findings(stream, level);
  if (!mLeftSide || !mRightSide || !mLeftSide->get_IsOpen() || !mRightSide->get_IsOpen()) {
    findings.Add("The link's storage is not open.\n");
    report.mResult = 0;
    return false;
  }
  auto* leftColumn = dynamic_cast<LinkColumn*>(mLeftSide.get());
  auto* rightColumn = dynamic_cast<LinkColumn*>(mRightSide.get());
  auto* leftIndex = dynamic_cast<LinkIndex*>(mLeftSide.get());
  auto* rightIndex = dynamic_cast<LinkIndex*>(mRightSide.get());
  I_TableEx& left = *mLeftTable;
  I_TableEx& right = *mRightTable;
  std::vector<std::function<bool()>> steps;
  if (leftColumn && rightColumn) {
    steps.emplace_back(
        [&] { return ColumnCorrespondsToColumn(*leftColumn, right, *rightColumn, stream, level); });
    steps.emplace_back(
        [&] { return ColumnCorrespondsToColumn(*rightColumn, left, *leftColumn, stream, level); });
  } else if (leftIndex && rightColumn) {
    steps.emplace_back([&] { return leftIndex->get_Index().Diagnose(stream, level); });
    steps.emplace_back(
        [&] { return ColumnCorrespondsToIndex(*rightColumn, left, *leftIndex, stream, level); });
    steps.emplace_back(
        [&] { return IndexCorrespondsToColumn(*leftIndex, right, *rightColumn, stream, level); });
  } else if (leftColumn && rightIndex) {
    steps.emplace_back([&] { return rightIndex->get_Index().Diagnose(stream, level); });
    steps.emplace_back(
        [&] { return ColumnCorrespondsToIndex(*leftColumn, right, *rightIndex, stream, level); });
    steps.emplace_back(
        [&] { return IndexCorrespondsToColumn(*rightIndex, left, *leftColumn, stream, level); });
  } else if (leftIndex && rightIndex) {
    steps.emplace_back([&] { return leftIndex->get_Index().Diagnose(stream, level); });
    steps.emplace_back([&] { return rightIndex->get_Index().Diagnose(stream, level); });
    steps.emplace_back(
        [&] { return IndexCorrespondsToIndex(*leftIndex, right, *rightIndex, stream, level); });
    steps.emplace_back([&] { return IndexCorrespondsToIndex(*rightIndex, left, *leftIndex, stream, level); });
  }
  bool sound = true;
  for (auto const& step : steps) {
    bool passed = false;
    try {
      passed = step();
    } catch (xException const& error) {
      // A storage that cannot be read is a finding of the diagnose, which
      // goes on with the other steps.
      findings.Add("Error: ", error.get_ErrorString(), "\n");
    }
    if (passed) continue;
    sound = false;
    if (!stream) break;
  }
  report.mResult = sound ? 1 : 0;
  return sound;
}

}  // namespace tqr
