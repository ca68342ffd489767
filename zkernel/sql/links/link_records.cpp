#include "zkernel/sql/links/link_records.h"

#include <algorithm>
#include <set>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/links/link_lookups.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr::zsql {
namespace {

String RecordsTextOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

I_TableEx* RecordsTableOf(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

std::vector<uint32_t> IdsOfList(Node_Link_ListOfRecords& list) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= list.get_Count(); ++i) ids.push_back(list.get_RecID(i));
  return ids;
}

// The ids once each, ascending: a list taken as a set of records.
std::vector<uint32_t> AsRecordSet(std::vector<uint32_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

smart_ptr<Node_Link_ListOfRecords> CloneList(Node_Link_ListOfRecords const* list) {
  smart_ptr<Node_Link_ListOfRecords> copy;
  GetNodeCloneRegistries().CloneParsedNode(copy, list);
  return copy;
}

}  // namespace

smart_ptr<I_Node> Node_LinkRecords::Clone() const {
  Request copy = mRequest;
  copy.mFirst = CloneList(mRequest.mFirst.get());
  copy.mSecond = CloneList(mRequest.mSecond.get());
  return new Node_LinkRecords(std::move(copy));
}

void Node_LinkRecords::Print(I_OStream& stream) {
  PrintNodeText(stream, "LinkRecords");
  stream.IndentRight();
  PrintNodeText(stream, mRequest.mLinkName);
  PrintNodeText(stream, mRequest.mFirstTable);
  PrintNodeText(stream, mRequest.mSecondTable);
  PrintParsedNode(stream, mRequest.mFirst.get());
  PrintParsedNode(stream, mRequest.mSecond.get());
  PrintNodeValue(stream, mRequest.mEach, "Each");
  PrintNodeValue(stream, mRequest.mLink, "Link");
  PrintNodeValue(stream, mRequest.mIfExists, "IfExists");
  stream.IndentLeft();
}

void Node_LinkRecords::PreprocessSql(SqlEnvironment& environment) {
  Request const& r = mRequest;
  mUsedLink = nullptr;
  if (r.mMisplacedLast)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LAST anywhere but first in a LINK RECORDS list");
  r.mFirst->PreprocessSql(environment);
  r.mSecond->PreprocessSql(environment);
  I_DatabaseEx& database = LinkDatabase(environment);
  mFirst = FindTableQuietly(database, r.mFirstTable);
  if (!mFirst) throw xTableError(ERR_TABLE_NOT_FOUND, r.mFirstTable.c_str());
  if (database.get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
  mSecond = FindTableQuietly(database, r.mSecondTable);
  if (!mSecond) {
    if (r.mLink) throw xTableError(ERR_TABLE_NOT_FOUND, r.mSecondTable.c_str());
    if (!r.mLinkName.isEmpty()) throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
    // UNLINK without a second table: every link of the first table.
    return;
  }
  if (!r.mLinkName.isEmpty()) {
    mUsedLink = FindLinkQuietly(database, r.mLinkName);
    I_LinkEx* link = LinkExOf(mUsedLink.get());
    if (!link) throw xLinkError(ERR_LINK_NOT_FOUND, r.mLinkName.c_str());
    if (!link->get_IsBetween(mFirst.get(), mSecond.get())) {
      bool const firstIn = link->get_Table(1) == mFirst || link->get_Table(2) == mFirst;
      throw xLinkError(ERR_LINK_WRONG_TABLE, (firstIn ? r.mSecondTable : r.mFirstTable).c_str(),
                       r.mLinkName.c_str());
    }
    return;
  }
  I_TableEx* table = RecordsTableOf(mFirst.get());
  for (uint32_t i = 1; table && i <= table->get_LinkCount(); ++i) {
    smart_ptr<I_Link> candidate = table->get_Link(i);
    I_LinkEx* link = LinkExOf(candidate.get());
    if (!link || !link->get_IsBetween(mFirst.get(), mSecond.get())) continue;
    if (mUsedLink) throw xLinkError(ERR_LINK_LINKS_AMBIGUITY);
    mUsedLink = candidate;
  }
  if (!mUsedLink)
    throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, (r.mFirstTable + String(u" ") + r.mSecondTable).c_str());
}

uint32_t Node_LinkRecords::UnlinkAllOf(I_Link& linkObject, Ids const& ids) const {
  I_LinkEx* link = LinkExOf(&linkObject);
  if (!link) return 0;
  bool const firstIsLeft = link->get_Table(1) == mFirst;
  smart_ptr<I_Table> other = link->get_Table(firstIsLeft ? 2 : 1);
  ERecursionDirection const direction = firstIsLeft ? kFromParentToChild : kFromChildToParent;
  uint32_t count = 0;
  for (uint32_t recID : ids) {
    smart_ptr<I_RowSet> found = link->FindLinked(recID, mFirst.get(), other.get(), direction);
    // The partners are read whole before the first pair goes.
    Ids partners;
    if (smart_ptr<I_SetIterator> walk = found ? found->MakeNewIterator() : nullptr)
      for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem()) partners.push_back(id);
    for (uint32_t partner : partners) {
      link->UnlinkRecords(firstIsLeft ? LinkPair{recID, partner} : LinkPair{partner, recID});
      ++count;
    }
  }
  return count;
}

uint32_t Node_LinkRecords::LinkOrUnlink(I_LinkEx& link, Ids first, Ids second) const {
  Request const& r = mRequest;
  // Pairs go left record first, as the link keeps them.
  if (link.get_Table(1) != mFirst) std::swap(first, second);
  uint32_t count = 0;
  auto apply = [&](uint32_t left, uint32_t right) {
    LinkPair const pair{left, right};
    if (r.mLink) {
      if (r.mIfExists && link.get_IsLinked(pair)) return;
      link.LinkRecords(pair);
    } else {
      if (r.mIfExists && !link.get_IsLinked(pair)) return;
      link.UnlinkRecords(pair);
    }
    ++count;
  };
  if (!r.mEach && first.size() != second.size()) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  if (r.mLink) {
    // Every record named exists before any pair is made, the left list's
    // first: a missing one refuses the statement with nothing linked.
    for (uint32_t side : {1u, 2u}) {
      smart_ptr<I_Table> table = link.get_Table(side);
      if (I_TableEx* records = RecordsTableOf(table.get()))
        for (uint32_t recID : side == 1 ? first : second) records->CheckRecordExists(recID);
    }
  }
  if (!r.mEach) {
    for (size_t i = 0; i < first.size(); ++i) apply(first[i], second[i]);
    return count;
  }
  if (r.mLink) {
    first = AsRecordSet(std::move(first));
    second = AsRecordSet(std::move(second));
  }
  for (uint32_t left : first)
    for (uint32_t right : second) apply(left, right);
  return count;
}

void Node_LinkRecords::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  environment.mCountsRecords = true;
  // A pair refused (by a link trigger, a link's power) after others were
  // linked or unlinked leaves the links as they were.
  StStatementUndo undo(nullptr, true);
  uint32_t const counted = environment.mAffectedCount;
  try {
    LinkPairs(environment, explain);
  } catch (...) {
    undo.Undo();
    environment.mAffectedCount = counted;
    throw;
  }
  undo.Commit();
}

void Node_LinkRecords::LinkPairs(SqlEnvironment& environment, Node_Explain* explain) {
  Request const& r = mRequest;
  environment.mAffectedCount = 0;
  r.mFirst->Execute(environment, explain);
  Ids const first = IdsOfList(*r.mFirst);
  if (!mSecond) {
    if (first.empty()) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
    I_TableEx* table = RecordsTableOf(mFirst.get());
    // The links are listed first: undoing pairs does not change the list,
    // but the walk should not depend on that.
    std::vector<smart_ptr<I_Link>> links;
    for (uint32_t i = 1; table && i <= table->get_LinkCount(); ++i) links.push_back(table->get_Link(i));
    uint32_t count = 0;
    for (smart_ptr<I_Link> const& link : links)
      if (link) count += UnlinkAllOf(*link, first);
    environment.mAffectedCount = count;
    return;
  }
  r.mSecond->Execute(environment, explain);
  Ids const second = IdsOfList(*r.mSecond);
  if (!r.mLink && second.empty()) {
    if (first.empty()) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
    environment.mAffectedCount = UnlinkAllOf(*mUsedLink, first);
    return;
  }
  if (first.empty() || second.empty()) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  environment.mAffectedCount = LinkOrUnlink(*LinkExOf(mUsedLink.get()), first, second);
}

smart_ptr<I_SqlNode> CreateNode_LinkRecords(bool link, std::string const& linkName,
                                            std::string const& firstTable, std::string const& secondTable,
                                            smart_ptr<Node_Link_ListOfRecords> first,
                                            smart_ptr<Node_Link_ListOfRecords> second, bool each,
                                            bool ifExists, bool misplacedLast) {
  Node_LinkRecords::Request request;
  request.mLink = link;
  request.mLinkName = RecordsTextOf(linkName);
  request.mFirstTable = RecordsTextOf(firstTable);
  request.mSecondTable = RecordsTextOf(secondTable);
  request.mFirst = std::move(first);
  request.mSecond = std::move(second);
  request.mEach = each;
  request.mIfExists = ifExists;
  request.mMisplacedLast = misplacedLast;
  return smart_ptr<I_SqlNode>(new Node_LinkRecords(std::move(request)));
}

}  // namespace tqr::zsql
