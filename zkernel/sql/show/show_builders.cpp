#include "zkernel/sql/show/show_builders.h"

#include <cstdlib>

#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/show/show_catalogue.h"
#include "zkernel/sql/show/show_extensions.h"
#include "zkernel/sql/show/show_objects.h"
#include "zkernel/sql/show/show_server.h"
#include "zkernel/sql/show/show_system.h"
#include "zkernel/sql/show/show_table_parts.h"
#include "zkernel/sql/show/show_variables.h"
#include "zshared/foundation/errors/exception.h"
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

ShowQueryPtr CreateNode_Show_KeyValues(std::string const& first, std::string const& second) {
  ShowLocation where = LocationOf(first, second);
  return new Node_Show_KeyValues(std::move(where.mObject), std::move(where.mDatabase));
}

ShowQueryPtr CreateNode_Show_Links(std::string const& first, std::string const& second) {
  ShowLocation where = LocationOf(first, second);
  return new Node_Show_Links(std::move(where.mDatabase), std::move(where.mObject));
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

namespace tqr::zsql {

ShowQueryPtr CreateNode_Show_Sequences(std::string const& database) {
  return new Node_Show_Sequences(NameOf(database));
}

ShowQueryPtr CreateNode_Show_Idents(std::string const& database) {
  return new Node_Show_Idents(NameOf(database));
}

ShowQueryPtr CreateNode_Show_Keywords(uint32_t count, char const* const* tokenNames) {
  return new Node_Show_Keywords(count, tokenNames);
}

ShowQueryPtr CreateNode_Show_ZErrors() {
  return new Node_Show_ZErrors();
}

ShowQueryPtr CreateNode_Show_Status(std::string const& object, std::string const& name,
                                    std::string const& field) {
  using N = Node_Show_Statistics;
  N::EKind kind = N::kKernel;
  if (object == "database")
    kind = N::kDatabase;
  else if (object == "table")
    kind = N::kTable;
  else if (object == "link")
    kind = N::kLink;
  else if (object == "index")
    kind = N::kIndex;
  else if (object == "field")
    kind = N::kField;
  else if (object == "server")
    kind = N::kServer;
  return new N(kind, NameOf(name), NameOf(field));
}

}  // namespace tqr::zsql

namespace tqr::zsql {

ShowQueryPtr CreateNode_Show_ZExtensions(std::string const& database) {
  return new Node_Show_ZExtensions(NameOf(database));
}

ShowQueryPtr CreateNode_Show_Databases() {
  return new Node_Show_Databases();
}

ShowQueryPtr CreateNode_Show_Projects() {
  return new Node_Show_Projects();
}

ShowQueryPtr CreateNode_Show_Channels() {
  return new Node_Show_Channels();
}

ShowQueryPtr CreateNode_Show_Backups() {
  return new Node_Show_Backups();
}

ShowQueryPtr CreateNode_Show_Connections() {
  return new Node_Show_Connections();
}

ShowQueryPtr CreateNode_Show_Logs() {
  return new Node_Show_Logs();
}

ShowQueryPtr CreateNode_Show_Users() {
  return new Node_Show_Users();
}

ShowQueryPtr CreateNode_Show_Grants(bool named, std::string const& user, bool currentUser) {
  using N = Node_Show_User_Privileges;
  return new N(currentUser ? N::kCurrentUser : named ? N::kNamedUser : N::kAllUsers, NameOf(user));
}

ShowQueryPtr CreateNode_Show_Log(std::string const& chunk, std::string const& offset, bool fromEnd,
                                 std::string const& name) {
  uint64_t const size = std::strtoull(chunk.c_str(), nullptr, 10);
  uint64_t const from = offset.empty() ? 0 : std::strtoull(offset.c_str(), nullptr, 10);
  return new Node_Show_Log(NameOf(name), static_cast<uint32_t>(size), from, fromEnd);
}

ShowQueryPtr CreateNode_Show_Procedures(bool all, std::string const& database) {
  return new Node_Show_Procedures(all, NameOf(database));
}

}  // namespace tqr::zsql
