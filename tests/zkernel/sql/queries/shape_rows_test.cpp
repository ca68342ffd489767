// Rows held in memory shaped as DISTINCT, ORDER BY, LIMIT and OFFSET ask.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/queries/order_by.h"

namespace tqr::zsql::test {
namespace {

// A row of one integer (or NULL) and one text.
using Row = std::pair<std::optional<int64_t>, std::string>;

smart_ptr<ArrayOfENodeRows> RowsOf(std::vector<Row> const& rows) {
  smart_ptr<ArrayOfENodeRows> made(new ArrayOfENodeRows());
  for (Row const& row : rows) {
    smart_ptr<ArrayOfENodes> nodes(new ArrayOfENodes());
    if (row.first)
      nodes->AddItem(smart_ptr<I_ENode>(new ENode_Int(*row.first)));
    else
      nodes->AddItem(smart_ptr<I_ENode>(new ENode_Null()));
    nodes->AddItem(smart_ptr<I_ENode>(new ENode_Str(row.second)));
    made->AddItem(nodes);
  }
  return made;
}

// The rows as "number/text" (NULL as "-").
std::vector<std::string> Texts(ArrayOfENodeRows const& rows) {
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= rows.get_Count(); ++r) {
    ArrayOfENodes* row = rows.get_ItemAt(r).get();
    I_ENode* number = row->get_ItemAt(1).get();
    const int64_t value = number->get_LLong(0);
    std::string text = number->get_IsNull() ? "-" : std::to_string(value);
    out.push_back(text + "/" + row->get_ItemAt(2)->get_String(0, -1).getBufferUtf8());
  }
  return out;
}

smart_ptr<SortOrder> OrderOf(std::vector<std::pair<uint16_t, bool>> const& keys) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (auto const& [column, ascending] : keys) {
    SortItem item;
    item.mFieldIndex = column;
    item.mAscending = ascending;
    order->AddSortItem(item);
  }
  return order;
}

TEST(ShapeRows, OrdersDistinctsAndCutsTheRows) {
  std::vector<Row> const rows = {{3, "c"}, {1, "a"}, {std::nullopt, "n"}, {2, "b"}, {1, "a"}, {1, "z"}};
  smart_ptr<SortOrder> byNumber = OrderOf({{1, true}});
  smart_ptr<SortOrder> byNumberDown = OrderOf({{1, false}});
  smart_ptr<SortOrder> byNumberThenTextDown = OrderOf({{1, true}, {2, false}});
  struct Case {
    char const* name;
    RowShaping shaping;
    std::vector<std::string> expected;
  } const cases[] = {
      {"unchanged", {}, {"3/c", "1/a", "-/n", "2/b", "1/a", "1/z"}},
      {"ascending, NULL first, ties in written order",
       {byNumber.get()},
       {"-/n", "1/a", "1/a", "1/z", "2/b", "3/c"}},
      {"descending", {byNumberDown.get()}, {"3/c", "2/b", "1/a", "1/a", "1/z", "-/n"}},
      {"two keys", {byNumberThenTextDown.get()}, {"-/n", "1/z", "1/a", "1/a", "2/b", "3/c"}},
      {"distinct", {nullptr, true}, {"-/n", "1/a", "1/z", "2/b", "3/c"}},
      {"distinct in order", {byNumberDown.get(), true}, {"3/c", "2/b", "1/a", "1/z", "-/n"}},
      {"limit", {byNumber.get(), false, 2}, {"-/n", "1/a"}},
      {"limit and offset", {byNumber.get(), false, 2, 3}, {"1/z", "2/b"}},
      {"limit 0", {byNumber.get(), false, 0}, {}},
      {"an offset past the end", {nullptr, false, 5, 6}, {}},
      {"an offset near the end", {nullptr, false, 5, 4}, {"1/a", "1/z"}},
  };
  smart_ptr<ArrayOfENodeRows> source = RowsOf(rows);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(*ShapeRows(*source, c.shaping)), c.expected);
    // The rows themselves are shared, not copied.
    smart_ptr<ArrayOfENodeRows> shaped = ShapeRows(*source, c.shaping);
    if (shaped->get_Count() > 0) {
      bool found = false;
      for (uint32_t r = 1; r <= source->get_Count(); ++r)
        found = found || source->get_ItemAt(r).get() == shaped->get_ItemAt(1).get();
      EXPECT_TRUE(found);
    }
  }
}

TEST(ShapeRows, AColumnNumberPastTheRowsIsNoField) {
  smart_ptr<SortOrder> third = OrderOf({{3, true}});
  smart_ptr<ArrayOfENodeRows> source = RowsOf({{1, "a"}});
  try {
    ShapeRows(*source, {third.get()});
    ADD_FAILURE() << "ordered by a third column";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FIELD_NOT_FOUND});
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "3");
  }
}

}  // namespace
}  // namespace tqr::zsql::test
