// The schema objects of a database as lists, for the dumps and SHOW
// DATABASES: the user's tables apart from the system tables, the links,
// views and index styles that are not temporary, and every stored
// procedure, trigger and user-defined aggregate. A list is a new array that
// holds a reference to each object, in the database's numbering order, or
// sorted by name when the caller's dump order is kSorted (the order of the
// thread's client handler, else the global one).
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_collection.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

template <class Face>
using SchemaList = ArrayOfSmartPtrs<smart_ptr<Face>>;
template <class Face>
using SchemaListPtr = smart_ptr<SchemaList<Face>>;
template <class Face>
using SchemaFilter = std::function<bool(Face&)>;

// The kind of a table's storage; a table without a storage of the kernel
// answers by its own flags.
ETableKind StorageKindOf(I_Table& table);

// The objects of one kind that the filter accepts, in the database's order.
SchemaListPtr<I_Table> CollectTables(I_DatabaseEx& database, SchemaFilter<I_Table> const& filter);
SchemaListPtr<I_IndexStyle> CollectIndexStyles(I_DatabaseEx& database,
                                               SchemaFilter<I_IndexStyle> const& filter);
SchemaListPtr<I_Link> CollectLinks(I_DatabaseEx& database, SchemaFilter<I_Link> const& filter);
SchemaListPtr<I_View> CollectViews(I_DatabaseEx& database, SchemaFilter<I_View> const& filter);
SchemaListPtr<I_StoredProcedure> CollectStoredProcedures(I_DatabaseEx& database,
                                                         SchemaFilter<I_StoredProcedure> const& filter);
SchemaListPtr<I_Trigger> CollectTriggers(I_DatabaseEx& database, SchemaFilter<I_Trigger> const& filter);
SchemaListPtr<I_UDF_Aggr> CollectUDFAggregates(I_DatabaseEx& database,
                                               SchemaFilter<I_UDF_Aggr> const& filter);

// Sorts the list in place by the objects' names, case-sensitive, in code
// unit order, when the caller's dump order is kSorted; names are unique
// within a kind, so the order is total.
void SortByNameForDump(SchemaList<I_Table>& list);
void SortByNameForDump(SchemaList<I_IndexStyle>& list);
void SortByNameForDump(SchemaList<I_Link>& list);
void SortByNameForDump(SchemaList<I_View>& list);
void SortByNameForDump(SchemaList<I_StoredProcedure>& list);
void SortByNameForDump(SchemaList<I_UDF_Aggr>& list);

// Runs the builder and sorts its result for a dump.
template <class Face>
SchemaListPtr<Face> SortForDump(std::function<SchemaListPtr<Face>(I_DatabaseEx&)> const& builder,
                                I_DatabaseEx& database) {
  SchemaListPtr<Face> list = builder(database);
  if (list) SortByNameForDump(*list);
  return list;
}

SchemaListPtr<I_Table> GetPermanentTables(I_DatabaseEx& database);
SchemaListPtr<I_Table> GetSystemTables(I_DatabaseEx& database);
SchemaListPtr<I_Table> GetPermanentAndSystemTables(I_DatabaseEx& database);
SchemaListPtr<I_Table> GetTablesForDump(I_DatabaseEx& database);
SchemaListPtr<I_IndexStyle> GetUserIndexStyles(I_DatabaseEx& database);
SchemaListPtr<I_IndexStyle> GetIndexStylesForDump(I_DatabaseEx& database);
SchemaListPtr<I_Link> GetUserLinks(I_DatabaseEx& database);
SchemaListPtr<I_Link> GetLinksForDump(I_DatabaseEx& database);
SchemaListPtr<I_View> GetUserViews(I_DatabaseEx& database);
SchemaListPtr<I_View> GetViewsForDump(I_DatabaseEx& database);
SchemaListPtr<I_StoredProcedure> GetStoredProcedures(I_DatabaseEx& database);
SchemaListPtr<I_StoredProcedure> GetStoredProceduresForDump(I_DatabaseEx& database);
SchemaListPtr<I_Trigger> GetTriggers(I_DatabaseEx& database);
SchemaListPtr<I_UDF_Aggr> GetUDFAggregates(I_DatabaseEx& database);
SchemaListPtr<I_UDF_Aggr> GetUDFAggregatesForDump(I_DatabaseEx& database);

}  // namespace tqr
