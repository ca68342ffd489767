// The functions over a text taken as a list of items separated by a
// delimiter ("," unless given). The delimiter matches exactly, left to right,
// without overlapping; there is no quoting or trimming, empty items count,
// and an empty delimiter makes the whole text one item.
//
//   class                   display name  result
//   ENode_Func_GetListCount GetListCount  the item count (1 for the empty text)
//   ENode_Func_GetListItem  GetListItem   the item at a position from 1 (NULL outside)
//   ENode_Func_SortList     SortList      the items sorted under the system locale's
//                                         collation, joined by the delimiter
//
// A NULL list gives NULL. A NULL delimiter is the empty one, except for
// SortList, where it, like a NULL flag, gives NULL.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zkernel/sql/functions/strings/string_function_node.h"

namespace tqr {

// The items of `text`, as views into it.
std::vector<std::u16string_view> SplitList(std::u16string_view text, std::u16string_view delimiter);

class ENode_Func_GetListCount final : public ENode_Func_Int {
 public:
  ENode_Func_GetListCount();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_GetListCount(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_GetListCount(ENode_Func_GetListCount const&) = default;
};

class ENode_Func_GetListItem final : public StringFunctionNode {
 public:
  ENode_Func_GetListItem();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_GetListItem(*this); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_GetListItem(ENode_Func_GetListItem const&) = default;
  String mList;
};

// Ascending unless the third argument is false; numbers in texts compared as
// numbers when the fourth is true; letter case counts when the fifth is true.
class ENode_Func_SortList final : public StringFunctionNode {
 public:
  ENode_Func_SortList();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_SortList(*this); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_SortList(ENode_Func_SortList const&) = default;
  String mResult;
};

// Installs the catalogue's makers of the list functions.
void RegisterListFunctionClasses();

}  // namespace tqr
