#include "zkernel/sql/queries/order_by.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/conversion/smart_compare.h"

namespace tqr::zsql {
namespace {

bool ReachesThroughPointer(I_ENode* key) {
  if (!key) return false;
  if (key->get_SpecialKind() == kSpecial_PointedField) return true;
  auto* descriptor = dynamic_cast<ENode_Field_Desc*>(key);
  return descriptor && descriptor->get_Path() && descriptor->get_Path()->get_Count() > 0;
}

// An unqualified name of a column that a USING or NATURAL join made one
// means the joined column: a star over every table shows each table's
// column of the name, and none of them stands for it.
bool NamesJoinedColumn(SqlEnvironment& environment, ENode_Field_Desc const& key) {
  if (!key.get_DescQualifier().isEmpty()) return false;
  std::vector<Environment::JoinedColumn> const& joined = environment.get_JoinedColumns();
  return std::any_of(joined.begin(), joined.end(), [&](Environment::JoinedColumn const& column) {
    return column.mName.caseCompare(key.get_Name()) == 0;
  });
}

[[noreturn]] void ThrowNoSuchColumn(String const& qualifier, String const& name) {
  String text = qualifier;
  if (!text.isEmpty()) text += String(u".");
  text += name;
  throw xFieldError(ERR_FIELD_NOT_FOUND, text.c_str());
}

// Three-way comparison of two values, NULL (or no value) before any other.
int CompareValues(smart_ptr<I_Value> const& a, smart_ptr<I_Value> const& b) {
  const bool aNull = !a || a->get_IsNull();
  const bool bNull = !b || b->get_IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  return SmartCompare(smart_ptr<const I_Value>(a.get()), smart_ptr<const I_Value>(b.get()));
}

}  // namespace

// ---- ORDER BY elements

Node_Select_OrderBy_Elem::Node_Select_OrderBy_Elem(smart_ptr<I_ENode> key, int32_t ascending,
                                                   int32_t nullsLast)
    : mKey(std::move(key)), mAscending(ascending), mNullsLast(nullsLast) {}

smart_ptr<I_Node> Node_Select_OrderBy_Elem::Clone() const {
  smart_ptr<Node_Select_OrderBy_Elem> copy(new Node_Select_OrderBy_Elem(*this));
  GetNodeCloneRegistries().CloneNode(copy->mKey, mKey.get());
  return smart_ptr<I_Node>(copy.get());
}

void Node_Select_OrderBy_Elem::Print(I_OStream& stream) {
  PrintNodeText(stream, "OrderBy_Elem");
  stream.IndentRight();
  if (mKey)
    PrintParsedNode(stream, mKey.get());
  else
    PrintNodeText(stream, "NUL");
  PrintNodeValue(stream, mAscending, "Asc or Desc");
  PrintNodeValue(stream, mNullsLast, "Nulls First or Last");
  stream.IndentLeft();
}

void Node_Select_OrderBy_Elem::PreprocessSql(SqlEnvironment&) {
  if (ReachesThroughPointer(mKey.get()))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Order by pointed field");
}

smart_ptr<OrderByList> CloneOrderByList(OrderByList const* source) {
  if (!source) return nullptr;
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  if (I_Unknown* known = registries.get_General().Find(source)) return static_cast<OrderByList*>(known);
  smart_ptr<OrderByList> copy(new OrderByList(source->get_Count()));
  registries.get_General().Register(source, copy.get());
  for (uint32_t i = 1; i <= source->get_Count(); ++i) {
    smart_ptr<Node_Select_OrderBy_Elem> element;
    registries.CloneParsedNode(element, source->get_ItemAt(i).get());
    copy->AddItem(std::move(element));
  }
  return copy;
}

// ---- sort orders

smart_ptr<QuerySortOrder> BuildSortOrder(Node_QueryExpr& query, OrderByList const& orderBy,
                                         SqlEnvironment& environment) {
  smart_ptr<Node_SelectList> selectList = query.get_SelectList();
  return BuildSortOrderFromSelectList(selectList.get(), orderBy, environment);
}

smart_ptr<QuerySortOrder> BuildSortOrderFromSelectList(Node_SelectList* selectList,
                                                       OrderByList const& orderBy,
                                                       SqlEnvironment& environment) {
  smart_ptr<QuerySortOrder> order(new QuerySortOrder());
  for (uint32_t i = 1; i <= orderBy.get_Count(); ++i) {
    Node_Select_OrderBy_Elem* element = orderBy.get_ItemAt(i).get();
    if (!element) continue;
    if (ReachesThroughPointer(element->mKey.get()))
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Order by pointed field");
    auto* key = dynamic_cast<ENode_Field_Desc*>(element->mKey.get());
    if (!key) throw xFieldError(ERR_FIELD_NOT_FOUND, "");
    SortItem item;
    item.mAscending = element->mAscending != 0;
    uint32_t position = key->get_Name().isEmpty() ? key->get_ColumnNumber() : 0;
    // NEW and OLD name the row their trigger fires for, never a result
    // column, and no field of the rows sorted holds their value.
    bool const readsTriggerRow = key->get_Referencing() != kTriggerReferencing_None;
    if (!key->get_Name().isEmpty()) {
      if (selectList && !readsTriggerRow)
        position = NamesJoinedColumn(environment, *key)
                       ? selectList->FindExpressionColumn(key->get_DescQualifier(), key->get_Name(),
                                                          environment.get_Collator())
                       : selectList->FindColumn(key->get_DescQualifier(), key->get_Name(),
                                                environment.get_Collator());
      if (position == 0) {
        // Not a result column: a field of the statement's tables.
        if (environment.get_Tables().get_Count() == 0)
          ThrowNoSuchColumn(key->get_DescQualifier(), key->get_Name());
        smart_ptr<I_Node> copy = key->Clone();
        auto* probe = dynamic_cast<ENode_Field_Desc*>(copy.get());
        smart_ptr<I_ENode> resolved = probe->Preprocess(&environment);
        I_ENode* node = resolved ? resolved.get() : probe;
        if (probe->get_ReadsJoinedColumn() || readsTriggerRow) {
          // No single table's field holds the joined value (a COALESCE of
          // one field of a self-join still names that field, but not the
          // row's table it reads): the sort computes it.
          QuerySortOrder::Computed computed{order->GetSortItemCount() + 1, resolved, key->get_Name(),
                                            String(u"__order_by_")};
          // The result's own columns may have the name (a star shows each
          // table's): the sort's column is named apart.
          computed.mColumnName.addUInt(computed.mItem);
          order->mComputed.push_back(std::move(computed));
          order->AddSortItem(item);
          continue;
        }
        I_Field* field = node->get_Field();
        if (!field) ThrowNoSuchColumn(key->get_DescQualifier(), key->get_Name());
        item.mpField = field;
        item.mExtra = node->get_JoinIndex().mPosition;
        order->AddSortItem(item);
        continue;
      }
      key->put_ColumnNumber(position);
    }
    // A sort item counts columns in 16 bits; a position past them names none.
    if (position > std::numeric_limits<uint16_t>::max())
      throw xFieldError(ERR_FIELD_NOT_FOUND, std::to_string(position));
    item.mFieldIndex = static_cast<uint16_t>(position);
    order->AddSortItem(item);
  }
  return order;
}

uint32_t BindSortOrderToTable(Table_Indirect& table, QuerySortOrder& order) {
  uint32_t added = 0;
  for (uint32_t i = 1; i <= order.GetSortItemCount(); ++i) {
    SortItem& item = order.GetSortItem(i);
    auto computed = std::find_if(order.mComputed.begin(), order.mComputed.end(),
                                 [i](QuerySortOrder::Computed const& key) { return key.mItem == i; });
    if (computed != order.mComputed.end()) {
      if (!table.AddExpressionColumn(computed->mExpression, computed->mColumnName))
        throw xFieldError(ERR_FIELD_NOT_FOUND, computed->mName.c_str());
      item.mpField = table.get_FieldPtr(table.get_FieldCount());
      ++added;
      continue;
    }
    if (item.mpField && item.mFieldIndex == 0) {
      // A field that is no result column is sorted on through a column of
      // its own, which the caller removes after sorting.
      I_Field* field = item.mpField;
      table.AddField(field, field->get_Name(), static_cast<int32_t>(item.mExtra));
      item.mpField = table.get_FieldPtr(table.get_FieldCount());
      ++added;
      continue;
    }
    if (item.mFieldIndex == 0 || item.mFieldIndex > table.get_FieldCount())
      throw xFieldError(ERR_FIELD_NOT_FOUND, std::to_string(item.mFieldIndex));
    item.mpField = table.get_FieldPtr(item.mFieldIndex);
  }
  return added;
}

// ---- rows in memory

smart_ptr<ArrayOfENodeRows> ShapeRows(ArrayOfENodeRows const& rows, RowShaping const& shaping) {
  const uint32_t count = rows.get_Count();
  uint32_t width = 0;
  for (uint32_t r = 1; r <= count; ++r)
    if (ArrayOfENodes* row = rows.get_ItemAt(r).get()) width = std::max(width, row->get_Count());

  auto valueOf = [&](uint32_t row, uint32_t column) -> smart_ptr<I_Value> {
    ArrayOfENodes* nodes = rows.get_ItemAt(row).get();
    I_ENode* node =
        nodes && column >= 1 && column <= nodes->get_Count() ? nodes->get_ItemAt(column).get() : nullptr;
    return node ? MakeValueFromNode(*node, 0) : nullptr;
  };

  // Each row's values, read once: the sort keys, and every column when
  // duplicates go.
  struct Keyed {
    uint32_t row;
    std::vector<smart_ptr<I_Value>> keys;
    std::vector<smart_ptr<I_Value>> all;
  };
  std::vector<Keyed> keyed(count);
  const uint32_t keyCount = shaping.order ? shaping.order->GetSortItemCount() : 0;
  for (uint32_t r = 1; r <= count; ++r) {
    Keyed& k = keyed[r - 1];
    k.row = r;
    for (uint32_t i = 1; i <= keyCount; ++i) {
      const uint16_t column = shaping.order->GetSortItem(i).mFieldIndex;
      if (column == 0 || column > width) throw xFieldError(ERR_FIELD_NOT_FOUND, std::to_string(column));
      k.keys.push_back(valueOf(r, column));
    }
    if (shaping.distinct)
      for (uint32_t c = 1; c <= width; ++c) k.all.push_back(valueOf(r, c));
  }

  auto byKeys = [&](Keyed const& a, Keyed const& b) {
    for (uint32_t i = 0; i < keyCount; ++i) {
      const int c = CompareValues(a.keys[i], b.keys[i]);
      if (c != 0) return shaping.order->GetSortItem(i + 1).mAscending ? c < 0 : c > 0;
    }
    return false;
  };
  auto allEqual = [](Keyed const& a, Keyed const& b) {
    for (size_t i = 0; i < a.all.size(); ++i)
      if (CompareValues(a.all[i], b.all[i]) != 0) return false;
    return true;
  };
  if (shaping.distinct) {
    // Equal rows become neighbours when every column breaks the ties; the
    // first of each run stays.
    std::stable_sort(keyed.begin(), keyed.end(), [&](Keyed const& a, Keyed const& b) {
      if (byKeys(a, b)) return true;
      if (byKeys(b, a)) return false;
      for (size_t i = 0; i < a.all.size(); ++i) {
        const int c = CompareValues(a.all[i], b.all[i]);
        if (c != 0) return c < 0;
      }
      return false;
    });
    keyed.erase(std::unique(keyed.begin(), keyed.end(), allEqual), keyed.end());
  } else if (keyCount > 0) {
    std::stable_sort(keyed.begin(), keyed.end(), byKeys);
  }

  size_t first = 0;
  size_t last = keyed.size();
  if (shaping.limitRows != -1) {
    const LimitRange range =
        ComputeLimitRange(static_cast<uint32_t>(keyed.size()), static_cast<uint32_t>(shaping.limitRows),
                          static_cast<uint32_t>(shaping.limitOffset));
    first = range.first == 0 ? 0 : range.first - 1;
    last = range.first == 0 ? 0 : range.last;
  }
  smart_ptr<ArrayOfENodeRows> shaped(new ArrayOfENodeRows(static_cast<uint32_t>(last - first)));
  for (size_t i = first; i < last; ++i) shaped->AddItem(rows.get_ItemAt(keyed[i].row));
  return shaped;
}

}  // namespace tqr::zsql
