#include "zkernel/sql/show/show_builders.h"

#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/show/show_catalogue.h"
#include "zkernel/sql/show/show_table_parts.h"
#include "zkernel/sql/show/show_variables.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {
namespace {

String NameOf(std::string const& utf8) {
  std::u16string const text = Utf8ToUtf16(utf8);
  return String(text.data(), static_cast<int>(text.size()));
}

// One name written: the database. Two: the object, then its database.
struct ShowLocation {
  String mDatabase;
  String mObject;
};

ShowLocation LocationOf(std::string const& first, std::string const& second) {
  if (second.empty()) return {NameOf(first), String()};
  return {NameOf(second), NameOf(first)};
}

}  // namespace

ShowQueryPtr CreateNode_Show_Triggers(std::string const& first, std::string const& second) {
  ShowLocation where = LocationOf(first, second);
  return new Node_Show_Triggers(std::move(where.mDatabase), std::move(where.mObject));
}

ShowQueryPtr CreateNode_Show_Columns(std::string const& table, std::string const& database) {
  return new Node_Show_Columns(NameOf(table), NameOf(database));
}

ShowQueryPtr CreateNode_Show_Checks(std::string const& table, std::string const& database) {
  return new Node_Show_Checks(NameOf(table), NameOf(database));
}

ShowQueryPtr CreateNode_Show_Constraints(std::string const& table, std::string const& database) {
  return new Node_Show_Constraints(NameOf(table), NameOf(database));
}

ShowQueryPtr CreateNode_Show_Indexes(std::string const& table, std::string const& database) {
  return new Node_Show_Indexes(NameOf(table), NameOf(database));
}

ShowQueryPtr CreateNode_Show_Tables(std::string const& database) {
  return new Node_Show_Tables(NameOf(database));
}

ShowQueryPtr CreateNode_Show_Types(std::string const& database) {
  return new Node_Show_Types(NameOf(database));
}

ShowQueryPtr CreateNode_Show_Variables() {
  return new Node_Show_Variables();
}

}  // namespace tqr::zsql
