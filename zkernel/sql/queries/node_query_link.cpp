#include "zkernel/sql/queries/node_query_link.h"

#include <string>
#include <vector>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr::zsql {
namespace {

// Pairs up to this many live in memory.
constexpr size_t kLinkResultInMemoryRows = 1000;

String LinkColumnName(I_Table* table, std::vector<String> const& taken, uint16_t position) {
  String name(u"fld_");
  name += table ? table->get_Name() : String(u"NULL");
  name += String(u"_RecID");
  for (String const& other : taken)
    if (other.compare(name) == 0) {
      name += String(u"_");
      name += String(std::to_string(position).c_str());
      break;
    }
  return name;
}

// Every record of the set, whatever kind of set holds them.
template <class Visit>
void ForEachLinkedRecord(smart_ptr<I_RowSet> const& records, Visit visit) {
  smart_ptr<I_Set> set = records ? records->get_Set() : nullptr;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) visit(**walk);
}

}  // namespace

smart_ptr<I_Node> Node_QueryLink::Clone() const {
  return new Node_QueryLink(*this);
}

uint16_t Node_QueryLink::get_ColumnCount() const {
  I_LinkEx const* link = mLink ? LinkExOf(mLink.get()) : nullptr;
  return link ? link->get_BranchCount() : 0;
}

void Node_QueryLink::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "QueryLink");
  stream.IndentRight();
  if (!mLinkName.isEmpty()) PrintNodeText(stream, mLinkName);
  stream.IndentLeft();
}

void Node_QueryLink::DoPreprocessSql(SqlEnvironment& environment) {
  I_Database* database = environment.get_Database();
  mLink = database ? database->get_Link(mLinkName) : nullptr;
  if (!mLink) throw xLinkError(ERR_LINK_NOT_FOUND, mLinkName.c_str());
}

void Node_QueryLink::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  I_LinkEx* link = LinkExOf(mLink.get());
  if (!link || link->get_BranchCount() != 2)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LINK over a link of more than two tables");
  smart_ptr<I_Table> left = link->get_Table(1);
  smart_ptr<I_Table> right = link->get_Table(2);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  auto* leftTable = dynamic_cast<I_TableEx*>(left.get());
  if (leftTable && right)
    ForEachLinkedRecord(leftTable->SelectAllRecords(), [&](uint32_t record) {
      ForEachLinkedRecord(link->FindLinked(record, left.get(), right.get(), kFromParentToChild),
                          [&](uint32_t other) { pairs.emplace_back(record, other); });
    });

  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xInternalError(ERR_INTERNAL_ERROR, "LINK without a database");
  smart_ptr<I_Table> result = database->CreateTable(
      String(), kTblResultTable, pairs.size() <= kLinkResultInMemoryRows ? kStorage_RAM : kStorage_Disk, 0);
  try {
    std::vector<String> names;
    names.push_back(LinkColumnName(left.get(), names, 1));
    names.push_back(LinkColumnName(right.get(), names, 2));
    smart_ptr<I_Field> first = result->CreateField(names[0], kTypeULong, kFieldFlagNullable, nullptr);
    smart_ptr<I_Field> second = result->CreateField(names[1], kTypeULong, kFieldFlagNullable, nullptr);
    for (auto const& [one, other] : pairs) {
      result->SetBlank(kValueAccess_ForAdd);
      first->get_Value()->put_ULong(one);
      second->get_Value()->put_ULong(other);
      result->AddRecord();
    }
  } catch (...) {
    // A result that could not be filled leaves no table behind.
    database->DropTable(result);
    throw;
  }
  smart_ptr<Cursor> cursor = MakeCursorOwningTable(environment, result, explain);
  environment.mResultCursor = smart_ptr<I_Cursor>(cursor.get());
  if (entry) {
    entry->mRows = RecordCountOf(cursor.get());
    entry->mHasRows = true;
    entry->Finish(String(u"Select on link"));
  }
}

}  // namespace tqr::zsql
