#include "zkernel/sql/properties/property_statement.h"

#include <optional>
#include <string_view>
#include <utility>

#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/properties/kept_properties.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// The collation member of the name; none for another name.
std::optional<CollationPropertyName> CollationMemberOf(String const& name) {
  if (auto const* entry = Get_SysProperties_Collation().Find(name)) return entry->mDesc.mId;
  return std::nullopt;
}

std::string AsciiOf(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

template <typename Face>
Face* FaceOf(I_Unknown* target, uint32_t id) {
  return target ? static_cast<Face*>(target->QueryInterface(id)) : nullptr;
}

// A bare word stands for its own text; a variable ("@x") and anything else
// is prepared as an expression.
smart_ptr<I_ENode> PreparedValue(smart_ptr<I_ENode> const& value, SqlEnvironment& environment) {
  if (auto* word = dynamic_cast<ENode_Field_Desc*>(value.get()))
    if (word->get_DescQualifier().isEmpty() && !word->get_Path() && !word->get_Name().isEmpty() &&
        word->get_Name().c_str()[0] != u'@')
      return smart_ptr<I_ENode>(new ENode_Str(word->get_Name()));
  if (smart_ptr<I_ENode> replacement = value->Preprocess(&environment)) return replacement;
  return value;
}

}  // namespace

// ---- shared helpers

std::vector<String> MakePropertyColumnNames(PropertyName_List const& names) {
  std::vector<String> columns;
  columns.reserve(names.get_Names().size());
  for (String const& name : names.get_Names()) {
    bool usable = !name.isEmpty() && name.length() <= 128;
    if (usable) {
      char16_t const first = name.c_str()[0];
      usable = first == u'_' || (pzu_isalpha && pzu_isalpha(first)) || (first >= u'0' && first <= u'9') ||
               (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
    }
    // A result table holds a column name once: a name asked for again
    // (letter case aside) gets the empty name too.
    for (size_t i = 0; usable && i < columns.size(); ++i)
      if (columns[i].caseCompare(name) == 0) usable = false;
    columns.push_back(usable ? name : String());
  }
  return columns;
}

String CollationAttributeValueToString(UColAttributeValue value) {
  char const* word = ColAttribValue2String(value);
  if (!word) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  return String(word);
}

String DateFormatToString(EDateFormat format) {
  char const* word = DateFormat2String(format);
  if (!word) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  return String(word);
}

smart_ptr<I_ENode> MakePropertyInteger(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}

smart_ptr<I_ENode> MakePropertyText(String text) {
  return smart_ptr<I_ENode>(new ENode_Str(std::move(text)));
}

smart_ptr<I_ENode> MakePropertyText(char const* ascii) {
  return MakePropertyText(ascii ? String(ascii) : String());
}

smart_ptr<I_ENode> MakePropertyNull() {
  return smart_ptr<I_ENode>(new ENode_Null());
}

int32_t CollationAttributeOf(CollationPropertyName id) {
  switch (id) {
    case CollationPropertyName::FrenchCollation:
      return 0;
    case CollationPropertyName::AlternateHandling:
      return 1;
    case CollationPropertyName::CaseFirst:
      return 2;
    case CollationPropertyName::CaseLevel:
      return 3;
    case CollationPropertyName::NormalizationMode:
      return 4;
    case CollationPropertyName::Strength:
      return 5;
    case CollationPropertyName::HiraganaQuaternaryMode:
      return 6;
    case CollationPropertyName::NumericCollation:
      return 7;
    default:
      return -1;
  }
}

// ---- SET PROPERTY

Node_SetProperty::Node_SetProperty(Node_SetProperty const& other) : I_Unknown(other), SqlNode(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mNames, other.mNames.get());
  registries.CloneENodeArray(other.mValues.get(), mValues);
}

void Node_SetProperty::put_Lists(smart_ptr<PropertyName_List> names, smart_ptr<ArrayOfENodes> values) {
  mNames = std::move(names);
  mValues = std::move(values);
}

void Node_SetProperty::Print(I_OStream& stream) {
  PrintNodeText(stream, "Set_Property");
  stream.IndentRight();
  DumpTarget(stream);
  if (mNames) mNames->Print(stream);
  PrintNodeText(stream, "=");
  for (uint32_t i = 1; mValues && i <= mValues->get_Count(); ++i)
    PrintParsedNode(stream, mValues->get_ItemAt(i).get());
  stream.IndentLeft();
}

void Node_SetProperty::PreprocessSql(SqlEnvironment& environment) {
  auto const names = static_cast<uint32_t>(mNames ? mNames->get_Names().size() : 0);
  uint32_t const values = mValues ? mValues->get_Count() : 0;
  if (names > values) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  if (values > names) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  mNameCount = names;
  // The NULL literal as written, not a value that prepares into NULL (an
  // unset variable): only the literal removes a user-defined property.
  mNullLiterals.assign(values, false);
  for (uint32_t i = 1; i <= values; ++i) {
    smart_ptr<I_ENode>& value = mValues->get_ItemAt(i);
    // No property has a default that SET could give back: DEFAULT would be
    // taken as 0 or the empty text.
    if (value && value->get_SpecialKind() == kSpecial_Default)
      throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    mNullLiterals[i - 1] = !value || value->get_SpecialKind() == kSpecial_NullLiteral;
    if (value) value = PreparedValue(value, environment);
  }
}

void Node_SetProperty::Execute(SqlEnvironment& environment, Node_Explain*) {
  bool const takesBack = StStatementUndo::TakesBackSchemaChanges();
  for (uint32_t i = 1; i <= mNameCount; ++i) {
    // A user-defined name takes its value back itself (SetStoredProperty).
    smart_ptr<Node_GetProperty> const get = takesBack && IsBuiltInName(NameAt(i)) ? MatchingGet() : nullptr;
    smart_ptr<I_ENode> old = get ? get->ValueNow(environment, NameAt(i)) : nullptr;
    bool const shared = get && SharesWithParent(NameAt(i));
    ApplyName(environment, i);
    if (old && !old->get_IsNull()) NoteBuiltInTakeBack(environment, i, std::move(old), shared);
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

bool Node_SetProperty::SharesWithParent(String const& name) const {
  std::optional<CollationPropertyName> const id = CollationMemberOf(name);
  if (!id || !mLocalizable || !mLocalizable->get_Parent()) return false;
  switch (*id) {
    case CollationPropertyName::LocaleName:
      return !mLocalizable->get_HasOwnLocale();
    case CollationPropertyName::IOEncoding:
      return !mLocalizable->get_HasOwnIOConverter();
    case CollationPropertyName::StorageEncoding:
      // Once set the encoding stays the object's own: its old value is set.
      return false;
    default:
      return !mLocalizable->get_HasOwnCollationAttribute(CollationAttributeOf(*id));
  }
}

void Node_SetProperty::ShareWithParent(String const& name) const {
  std::optional<CollationPropertyName> const id = CollationMemberOf(name);
  if (!id || !mLocalizable) return;
  switch (*id) {
    case CollationPropertyName::LocaleName:
      mLocalizable->put_LocaleName(String());
      return;
    case CollationPropertyName::IOEncoding:
      mLocalizable->put_IOEncoding(static_cast<char const*>(nullptr));
      return;
    case CollationPropertyName::StorageEncoding:
      return;
    default:
      mLocalizable->UseParentCollationAttribute(CollationAttributeOf(*id));
  }
}

void Node_SetProperty::NoteBuiltInTakeBack(SqlEnvironment& environment, uint32_t index,
                                           smart_ptr<I_ENode> old, bool shared) const {
  smart_ptr<Node_SetProperty> again(dynamic_cast<Node_SetProperty*>(Clone().get()));
  if (!again || !environment.mSqlDatabase) return;
  smart_ptr<PropertyName_List> names(new PropertyName_List());
  names->AddName(NameAt(index));
  smart_ptr<ArrayOfENodes> values(new ArrayOfENodes());
  values->AddItem(std::move(old));
  again->put_Lists(std::move(names), std::move(values));
  // Run as a statement of its own, which finds its target by name again.
  StStatementUndo::NoteSchemaChange(
      environment.get_Database(),
      [again = std::move(again), sql = smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), shared] {
        StGlobalEngineLock lock;
        SqlEnvironment run(sql.get(), String(), nullptr, nullptr);
        again->PreprocessSql(run);
        // The value read before was its parent's, which it follows again.
        if (shared)
          again->ShareWithParent(again->NameAt(1));
        else
          again->Execute(run, nullptr);
      });
}

String const& Node_SetProperty::NameAt(uint32_t index) const {
  return mNames->get_Names()[index - 1];
}

I_ENode* Node_SetProperty::ValueAt(uint32_t index) const {
  return mValues->get_ItemAt(index).get();
}

bool Node_SetProperty::ValueIsNullLiteral(uint32_t index) const {
  return index <= mNullLiterals.size() && mNullLiterals[index - 1];
}

void Node_SetProperty::CheckValueNotNull(uint32_t index) const {
  if (ValueIsNullLiteral(index)) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
}

String Node_SetProperty::ValueText(uint32_t index) const {
  I_ENode* value = ValueAt(index);
  if (!value) return String();
  String text = value->get_String(0, -1);
  return value->get_IsNull() ? String() : text;
}

int64_t Node_SetProperty::ValueInteger(uint32_t index) const {
  I_ENode* value = ValueAt(index);
  int64_t const number = value ? value->get_LLong(0) : 0;
  // A NULL from a variable is refused as the NULL literal is: taken as 0 it
  // would turn a switch off or a setting to its least.
  if (!value || value->get_IsNull()) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  return number;
}

void Node_SetProperty::TakeFaces(I_Unknown* target, bool localizable, bool encryptable) {
  mLocalizable = localizable ? FaceOf<I_Localizable>(target, kIID_Localizable) : nullptr;
  mEncryptable = encryptable ? FaceOf<I_Encryptable>(target, I_Encryptable::kInterfaceId) : nullptr;
  mStorable = StorableFaceOf(target);
  mTarget = target;
}

void Node_SetProperty::SetEncryptionProperty() const {
  if (mEncryptable) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
}

void Node_SetProperty::SetLocalizableAttribute(CollationPropertyName id, uint16_t flags, uint32_t index) {
  if (!mLocalizable) return;
  if (flags & kPropertyReadOnly) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
  String const text = ValueText(index);
  switch (id) {
    case CollationPropertyName::LocaleName:
      mLocalizable->put_LocaleName(text);
      return;
    case CollationPropertyName::IOEncoding:
      mLocalizable->put_IOEncoding(text);
      return;
    case CollationPropertyName::StorageEncoding:
      mLocalizable->put_StorageEncoding(text);
      return;
    default:
      break;
  }
  // An unknown word would silently become the default: it is refused, and
  // "kDefault" stays the way to ask for the default.
  std::string const word = AsciiOf(text);
  UColAttributeValue const value = String2ColAttribValue(word.c_str());
  if (value == kColAttr_Default && String(word.c_str()).caseCompare(String(u"kDefault")) != 0)
    throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  mLocalizable->put_CollationAttribute(CollationAttributeOf(id), value);
}

void Node_SetProperty::SetStoredProperty(SqlEnvironment& environment, uint32_t index) {
  if (!mStorable) return;
  mStorable->ThrowIfSchemaReadOnly();
  String const& name = NameAt(index);
  // A name its object's definition uses would overwrite that definition,
  // and so would one its own locale settings are kept under.
  if (std::optional<ESchemaKind> const kind = mStorable->get_SchemaKind())
    if (CatalogueRowOfName(*kind, std::u16string_view(name.c_str(), static_cast<size_t>(name.length()))))
      throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  if (mLocalizable && Localizable_Imp::IsSettingProperty(name))
    throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  std::optional<String> old;
  if (smart_ptr<I_Property> property = mStorable->get_SchemaProperties()->get_Property(name))
    old = property->get_String();
  std::optional<String> value;
  if (!ValueIsNullLiteral(index)) value = ValueText(index);
  if (!old && !value) return;
  // A longer name would come back cut from the schema, where it could not be
  // found again to be changed or removed; an empty one would not come back.
  if (value && (name.isEmpty() || name.length() > StoredProperty::kMaxNameLength))
    throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  WriteStoredProperty(*mStorable, name, value);
  // Set by a function or a trigger inside another statement: the old value
  // comes back when that one fails, unless the object went meanwhile.
  if (!StStatementUndo::TakesBackSchemaChanges()) return;
  StStatementUndo::NoteSchemaChange(
      environment.get_Database(), [find = TargetFinder(environment), name, old = std::move(old)] {
        StGlobalEngineLock lock;
        smart_ptr<I_Unknown> const target = find();
        I_SchemaStorable_Impl* storable = target ? StorableFaceOf(target.get()) : nullptr;
        if (!storable ||
            (storable->get_IsStored() && storable->get_IsPersistent() && storable->get_SchemaID() == 0))
          return;
        WriteStoredProperty(*storable, name, old);
      });
}

std::function<smart_ptr<I_Unknown>()> Node_SetProperty::TargetFinder(SqlEnvironment&) const {
  return [target = mTarget] { return target; };
}

// ---- GET PROPERTY

smart_ptr<I_ENode> Node_GetProperty::ValueNow(SqlEnvironment& environment, String const& name) {
  mNames = smart_ptr<PropertyName_List>(new PropertyName_List());
  mNames->AddName(name);
  mNameCount = 1;
  Resolve(environment);
  return ValueOf(environment, 1);
}

Node_GetProperty::Node_GetProperty(Node_GetProperty const& other) : I_Unknown(other), Node_QueryExpr(other) {
  GetNodeCloneRegistries().CloneParsedNode(mNames, other.mNames.get());
}

uint16_t Node_GetProperty::get_ColumnCount() const {
  return static_cast<uint16_t>(mNames ? mNames->get_Names().size() : 0);
}

void Node_GetProperty::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "Get_Property");
  stream.IndentRight();
  DumpTarget(stream);
  if (mNames) mNames->Print(stream);
  stream.IndentLeft();
}

void Node_GetProperty::DoPreprocessSql(SqlEnvironment& environment) {
  Resolve(environment);
  mNameCount = get_ColumnCount();
  mSingleColumnType = I_ENode::kResult_NULL;
  if (mNameCount == 1)
    if (smart_ptr<I_ENode> value = ValueOf(environment, 1)) mSingleColumnType = value->get_ResultType();
}

void Node_GetProperty::DoExecuteSql(SqlEnvironment& environment, Node_Explain*) {
  smart_ptr<ArrayOfENodes> row(new ArrayOfENodes(mNameCount));
  for (uint32_t i = 1; i <= mNameCount; ++i) {
    smart_ptr<I_ENode> value = ValueOf(environment, i);
    // Every requested name has its column, whatever the kind could answer.
    row->AddItem(value ? value : MakePropertyNull());
  }
  smart_ptr<ArrayOfENodeRows> rows(new ArrayOfENodeRows(1));
  rows->AddItem(row);
  mRows = rows;
}

void Node_GetProperty::MakeMemoryResult(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                                        Node_Explain*) {
  // The row made before any cut: rows cut to none keep its columns.
  smart_ptr<ArrayOfENodes> first = mRows && mRows->get_Count() > 0 ? mRows->get_ItemAt(1) : nullptr;
  environment.mResultCursor = MakeCursorOnRows(
      environment, std::move(rows), mNames ? MakePropertyColumnNames(*mNames) : std::vector<String>(), first);
}

String const& Node_GetProperty::NameAt(uint32_t index) const {
  return mNames->get_Names()[index - 1];
}

void Node_GetProperty::TakeFaces(I_Unknown* target, bool localizable, bool encryptable) {
  mLocalizable = localizable ? FaceOf<I_Localizable>(target, kIID_Localizable) : nullptr;
  mEncryptable = encryptable ? FaceOf<I_Encryptable>(target, I_Encryptable::kInterfaceId) : nullptr;
  mStorable = StorableFaceOf(target);
}

int64_t Node_GetProperty::StoredPropertyCount() const {
  return mStorable ? static_cast<int64_t>(mStorable->get_SchemaProperties()->get_Count()) : 0;
}

smart_ptr<I_ENode> Node_GetProperty::GetStoredProperty(uint32_t index) const {
  if (mStorable)
    if (smart_ptr<I_Property> property = mStorable->get_SchemaProperties()->get_Property(NameAt(index)))
      return MakePropertyText(property->get_String());
  return MakePropertyText(String());
}

smart_ptr<I_ENode> Node_GetProperty::GetEncryptionProperty(EncryptionPropertyName id) const {
  if (!mEncryptable) return MakePropertyNull();
  switch (id) {
    case EncryptionPropertyName::Encrypted:
      return MakePropertyInteger(mEncryptable->get_IsEncrypted() ? 1 : 0);
    case EncryptionPropertyName::StructureEncrypted:
      return MakePropertyInteger(mEncryptable->get_IsStructureEncrypted() ? 1 : 0);
    case EncryptionPropertyName::RequiresEncryptionKey:
      return MakePropertyInteger(mEncryptable->RequiresEncryptionKey() ? 1 : 0);
  }
  return MakePropertyNull();
}

smart_ptr<I_ENode> Node_GetProperty::GetLocalizableAttribute(CollationPropertyName id) const {
  if (!mLocalizable) return MakePropertyNull();
  switch (id) {
    case CollationPropertyName::LocaleName:
      return MakePropertyText(mLocalizable->get_LocaleName());
    case CollationPropertyName::IOEncoding:
      return MakePropertyText(mLocalizable->get_IOEncoding());
    case CollationPropertyName::StorageEncoding:
      return MakePropertyText(mLocalizable->get_StorageEncoding());
    default:
      break;
  }
  auto const value =
      static_cast<UColAttributeValue>(mLocalizable->get_CollationAttribute(CollationAttributeOf(id)));
  return MakePropertyText(CollationAttributeValueToString(value));
}

}  // namespace tqr::zsql
