#include "zkernel/catalog/names/name_checks.h"

#include <charconv>
#include <functional>
#include <string>
#include <string_view>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {
namespace {

constexpr int32_t kMaxIdentifierLength = 128;

// Index names are the names of their files, the system's indexes included,
// and never tell case apart, whatever the database's rule for other names.
bool HasIndexNamed(I_DatabaseEx const& database, String const& name) {
  ArrayOfIndexes const* indexes = database.get_Indexes();
  if (!indexes) return false;
  for (uint32_t i = 1; i <= indexes->get_Count(); ++i) {
    I_Index const* index = indexes->get_ItemAt(i).get();
    if (index && StringCompare(index->get_IndexFileName(), name, false) == 0) return true;
  }
  return false;
}

bool HasTableOrLink(I_DatabaseEx const& database, String const& name) {
  return database.get_Table(name) || database.get_Link(name);
}

// Runs the look-up with warnings off; true when the name is taken.
bool Taken(std::function<bool()> const& lookUp) {
  StWarningsModeSaver const quiet;
  return lookUp();
}

// The warnings mode of the caller, not of the quiet look-up.
void WarnWhenHidden(bool hidden, char const* message, String const& name) {
  if (hidden && gWarningsMode.Get() != 0) LogWarning(message, name.c_str(), true);
}

String MakeUniqueName(char16_t const* prefix, int32_t number,
                      std::function<bool(String const&)> const& taken) {
  String digits;
  digits.setLLong(number);
  String name(prefix);
  name += digits;
  StWarningsModeSaver const quiet;
  while (taken(name)) name += digits;
  return name;
}

// The decimal number after the last "_" of the name, when all of that text
// is digits and fits; `cut` is where the "_" stands.
template <class Number>
bool TrailingNumber(String const& name, Number& number, int32_t& cut) {
  std::u16string_view const text = name.view();
  size_t const underscore = text.rfind(u'_');
  if (underscore == std::u16string_view::npos || underscore + 1 == text.size()) return false;
  std::string digits;
  for (char16_t const unit : text.substr(underscore + 1)) {
    if (unit < u'0' || unit > u'9') return false;
    digits += static_cast<char>(unit);
  }
  auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  cut = static_cast<int32_t>(underscore);
  return true;
}

}  // namespace

void CheckTableNameIsUnique(I_DatabaseEx& database, String const& name) {
  if (Taken([&] { return HasTableOrLink(database, name); }))
    throw xTableError(ERR_TABLE_NAME_NOT_UNIQUE, name.c_str());
  if (gWarningsMode.Get() == 0) return;
  bool const hidden = Taken([&] { return static_cast<bool>(database.get_View(name)); });
  WarnWhenHidden(hidden, "Table name is unique but it will be hiden by the view with name ", name);
}

void CheckLinkNameIsUnique(I_DatabaseEx& database, String const& name) {
  if (Taken([&] { return HasTableOrLink(database, name); }))
    throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
}

void CheckConstraintNameIsUnique(I_DatabaseEx& database, String const& name) {
  // Indexes and constraints share one namespace: a constraint of any table,
  // or a name a field reserved for one, takes a name as an index does.
  ConstraintNames const* constraints = database.get_ConstraintNames();
  if ((constraints && constraints->get_Holder(name)) || Taken([&] { return HasIndexNamed(database, name); }))
    throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
}

void CheckViewNameIsUnique(I_DatabaseEx& database, String const& name) {
  if (Taken([&] { return static_cast<bool>(database.get_View(name)); }))
    throw xViewError(ERR_VIEW_NAME_NOT_UNIQUE, name.c_str());
  if (gWarningsMode.Get() == 0) return;
  bool const hides = Taken([&] { return static_cast<bool>(database.get_Table(name)); });
  WarnWhenHidden(hides, "View name is unique but it hides the table with name ", name);
}

void CheckTriggerNameIsUnique(I_DatabaseEx& database, String const& name) {
  if (Taken([&] { return static_cast<bool>(database.get_Trigger(name)); }))
    throw xTriggerError(ERR_TRIGGER_NAME_NOT_UNIQUE, name.c_str());
}

void CheckStoredProcedureNameIsUnique(I_DatabaseEx* database, String const& name) {
  if (!IsRoutineNameFree(database, name)) throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, name.c_str());
}

void CheckTypeNameIsUnique(I_DatabaseEx& database, String const& name) {
  if (Taken([&] { return static_cast<bool>(database.get_Type(name)); }))
    throw xTypeError(ERR_TYPE_NAME_NOT_UNIQUE, name.c_str());
}

void CheckSequenceNameIsUnique(I_DatabaseEx& database, String const& name) {
  if (Taken([&] { return static_cast<bool>(database.get_Sequence(name)); }))
    throw xSequenceError(ERR_SEQUENCE_NAME_NOT_UNIQUE, name.c_str());
}

bool IsRoutineNameFree(I_DatabaseEx* database, String const& name) {
  String lower(name);
  lower.toLower();
  if (gFuncMap.count(lower) != 0 || gAggrFuncMap.count(lower) != 0) return false;
  if (!database) return false;
  return !Taken([&] { return database->get_Procedure(lower) || database->get_UDF_Aggr(lower); });
}

String MakeUniqueTmpTableName(I_DatabaseEx& database, int32_t number) {
  return MakeUniqueName(u"tmp_table_", number,
                        [&](String const& name) { return HasTableOrLink(database, name); });
}

String MakeUniqueLinkName(I_DatabaseEx& database, int32_t number) {
  return MakeUniqueName(u"Link_", number, [&](String const& name) { return HasTableOrLink(database, name); });
}

String MakeUniqueLinkTableName(I_DatabaseEx& database, int32_t number) {
  return MakeUniqueName(u"_LNK_", number, [&](String const& name) { return HasTableOrLink(database, name); });
}

String MakeUniqueIndexName(I_DatabaseEx& database, int32_t number) {
  return MakeUniqueName(u"Index_", number, [&](String const& name) { return HasIndexNamed(database, name); });
}

String MakeUniqueSequenceName(I_DatabaseEx& database, int32_t number) {
  return MakeUniqueName(u"Sequence_", number,
                        [&](String const& name) { return static_cast<bool>(database.get_Sequence(name)); });
}

void CheckSequenceParameters(String const& name, int64_t minimum, int64_t maximum, int64_t increment,
                             int64_t start) {
  if (increment == 0) throw xSequenceError(ERR_SEQUENCE_BAD_INCREMENT_VALUE, name.c_str(), u"0");
  if (minimum > maximum) throw xSequenceError(ERR_SEQUENCE_BOUNDARY_ERROR, name.c_str());
  if (start < minimum || start > maximum) {
    String text;
    text.setLLong(start);
    throw xSequenceError(ERR_SEQUENCE_BAD_START_VALUE, name.c_str(), text.c_str());
  }
}

void CheckTypeNotInUse(I_Type& type) {
  auto* users = static_cast<I_Goods*>(type.QueryInterface(I_Goods::kInterfaceId));
  if (users && !users->get_HasNoConsumers())
    throw xTypeError(ERR_TYPE_IN_USE, type.get_TypeName().c_str(), users->get_FirstConsumerName().c_str());
}

String UserTypeCategoryString(uint32_t category, uint16_t enumLimit) {
  switch (category) {
    case 1:
      return String(u"vcIntegerType");
    case 2:
      return String(u"vcUIntegerType");
    case 3:
      return String(u"vcRealType");
    case 4:
      return String(u"vcStringType");
    case 5:
      return String(u"vcDateType");
    case 6:
      return String(u"vcTimeType");
    case 7:
      return String(u"vcDateTimeType");
    case 8:
      return String(u"vcBinaryType");
    case 10:
      return String(u"vcCompositeType");
    case 11:
      if (enumLimit == 255) return String(u"vcEnumeratedType8");
      if (enumLimit == 65535) return String(u"vcEnumeratedType16");
      return String(u"vcEnumeratedType");
    case 12:
      return String(u"vcMoneyType");
    default:
      throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
  }
}

bool IsValidIdentifierName(String const& name) {
  int32_t const length = name.length();
  if (length < 1 || length > kMaxIdentifierLength) return false;
  return name.view().find_first_of(u":,\"\\'") == std::u16string_view::npos;
}

bool StripCurrentClientSuffix(String& name) {
  ClientContext const* context = GetClientContext();
  int32_t cut = 0;
  if (context->ClientHandler) {
    uint32_t serial = 0;
    if (!TrailingNumber(name, serial, cut) || serial != context->ConnectionSerial) return false;
    name.truncate(cut);
  }
  uint64_t connection = 0;
  if (!TrailingNumber(name, connection, cut) || connection != context->ConnectionId) return false;
  name.truncate(cut);
  return true;
}

}  // namespace tqr
