#include "zkernel/sql/functions/lists/list_functions.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

namespace {

std::u16string_view ViewOf(String const& text) {
  return {text.getBuffer(), static_cast<size_t>(text.length())};
}

// The delimiter argument at `position`: "," without it, empty for NULL.
String DelimiterOf(ENode_Func const& node, uint32_t position, uint32_t record) {
  I_ENode* const argument = node.get_Arg(position);
  if (argument == nullptr) return String(",");
  String text = argument->get_String(record, -1);
  return argument->get_IsNull() ? String() : text;
}

}  // namespace

std::vector<std::u16string_view> SplitList(std::u16string_view text, std::u16string_view delimiter) {
  std::vector<std::u16string_view> items;
  size_t start = 0;
  for (;;) {
    size_t const found = delimiter.empty() ? text.npos : text.find(delimiter, start);
    if (found == text.npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, found - start));
    start = found + delimiter.size();
  }
}

// ---- GetListCount

ENode_Func_GetListCount::ENode_Func_GetListCount() {
  Describe("GetListCount", kFuncCat_List, 1, 2, u"inList, delimiter = ','",
           u"Returns items count in the passed list.");
}

int64_t ENode_Func_GetListCount::get_LLong(uint32_t record) {
  if (mArgCount < 1) CheckArgCount(mArgCount);
  String const delimiter = DelimiterOf(*this, 2, record);
  String const list = get_Arg(1)->get_String(record, -1);
  if (get_Arg(1)->get_IsNull()) return Null(int64_t{0});
  mIsNull = false;
  return static_cast<int64_t>(SplitList(ViewOf(list), ViewOf(delimiter)).size());
}

// ---- GetListItem

ENode_Func_GetListItem::ENode_Func_GetListItem() {
  Describe("GetListItem", kFuncCat_List, 2, 3, u"inList, inItemIndex, delimiter = ','",
           u"Returns inItemIndex item from the inList.");
}

int32_t ENode_Func_GetListItem::CalcStringLength(uint32_t record) {
  return mArgCount == 0 ? 0 : Arg(1).get_MaxStringLength(record);
}

bool ENode_Func_GetListItem::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  String const delimiter = DelimiterOf(*this, 3, record);
  int64_t const index = Arg(2).get_LLong(record);
  if (Arg(2).get_IsNull() || index < 1) return false;
  mList = Arg(1).get_String(record, -1);
  if (Arg(1).get_IsNull()) return false;
  std::vector<std::u16string_view> const items = SplitList(ViewOf(mList), ViewOf(delimiter));
  if (static_cast<uint64_t>(index) > items.size()) return false;
  result = items[static_cast<size_t>(index - 1)];
  return true;
}

// ---- SortList

ENode_Func_SortList::ENode_Func_SortList() {
  Describe("SortList", kFuncCat_List, 1, 5,
           u"inList[, delimiter = ',', ASCSortOrder = true, NumCollation = true, CaseSensitive = false]",
           u"Returns sorted list.");
}

bool ENode_Func_SortList::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  String delimiter(",");
  if (mArgCount >= 2) {
    delimiter = Arg(2).get_String(record, -1);
    if (Arg(2).get_IsNull()) return false;
  }
  bool flags[3] = {true, false, false};  // ascending, numeric collation, case-sensitive
  for (uint32_t i = 3; i <= mArgCount && i <= 5; ++i) {
    flags[i - 3] = Arg(i).get_Long(record) != 0;
    if (Arg(i).get_IsNull()) return false;
  }
  String const list = Arg(1).get_String(record, -1);
  if (Arg(1).get_IsNull()) return false;
  std::vector<std::u16string_view> items = SplitList(ViewOf(list), ViewOf(delimiter));
  smart_ptr<I_Localizable> const settings = GetLocalizableSys_Shared();
  I_Locale* const locale = settings ? settings->get_Locale() : nullptr;
  std::unique_ptr<I_Collator> const collator(locale ? locale->CreateCollator() : nullptr);
  if (!collator) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ICU could not create a collator.");
  int32_t status = 0;
  collator->put_Attribute(UCOL_NUMERIC_COLLATION, flags[1] ? UCOL_ON : UCOL_OFF, &status);
  collator->put_Attribute(UCOL_STRENGTH, flags[2] ? UCOL_TERTIARY : UCOL_SECONDARY, &status);
  collator->put_Attribute(UCOL_CASE_LEVEL, UCOL_OFF, &status);
  bool const ascending = flags[0];
  std::stable_sort(items.begin(), items.end(), [&](std::u16string_view a, std::u16string_view b) {
    int32_t compareStatus = 0;
    int const order = collator->Compare(a.data(), static_cast<int>(a.size()), b.data(),
                                        static_cast<int>(b.size()), &compareStatus);
    return ascending ? order < 0 : order > 0;
  });
  mResult = String();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i != 0) mResult += delimiter;
    mResult.append(items[i].data(), static_cast<int>(items[i].size()));
  }
  result = ViewOf(mResult);
  return true;
}

void RegisterListFunctionClasses() {
  SetFuncClassMaker("ENode_Func_GetListCount", &MakeForCatalogue<ENode_Func_GetListCount>);
  SetFuncClassMaker("ENode_Func_GetListItem", &MakeForCatalogue<ENode_Func_GetListItem>);
  SetFuncClassMaker("ENode_Func_SortList", &MakeForCatalogue<ENode_Func_SortList>);
}

}  // namespace tqr
