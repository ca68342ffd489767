#include "zkernel/sql/show/show_properties.h"

#include <array>
#include <charconv>
#include <ctime>
#include <string>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/properties/property_statement.h"
#include "zkernel/sql/properties/property_tables.h"
#include "zkernel/sql/show/show_resolvers.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {
namespace {

enum PropertyColumn : size_t {
  kPropName,
  kPropValue,
  kPropSystem,
  kPropReadOnly,
  kPropTemporary,
  kPropInherited
};

constexpr std::array<ShowColumn, 6> kPropertyLayout{{
    {u"fld_name", ShowKind::kVarChar},
    {u"fld_prop_value", ShowKind::kText, 512},
    {u"fld_isSystem", ShowKind::kBoolean},
    {u"fld_isReadOnly", ShowKind::kBoolean},
    {u"fld_isTemporary", ShowKind::kBoolean},
    {u"fld_isInherited", ShowKind::kBoolean},
}};

// A name to read and the flags its row carries.
struct PropertyRowName {
  String mName;
  uint16_t mFlags;
};
using PropertyRowNames = std::vector<PropertyRowName>;

// "PropertyCount" of each table counts the user-defined properties: it
// heads their group rather than standing among the kind's own rows.
template <typename E>
void AddNamesOf(PropertyTable<E> const& table, PropertyRowNames& out) {
  for (auto const& entry : table.get_Entries())
    if (entry.mName.caseCompare(String(u"PropertyCount")) != 0)
      out.push_back({entry.mName, entry.mDesc.mFlags});
}

void AddOwnNames(EPropertyTarget kind, bool view, PropertyRowNames& out) {
  using PK = EPropertyTarget;
  switch (kind) {
    case PK::kGlobal:
      return AddNamesOf(Get_SysProperties_Global(), out);
    case PK::kServer:
      return AddNamesOf(Get_SysProperties_Server(), out);
    case PK::kConnection:
      return AddNamesOf(Get_SysProperties_Connection(), out);
    case PK::kDatabase:
      return AddNamesOf(Get_SysProperties_Database(), out);
    case PK::kTable:
      return view ? AddNamesOf(Get_SysProperties_View(), out) : AddNamesOf(Get_SysProperties_Table(), out);
    case PK::kField:
      return AddNamesOf(Get_SysProperties_Field(), out);
    case PK::kLink:
      return AddNamesOf(Get_SysProperties_Link(), out);
    case PK::kProcedure:
      return AddNamesOf(Get_SysProperties_Procedure(), out);
    case PK::kTrigger:
      return AddNamesOf(Get_SysProperties_Trigger(), out);
    case PK::kIndexStyle:
      return AddNamesOf(Get_SysProperties_IndexStyle(), out);
    case PK::kIndex:
      return AddNamesOf(Get_SysProperties_Index(), out);
    case PK::kConstraint:
      return AddNamesOf(Get_SysProperties_Constraint(), out);
    case PK::kSequence:
      return AddNamesOf(Get_SysProperties_Sequence(), out);
    case PK::kType:
      return AddNamesOf(Get_SysProperties_Type(), out);
  }
}

char const* TitleOf(EPropertyTarget kind) {
  using PK = EPropertyTarget;
  switch (kind) {
    case PK::kGlobal:
      return "Show_Property_Global";
    case PK::kServer:
      return "Show_Property_Server";
    case PK::kConnection:
      return "Show_Property_Connection";
    case PK::kDatabase:
      return "Show_Property_Database";
    case PK::kTable:
      return "Show_Property_Table";
    case PK::kField:
      return "Show_Property_Field";
    case PK::kLink:
      return "Show_Property_Link";
    case PK::kProcedure:
      return "Show_Property_Procedure";
    case PK::kTrigger:
      return "Show_Property_Trigger";
    case PK::kIndexStyle:
      return "Show_Property_IndexStyle";
    case PK::kIndex:
      return "Show_Property_Index";
    case PK::kConstraint:
      return "Show_Property_Constraint";
    case PK::kSequence:
      return "Show_Property_Sequence";
    case PK::kType:
      return "Show_Property_Type";
  }
  return "Show_Property";
}

bool IsOneOf(String const& name, std::initializer_list<char16_t const*> names) {
  for (char16_t const* candidate : names)
    if (name.caseCompare(String(candidate)) == 0) return true;
  return false;
}

// Local time of milliseconds since 1970, every number without leading zeros.
String LocalTimeText(int64_t milliseconds) {
  std::time_t const seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  std::string const text = std::to_string(parts.tm_year + 1900) + "-" + std::to_string(parts.tm_mon + 1) +
                           "-" + std::to_string(parts.tm_mday) + " " + std::to_string(parts.tm_hour) + ":" +
                           std::to_string(parts.tm_min) + ":" + std::to_string(parts.tm_sec);
  return String(text.c_str());
}

// Reading the user variables as another connection sees them borrows the
// thread's connection number; it is given back however the reading ends.
class BorrowedConnection {
 public:
  BorrowedConnection(ClientContext& context, uint32_t connection)
      : mContext(context), mSaved(context.ConnectionId) {
    if (connection != 0) mContext.ConnectionId = connection;
  }
  ~BorrowedConnection() { mContext.ConnectionId = mSaved; }
  BorrowedConnection(BorrowedConnection const&) = delete;
  BorrowedConnection& operator=(BorrowedConnection const&) = delete;

 private:
  ClientContext& mContext;
  uint32_t mSaved;
};

// Whether the object holds the collation member itself rather than taking
// it from its parent. One without a parent, a database, takes nothing: what
// it follows of the process's defaults is still its own setting.
bool HoldsOwn(I_Localizable const& localizable, CollationPropertyName id) {
  if (!localizable.get_Parent()) return true;
  switch (id) {
    case CollationPropertyName::LocaleName:
      return localizable.get_HasOwnLocale();
    case CollationPropertyName::IOEncoding:
      return localizable.get_HasOwnIOConverter();
    case CollationPropertyName::StorageEncoding:
      return localizable.get_HasOwnStorageConverter();
    default:
      return localizable.get_HasOwnCollationAttribute(CollationAttributeOf(id));
  }
}

class PropertyRows {
 public:
  explicit PropertyRows(ShowRows rows) : mRows(std::move(rows)) {}
  void Add(String const& name, String const& value, uint16_t flags) {
    mRows.NewRow();
    mRows.PutText(kPropName, name);
    mRows.PutText(kPropValue, value);
    mRows.PutBool(kPropSystem, (flags & kPropertySystem) != 0);
    mRows.PutBool(kPropReadOnly, (flags & kPropertyReadOnly) != 0);
    mRows.PutBool(kPropTemporary, (flags & kPropertyTemporary) != 0);
    mRows.PutBool(kPropInherited, (flags & kPropertyInherited) != 0);
    mRows.AddRow();
  }

 private:
  ShowRows mRows;
};

String Utf16Of(std::string const& name) {
  return String(Utf8ToUtf16(name).c_str());
}

// The kinds whose GET PROPERTY finds its object by the name as written: the
// listing gives it the name a variable of that name stands for. The others
// resolve their names through the variables themselves.
bool TakesResolvedName(EPropertyTarget kind) {
  switch (kind) {
    case EPropertyTarget::kTable:
    case EPropertyTarget::kLink:
    case EPropertyTarget::kProcedure:
    case EPropertyTarget::kTrigger:
    case EPropertyTarget::kIndexStyle:
    case EPropertyTarget::kIndex:
      return true;
    default:
      return false;
  }
}

}  // namespace

Node_ShowProperty::Node_ShowProperty(PropertyTarget target) : mTarget(std::move(target)) {
  if (!mTarget.mNumber.empty()) {
    std::string const& number = mTarget.mNumber;
    auto const [end, error] = std::from_chars(number.data(), number.data() + number.size(), mConnection);
    if (error != std::errc() || end != number.data() + number.size())
      throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  }
}

Node_ShowProperty::Node_ShowProperty(Node_ShowProperty const& other)
    : I_Unknown(other), Node_Show(other), mTarget(other.mTarget), mConnection(other.mConnection) {
  if (other.mTarget.mField) {
    smart_ptr<I_ENode> copy;
    GetNodeCloneRegistries().CloneNode(copy, other.mTarget.mField.get());
    mTarget.mField = copy;
  }
}

void Node_ShowProperty::PrintTitle(I_OStream& stream) {
  std::string name = mTarget.mKind == EPropertyTarget::kConnection ? mTarget.mNumber : mTarget.mName;
  if (!mTarget.mSecondName.empty()) name += "." + mTarget.mSecondName;
  std::u16string const text = Utf8ToUtf16(name);
  PrintTitleAndName(stream, TitleOf(mTarget.mKind), String(text.c_str()));
}

void Node_ShowProperty::CreateResult(SqlEnvironment& environment, Node_Explain* explain) {
  using PK = EPropertyTarget;
  PK const kind = mTarget.mKind;
  ClientContext& context = *GetClientContext();
  I_ClientHandler* const handler = context.ClientHandler;

  if (kind == PK::kConnection && mConnection != 0 && mConnection != context.ConnectionId && handler &&
      !handler->get_IsAdministrator())
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "Admin (SHOW PROPERTIES)", "CONNECTION");

  bool const named = kind != PK::kDatabase && kind != PK::kConnection;
  if (named &&
      ShowsColumnsOnly(environment, kPropertyLayout, {Utf16Of(mTarget.mName), Utf16Of(mTarget.mSecondName)}))
    return;
  PropertyTarget target = mTarget;
  if (TakesResolvedName(kind)) {
    String const used = ResolveShowName(environment, Utf16Of(mTarget.mName));
    target.mName.clear();
    Utf16ToUtf8(std::u16string_view(used.c_str() ? used.c_str() : u"", static_cast<size_t>(used.length())),
                target.mName);
  }

  // A table's name may name a view, which has names of its own.
  bool view = false;
  if (kind == PK::kTable) {
    smart_ptr<I_Table> table;
    smart_ptr<I_View> shownView;
    ResolveShowTableOrView(environment, Utf16Of(mTarget.mName), ResolveShowDatabase(environment, String()),
                           table, shownView);
    view = !table && shownView;
  }

  // A full-text index is known by its definition alone, with names of its own.
  bool const fullText =
      kind == PK::kIndex && FindFtsIndexCatalogRef(environment.get_Database(), target.mName);
  uint16_t const countFlags = kPropertySystem | kPropertyReadOnly;
  PropertyRowNames names;
  if (fullText)
    for (char16_t const* name : {u"Type", u"Fields", u"Analyzer", u"Language", u"Valid"})
      names.push_back({String(name), countFlags});
  else
    AddOwnNames(kind, view, names);
  // Inside the server the access list is an administrator's alone; anyone
  // else sees the rest of the database's properties without it.
  if (kind == PK::kDatabase && handler && !handler->get_SqlServer())
    std::erase_if(names,
                  [](PropertyRowName const& name) { return name.mName.caseCompare(String(u"ACL")) == 0; });
  size_t const ownCount = names.size();
  // The kinds that answer the collation and encryption groups.
  bool const grouped = kind == PK::kDatabase || kind == PK::kField || (kind == PK::kTable && !view);
  if (grouped) {
    AddNamesOf(Get_SysProperties_Collation(), names);
    AddNamesOf(Get_SysProperties_Encryption(), names);
  }
  size_t const collationEnd =
      grouped ? ownCount + Get_SysProperties_Collation().get_Entries().size() : ownCount;

  smart_ptr<PropertyName_List> list = NewPropertyNameList();
  for (PropertyRowName const& name : names) AddPropertyName(*list, name.mName.getBufferUtf8());
  smart_ptr<Node_QueryExpr> query = CreateNode_GetProperty(target, list);
  auto& get = static_cast<Node_GetProperty&>(*query);
  get.PreprocessSql(environment);

  std::vector<smart_ptr<I_Value>> values(names.size());
  if (!names.empty()) {
    get.Execute(environment, explain);
    smart_ptr<I_Cursor> row = get.get_Result();
    if (row && row->FirstRecord())
      for (size_t i = 0; i < names.size(); ++i)
        if (smart_ptr<I_Field> field = row->get_Field(static_cast<uint16_t>(i + 1)))
          values[i] = field->get_Value();
  }
  auto const valueOf = [&](size_t i) -> std::optional<String> {
    if (!values[i] || values[i]->get_IsNull()) return std::nullopt;
    return values[i]->get_String();
  };
  auto const find = [&](char16_t const* wanted) -> std::optional<String> {
    for (size_t i = 0; i < ownCount; ++i)
      if (names[i].mName.caseCompare(String(wanted)) == 0) return valueOf(i);
    return std::nullopt;
  };

  // Outside the server there is neither a server nor a connection record.
  bool const ownRows = handler || (kind != PK::kServer && kind != PK::kConnection);
  ClientInfoRecord record;
  bool const hasRecord = kind == PK::kConnection && handler && handler->GetClientInfoRecord(record);
  bool const blobField = kind == PK::kField && find(u"Compressed").has_value();

  PropertyRows rows(MakeRows(kPropertyLayout));
  for (size_t i = 0; ownRows && i < ownCount; ++i) {
    String const& name = names[i].mName;
    std::optional<String> value = valueOf(i);
    if (!value) continue;
    if (kind == PK::kGlobal &&
        IsOneOf(name, {u"AsyncSQLTreesClone", u"KeyPointOptimisation", u"UDFReusableTreeOptimisation"}))
      value = String(*value == String(u"1") ? u"ON" : u"OFF");
    // GET answers the category's number; the listing tells only whether the
    // category is one that only the system makes.
    if (kind == PK::kType && IsOneOf(name, {u"Internal"}))
      value = String(IsOneOf(*value, {u"0", u"9", u"10", u"11", u"13"}) ? u"0" : u"1");
    if (kind == PK::kField && ((blobField && IsOneOf(name, {u"MaxLength"})) ||
                               (IsOneOf(name, {u"MethodText"}) && value->isEmpty())))
      continue;
    if (kind == PK::kConnection && IsOneOf(name, {u"Connection_LoginTime", u"Connection_LastActivityTime"})) {
      if (!hasRecord) continue;
      value = LocalTimeText(IsOneOf(name, {u"Connection_LoginTime"}) ? record.mLoginTime
                                                                     : record.mLastActivityTime);
    }
    rows.Add(name, *value, names[i].mFlags);
  }
  if (I_Localizable const* localizable = get.get_Localizable())
    for (size_t i = ownCount; i < collationEnd; ++i)
      if (std::optional<String> value = valueOf(i)) {
        uint16_t flags = names[i].mFlags;
        if (!HoldsOwn(*localizable, Get_SysProperties_Collation().Find(names[i].mName)->mDesc.mId))
          flags |= kPropertyInherited;
        rows.Add(names[i].mName, *value, flags);
      }
  if (get.get_Encryptable())
    for (size_t i = collationEnd; i < names.size(); ++i)
      if (std::optional<String> value = valueOf(i)) rows.Add(names[i].mName, *value, names[i].mFlags);

  if (fullText) {
    rows.Add(String(u"PropertyCount"), String(u"0"), countFlags);
  } else if (kind == PK::kConnection) {
    std::vector<std::pair<String, String>> variables;
    {
      BorrowedConnection const borrowed(context, mConnection);
      variables = UserVariableTexts();
    }
    rows.Add(String(u"PropertyCount"), String(std::to_string(variables.size()).c_str()), countFlags);
    for (auto const& [name, text] : variables) rows.Add(name, text, kPropertyTemporary);
  } else if (I_SchemaStorable_Impl* storable = get.get_Storable()) {
    smart_ptr<I_PropertyContainer> const properties = storable->get_SchemaProperties();
    uint32_t const count = properties ? properties->get_Count() : 0;
    rows.Add(String(u"PropertyCount"), String(std::to_string(count).c_str()), countFlags);
    for (uint32_t i = 1; i <= count; ++i)
      if (smart_ptr<I_Property> property = properties->get_Property(i))
        rows.Add(property->get_Name(), property->get_String(), 0);
  }
}

ShowQueryPtr CreateNode_Show_Properties(PropertyTarget const& target) {
  return new Node_ShowProperty(target);
}

}  // namespace tqr::zsql
