#include "zkernel/sql/joins/join_driver.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/proxy_field.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/joins/chain_join_step.h"
#include "zkernel/sql/joins/join_rows.h"
#include "zkernel/sql/joins/pair_joiner.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

uint32_t SmallerCount(JoinPair const& pair) {
  uint32_t const a = pair.mFirst.mRecords ? pair.mFirst.mRecords->get_Count() : 0;
  uint32_t const b = pair.mSecond.mRecords ? pair.mSecond.mRecords->get_Count() : 0;
  return std::min(a, b);
}

// Each pair's first operand joined before its turn; a pair that is placed
// once its second operand alone is joined runs exchanged.
JoinPairs OrderChain(JoinPairs& pairs) {
  JoinPairs ordered;
  ordered.reserve(pairs.size());
  std::unordered_set<TableOrAlias const*> placed;
  ordered.emplace_back(pairs[0], true, pairs[0].mType);
  pairs[0].mPlaced = true;
  placed.insert(pairs[0].mFirst.mAlias.get());
  placed.insert(pairs[0].mSecond.mAlias.get());
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 1; i < pairs.size(); ++i) {
      JoinPair& pair = pairs[i];
      if (pair.mPlaced) continue;
      bool const first = placed.contains(pair.mFirst.mAlias.get());
      bool const second = placed.contains(pair.mSecond.mAlias.get());
      if (first && second) {
        ordered.emplace_back(pair, true, kJoin_Filter);
      } else if (first) {
        ordered.emplace_back(pair, true, pair.mType);
        placed.insert(pair.mSecond.mAlias.get());
      } else if (second) {
        ordered.emplace_back(pair, false, MirrorJoinType(pair.mType));
        ordered.back().mDirection = FlipDirection(pair.mDirection);
        placed.insert(pair.mFirst.mAlias.get());
      } else {
        continue;
      }
      pair.mPlaced = true;
      progress = true;
    }
  }
  if (ordered.size() != pairs.size())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join of tables that no condition connects");
  return ordered;
}

// An outer chain runs its pairs in the order given, which is the order of
// the written joins with a join in parentheses before the join it is an
// operand of: a pair of two operands not joined yet starts a joined row set
// of its own, and a pair across two joined row sets combines them, so the
// outer kinds keep the rows of the sides as written.
JoinRows RunInOrder(JoinPairs& pairs, Node_Explain* explain) {
  std::vector<std::optional<JoinRows>> parts;
  auto partOf = [&](TableOrAlias const* alias) -> size_t {
    for (size_t i = 0; i < parts.size(); ++i)
      if (parts[i] && parts[i]->ColumnOf(alias) != 0) return i + 1;
    return 0;
  };
  for (JoinPair& pair : pairs) {
    size_t const first = partOf(pair.mFirst.mAlias.get()), second = partOf(pair.mSecond.mAlias.get());
    if (first == 0 && second == 0 && (!pair.mRestrictions.empty() || pair.mRowCondition)) {
      // Restrictions and row conditions are told row by row: the first
      // operand's records start a joined row set of their own.
      JoinRows start{smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(1)),
                     {pair.mFirst.mAlias}};
      smart_ptr<I_SetIterator> walk =
          pair.mFirst.mRecords ? pair.mFirst.mRecords->MakeNewIterator() : nullptr;
      if (walk)
        for (bool more = walk->First(); more; more = walk->Next()) {
          uint32_t const record = **walk;
          start.mRows->AppendRow(&record);
        }
      parts.emplace_back(RunChainJoinStep(start, pair, explain));
    } else if (first == 0 && second == 0) {
      parts.emplace_back(PairJoiner(pair).Run(explain));
    } else if (first != 0 && second == 0) {
      parts[first - 1] = RunChainJoinStep(*parts[first - 1], pair, explain);
    } else if (first == 0) {
      JoinPair exchanged(pair, false, MirrorJoinType(pair.mType));
      exchanged.mDirection = FlipDirection(pair.mDirection);
      parts[second - 1] = RunChainJoinStep(*parts[second - 1], exchanged, explain);
    } else if (first == second) {
      JoinPair filter(pair, true, kJoin_Filter);
      parts[first - 1] = RunChainJoinStep(*parts[first - 1], filter, explain);
    } else {
      parts[first - 1] = MergeJoinRows(*parts[first - 1], *parts[second - 1], pair, explain);
      parts[second - 1].reset();
    }
  }
  std::optional<JoinRows> joined;
  for (std::optional<JoinRows>& part : parts) {
    if (!part) continue;
    if (joined) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join of tables that no condition connects");
    joined = std::move(part);
  }
  if (!joined) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, u"a join chain without pairs");
  return std::move(*joined);
}

JoinRows RunChain(JoinPairs& pairs, Node_Explain* explain) {
  bool const allInner =
      std::all_of(pairs.begin(), pairs.end(), [](JoinPair const& p) { return p.mType == kJoin_Inner; });
  if (!allInner) return RunInOrder(pairs, explain);
  {
    std::unordered_set<TableOrAlias const*> aliases;
    for (JoinPair const& p : pairs) {
      aliases.insert(p.mFirst.mAlias.get());
      aliases.insert(p.mSecond.mAlias.get());
    }
    if (aliases.size() == pairs.size() + 1) {
      size_t best = 0;
      for (size_t i = 1; i < pairs.size(); ++i)
        if (SmallerCount(pairs[i]) < SmallerCount(pairs[best])) best = i;
      std::rotate(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(best),
                  pairs.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
  }
  JoinPairs ordered = OrderChain(pairs);
  JoinRows rows = PairJoiner(ordered[0]).Run(explain);
  for (size_t i = 1; i < ordered.size(); ++i) rows = RunChainJoinStep(rows, ordered[i], explain);
  return rows;
}

// "tmp_table_" and the number of the temporary table id the table is about
// to take, clear of the database's tables and links.
String MakeJoinTableName(I_DatabaseEx* database) {
  if (!database) return String(u"tmp_table_");
  return MakeUniqueTmpTableName(*database, -database->PeekNextTableID(true));
}

}  // namespace

smart_ptr<Table_Join> Join(JoinPair pair, bool distinct, std::vector<smart_ptr<I_Field>> const& fields,
                           smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain) {
  JoinPairs pairs;
  pairs.push_back(std::move(pair));
  return Join(std::move(pairs), distinct, fields, std::move(tables), explain);
}

smart_ptr<Table_Join> Join(JoinPairs pairs, bool, std::vector<smart_ptr<I_Field>> const& fields,
                           smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain) {
  StGlobalEngineLock lock;
  if (pairs.empty()) return nullptr;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  std::vector<smart_ptr<TableOrAlias>> order;
  if (tables) {
    for (uint32_t i = 1; i <= tables->get_Count(); ++i) order.push_back(tables->get_ItemAt(i));
  } else {
    order.push_back(pairs[0].mFirst.mAlias);
    for (JoinPair const& pair : pairs) order.push_back(pair.mSecond.mAlias);
  }
  bool const allInner =
      std::all_of(pairs.begin(), pairs.end(), [](JoinPair const& p) { return p.mType == kJoin_Inner; });
  I_Table* firstTable = pairs[0].mFirst.mTable.get();
  JoinRows rows = pairs.size() == 1 ? PairJoiner(pairs[0]).Run(entry.get()) : RunChain(pairs, entry.get());

  auto* database = dynamic_cast<I_DatabaseEx*>(
      firstTable ? dynamic_cast<I_TableEx*>(firstTable)->get_DatabaseEx() : nullptr);
  String const name = MakeJoinTableName(database);
  int32_t const id = database ? database->GetNextTableID(true) : -1;
  smart_ptr<Table_Join> result(new Table_Join(database, name, id));
  // Registered, not owned: the table leaves its database when its last
  // holder lets it go.
  if (database) database->EnterHeldResultTable(result.get());
  std::vector<smart_ptr<Table>> sources;
  for (smart_ptr<TableOrAlias> const& alias : order) {
    smart_ptr<Table> table(alias ? dynamic_cast<Table*>(alias->get_Table().get()) : nullptr);
    if (!table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A join over this kind of table");
    sources.push_back(table);
  }
  smart_ptr<TableStorage_Join_Array> storage = result->MakeJoinStorage(sources);
  storage->put_JoinFlag(allInner ? 1 : 0);
  // The rows in the caller's column order, followed by alias identity: the
  // ordered chain may have put the columns in another order.
  std::vector<uint32_t> columns;
  for (smart_ptr<TableOrAlias> const& alias : order) columns.push_back(rows.ColumnOf(alias.get()));
  bool inOrder = rows.mRows->get_TableCount() == columns.size();
  for (size_t j = 0; j < columns.size() && inOrder; ++j) inOrder = columns[j] == j + 1;
  if (inOrder) {
    // The rows are in the result's order already: taking them over spares
    // copying every row.
    storage->TakeRows(*rows.mRows);
  } else {
    std::vector<uint32_t> row(order.size());
    uint32_t const count = rows.mRows->get_RecordCount();
    for (uint32_t r = 0; r < count; ++r) {
      for (size_t j = 0; j < columns.size(); ++j)
        row[j] = columns[j] == 0 ? 0 : rows.mRows->get_RowItem(r, columns[j] - 1);
      CheckCancellationPeriodically();
      storage->AppendRow(row.data());
    }
  }
  for (size_t j = 0; j < sources.size(); ++j) {
    Table& table = *sources[j];
    for (uint16_t f = 1; f <= table.get_FieldCount(); ++f) {
      I_Field* field = table.get_FieldPtr(f);
      if (!field) continue;
      if (!fields.empty() && std::none_of(fields.begin(), fields.end(),
                                          [&](smart_ptr<I_Field> const& w) { return w.get() == field; }))
        continue;
      smart_ptr<I_Field> column = CreateProxyField(field, result.get());
      auto* ex = static_cast<I_FieldEx*>(column ? column->QueryInterface(kIID_FieldEx) : nullptr);
      if (!ex) continue;
      ex->put_JoinColumnIndex(static_cast<int32_t>(j + 1));
      // Outer rows carry NULL records, whose fields read NULL.
      if (!allInner && !column->get_Nullable()) ex->ForceNullable(true);
    }
  }
  FinishJoinEntry(entry.get(), String(u"Joins"), result->get_RecordCount());
  return result;
}

}  // namespace tqr
