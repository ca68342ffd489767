// How a statement reads a view: the view's definition is compiled once and
// kept by the view as a never-run copy (parsed from the view's stored text
// on first use, for a view loaded from the schema), and every use opens a
// fresh copy of its query as a FROM item's table.
#pragma once

#include <memory>
#include <vector>

#include "zkernel/catalog/database/schema_objects.h"

namespace tqr::zsql {

class DerivedTable;
class Node_ViewDef;
class SqlEnvironment;

// What the view keeps of a definition: a clone producer of a never-run copy.
smart_ptr<tqr::I_SqlNode> KeepViewDefinition(Node_ViewDef& definition);

// A fresh copy of the view's kept definition, compiled now when it has none:
// the tables it reads become what the view depends on. A text that does not
// define a view fails with xViewError ERR_VIEW_ERROR naming the view.
smart_ptr<Node_ViewDef> CopyViewDefinition(SqlEnvironment& environment, I_View& view);

// A fresh copy of the view's query, its columns named by the view's column
// list, ready to open.
std::shared_ptr<DerivedTable> MakeViewTable(SqlEnvironment& environment, I_View& view);

// The number of the view's columns, told by its query prepared under the
// no-selection mark: no row of the view, or of what it reads, is made, so
// none can fail the count. A view that reads a table, column, view or
// function dropped since, computes with a column whose type refuses it, or
// whose column list no longer fits the columns its base has now, can no
// longer run: it counts none. Any other failure stands.
uint32_t ViewColumnCount(SqlEnvironment& environment, I_View& view);

// The views kept with their text only (loaded from the files, or made with
// lazy compilation) whose text names the table record what their queries
// read, prepared and not run, so that a drop of it is refused as for a
// compiled view. A view that reads something gone, or that can never be
// prepared, records nothing.
void RecordUncompiledViewsNaming(SqlEnvironment& environment, I_Table& table);

// Whether the error says the view's query names something that is gone
// (a table, a column, a view, a function, an identifier).
bool ReadsSomethingGone(uint32_t errorCode);

// Whether the error says the view's query can no longer be prepared over
// what it reads now: it names something gone, or computes with a column
// whose type refuses it (a column become binary since, or a text kept from
// before such arithmetic was refused).
bool NoLongerPrepares(uint32_t errorCode);

// The view records the objects as what it reads.
void RecordViewDependencies(I_View& view, std::vector<smart_ptr<I_Unknown>> const& used);

}  // namespace tqr::zsql
