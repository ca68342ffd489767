#include "zkernel/catalog/tables/table_lookup.h"

#include <utility>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

namespace {

// Whether names compare case-sensitively in the database of `table`.
bool NamesCaseSensitive(I_Table const* table) {
  if (table == nullptr) return false;
  auto* tableEx = static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx));
  I_DatabaseEx* database = tableEx ? tableEx->get_DatabaseEx() : nullptr;
  return database != nullptr && database->get_IdentsCaseSensitive();
}

bool SameName(const String& a, const String& b, bool caseSensitive) {
  return StringCompare(a, b, caseSensitive) == 0;
}

}  // namespace

String MakeConnectionLocalName(const String& name) {
  if (name.isEmpty() || name.c_str()[0] != u'#') return name;
  ClientContext const* context = GetClientContext();
  String local(name);
  local += u'_';
  local += DecimalText(context->ConnectionId);
  if (context->ClientHandler != nullptr) {
    local += u'_';
    local += DecimalText(context->ClientHandler->get_HandlerNumber());
  }
  return local;
}

String ToStoredTableName(const String& name) {
  return MakeConnectionLocalName(name);
}

// ---- TableOrAlias

TableOrAlias::TableOrAlias(smart_ptr<I_Table> table, String alias)
    : mTable(std::move(table)), mAlias(std::move(alias)) {}

INTERFACE_ITEM const* TableOrAlias::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_Unknown, 0}, {0, 0}};
  return table;
}

const String& TableOrAlias::get_Name() const {
  return mAlias.isEmpty() ? mTable->get_Name() : mAlias;
}

JoinOperand::JoinOperand(smart_ptr<TableOrAlias> alias, smart_ptr<I_RowSet> records)
    : mAlias(std::move(alias)), mRecords(std::move(records)) {
  if (mAlias) {
    mTable = mAlias->get_Table();
    mAlias->put_Position(0);
  }
}

// ---- look-ups

smart_ptr<I_Table> FindTable(const ArrayOfTables& tables, const String& name) {
  if (!name.isEmpty()) {
    String const local = MakeConnectionLocalName(name);
    uint32_t const count = tables.get_Count();
    bool const caseSensitive = count > 0 && NamesCaseSensitive(tables.get_ItemAt(1).get());
    for (uint32_t i = 1; i <= count; ++i) {
      smart_ptr<I_Table> const& table = tables.get_ItemAt(i);
      if (table && SameName(table->get_Name(), local, caseSensitive)) return table;
    }
  }
  if (gWarningsMode.Get() != 0) {
    String text(u"No table with name ");
    text += name;
    LogWarning("Get Table", text.c_str());
  }
  return {};
}

smart_ptr<I_Table> FindTableOrAlias(const ArrayOfTableOrAlias& aliases, const String& name,
                                    uint32_t& position) {
  position = 0;
  uint32_t const count = aliases.get_Count();
  if (name.isEmpty() || count == 0) return {};
  String const local = MakeConnectionLocalName(name);
  TableOrAlias const* first = aliases.get_ItemAt(1).get();
  bool const caseSensitive = first != nullptr && NamesCaseSensitive(first->get_Table().get());
  for (uint32_t i = 1; i <= count; ++i) {
    TableOrAlias const* alias = aliases.get_ItemAt(i).get();
    if (alias != nullptr && SameName(alias->get_Name(), local, caseSensitive)) {
      position = i;
      return alias->get_Table();
    }
  }
  return {};
}

}  // namespace tqr
