#include "zkernel/sql/tables/table_resolution.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

void FindTableAndView(I_DatabaseEx& database, String const& name, smart_ptr<I_Table>& table,
                      smart_ptr<I_View>& view) {
  {
    StWarningsModeSaver quiet(0);
    table = smart_ptr<I_Table>(database.FindTable(name));
    view = database.get_View(name);
  }
  if (table && view) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, name.c_str());
}

void ResolveTableOrView(String const& qualifier, SqlEnvironment& environment, String const& name,
                        smart_ptr<I_Table>& table, smart_ptr<I_View>& view) {
  table = nullptr;
  view = nullptr;
  if (!qualifier.isEmpty()) {
    String text(u"Full name \"");
    text += qualifier;
    text += String(u".");
    text += name;
    text += String(u"\" is not supported in this context.");
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
  }
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) return;
  FindTableAndView(*database, name, table, view);
  I_Unknown* found = table ? static_cast<I_Unknown*>(table.get()) : static_cast<I_Unknown*>(view.get());
  if (!found) {
    if (gWarningsMode.Get() != 0) LogWarning("Table ( or view) is not found: ", name.c_str());
    return;
  }
  // A view's query is compiled by the item that opens it.
  if (auto* goods = static_cast<I_Goods*>(found->QueryInterface(I_Goods::kInterfaceId)))
    environment.AddGoodsUsed(goods, true);
}

}  // namespace tqr::zsql
