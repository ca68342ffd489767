// Finding a table by the name a query gives it: among the tables of a
// database, or among the tables and aliases a query uses (FROM t AS a). Both
// look-ups understand connection-local names of temporary tables (names that
// begin with "#"), which two connections may use for two different tables.
#pragma once

#include <cstdint>

#include "zkernel/base/context/pooled_blocks.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

// A name beginning with "#" becomes the name, "_" and the calling thread's
// connection id, followed by "_" and the client handler's number when the
// thread has a handler. Any other name is returned as it is.
String MakeConnectionLocalName(const String& name);

// The stored name of a table that a user names (see MakeConnectionLocalName).
String ToStoredTableName(const String& name);

// A table together with the alias under which a query uses it. Every
// statement makes one per table it names: they come from the object pool.
class TableOrAlias : public UnknownImpl<I_Unknown>, public PooledBlocks {
 public:
  explicit TableOrAlias(smart_ptr<I_Table> table, String alias = String());
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // The alias, else the table's own name.
  const String& get_Name() const;
  const String& get_Alias() const { return mAlias; }
  const smart_ptr<I_Table>& get_Table() const { return mTable; }

  // What the SQL layer attaches; null until it does.
  const smart_ptr<I_Unknown>& get_AttachedNode() const { return mAttachedNode; }
  void put_AttachedNode(smart_ptr<I_Unknown> node) { mAttachedNode = std::move(node); }
  const smart_ptr<I_Unknown>& get_AttachedInterface() const { return mAttachedInterface; }
  void put_AttachedInterface(smart_ptr<I_Unknown> face) { mAttachedInterface = std::move(face); }

  uint32_t get_Position() const { return mPosition; }
  void put_Position(uint32_t position) { mPosition = position; }

 private:
  // Declared in this order so that the last release drops the attached
  // interface first and the table last.
  smart_ptr<I_Table> mTable;
  String mAlias;
  smart_ptr<I_Unknown> mAttachedNode;
  uint32_t mPosition = 0;
  smart_ptr<I_Unknown> mAttachedInterface;
};

// One side of a join: an alias with the records chosen from its table (null
// for every record). Copies add references; moves take them.
struct JoinOperand {
  JoinOperand(smart_ptr<TableOrAlias> alias, smart_ptr<I_RowSet> records);

  smart_ptr<TableOrAlias> mAlias;
  smart_ptr<I_RowSet> mRecords;
  smart_ptr<I_Table> mTable;
};

using ArrayOfTableOrAlias = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

// The first table of `tables` named `name`: case-sensitively when the
// database of the first table says so, else without regard to case. Null
// when none matches or the name is empty; then the warning "Get Table" :
// "No table with name <name>" is logged while warnings are on.
smart_ptr<I_Table> FindTable(const ArrayOfTables& tables, const String& name);

// The table of the first alias named `name` (compared as FindTable does);
// `position` receives its position from 1, or 0 with a null result.
smart_ptr<I_Table> FindTableOrAlias(const ArrayOfTableOrAlias& aliases, const String& name,
                                    uint32_t& position);

}  // namespace tqr
