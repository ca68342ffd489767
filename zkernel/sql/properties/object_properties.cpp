#include "zkernel/sql/properties/object_properties.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_binary_ex.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/schema/i_fld_blob.h"

namespace tqr::zsql {
namespace {

I_DatabaseEx& ObjectDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xDBError(ERR_DB_NO_ACTIVE_DB);
  return *database;
}

String FieldReferenceText(I_ENode* reference) {
  auto* descriptor = dynamic_cast<ENode_Field_Desc*>(reference);
  if (!descriptor) return String();
  String text = descriptor->get_DescQualifier();
  if (!text.isEmpty()) text += u".";
  text += descriptor->get_Name();
  return text;
}

ResolvedPropertyObject ResolveObject(I_DatabaseEx& database, EObjectPropertyKind kind, String const& name,
                                     I_ENode* fieldReference) {
  StWarningsModeSaver quiet(0);
  ResolvedPropertyObject object;
  switch (kind) {
    case EObjectPropertyKind::kTable:
      object.mTable = database.get_Table(name);
      if (!object.mTable) object.mView = database.get_View(name);
      if (!object.mTable && !object.mView) throw xTableError(ERR_TABLE_NOT_FOUND, name.c_str());
      break;
    case EObjectPropertyKind::kField: {
      auto* descriptor = dynamic_cast<ENode_Field_Desc*>(fieldReference);
      String const text = FieldReferenceText(fieldReference);
      if (!descriptor || descriptor->get_DescQualifier().isEmpty() || descriptor->get_Path())
        throw xFieldError(ERR_FIELD_NOT_FOUND, text.c_str());
      smart_ptr<I_Table> table = database.get_Table(descriptor->get_DescQualifier());
      if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, descriptor->get_DescQualifier().c_str());
      auto* own = dynamic_cast<I_TableEx*>(table.get());
      if (own) object.mField = own->get_FieldByName(descriptor->get_Name());
      if (!object.mField) throw xFieldError(ERR_FIELD_NOT_FOUND, text.c_str());
      object.mTable = table;
      break;
    }
    case EObjectPropertyKind::kLink:
      object.mLink = database.get_Link(name);
      if (!object.mLink) throw xLinkError(ERR_LINK_NOT_FOUND, name.c_str());
      break;
    case EObjectPropertyKind::kProcedure:
      object.mProcedure = database.get_Procedure(name);
      if (!object.mProcedure) throw xStoredProcedureError(ERR_SP_NOT_FOUND, name.c_str());
      break;
  }
  return object;
}

char const* KindWord(EObjectPropertyKind kind) {
  switch (kind) {
    case EObjectPropertyKind::kTable:
      return "Table";
    case EObjectPropertyKind::kField:
      return "Field";
    case EObjectPropertyKind::kLink:
      return "Link";
    case EObjectPropertyKind::kProcedure:
      return "Procedure";
  }
  return "";
}

void DumpObjectTarget(I_OStream& stream, EObjectPropertyKind kind, String const& name) {
  PrintNodeText(stream, KindWord(kind));
  if (kind != EObjectPropertyKind::kField && !name.isEmpty()) PrintNodeText(stream, name);
}

smart_ptr<I_ENode> CloneReference(I_ENode const* reference) {
  smart_ptr<I_ENode> copy;
  GetNodeCloneRegistries().CloneNode(copy, reference);
  return copy;
}

smart_ptr<I_ENode> Flag(bool on) {
  return MakePropertyInteger(on ? 1 : 0);
}

bool IsStringField(I_Field const& field) {
  return const_cast<I_Field&>(field).QueryInterface(I_FldString::kInterfaceId) != nullptr;
}

}  // namespace

I_Unknown* ResolvedPropertyObject::get_Target() const {
  if (mField) return mField.get();
  if (mTable) return mTable.get();
  if (mView) return mView.get();
  if (mLink) return mLink.get();
  return mProcedure.get();
}

// ---- SET

Node_SetProperty_Object::Node_SetProperty_Object(EObjectPropertyKind kind, String name,
                                                 smart_ptr<I_ENode> field)
    : mKind(kind), mName(std::move(name)), mFieldReference(std::move(field)) {}

Node_SetProperty_Object::Node_SetProperty_Object(Node_SetProperty_Object const& other)
    : I_Unknown(other),
      Node_SetProperty(other),
      mKind(other.mKind),
      mName(other.mName),
      mFieldReference(CloneReference(other.mFieldReference.get())) {}

void Node_SetProperty_Object::DumpTarget(I_OStream& stream) {
  DumpObjectTarget(stream, mKind, mName);
}

bool Node_SetProperty_Object::IsBuiltInName(String const& name) const {
  switch (mKind) {
    case EObjectPropertyKind::kTable:
      if (!mObject.mTable) return Get_SysProperties_View().Find(name) != nullptr;
      return Get_SysProperties_Table().Find(name) || Get_SysProperties_Encryption().Find(name) ||
             Get_SysProperties_Collation().Find(name);
    case EObjectPropertyKind::kField:
      return Get_SysProperties_Field().Find(name) || Get_SysProperties_Encryption().Find(name) ||
             Get_SysProperties_Collation().Find(name);
    case EObjectPropertyKind::kLink:
      return Get_SysProperties_Link().Find(name) != nullptr;
    case EObjectPropertyKind::kProcedure:
      return Get_SysProperties_Procedure().Find(name) != nullptr;
  }
  return false;
}

void Node_SetProperty_Object::PreprocessSql(SqlEnvironment& environment) {
  mObject = ResolveObject(ObjectDatabase(environment), mKind, mName, mFieldReference.get());
  bool const groups =
      mKind == EObjectPropertyKind::kField || (mKind == EObjectPropertyKind::kTable && mObject.mTable);
  bool const localizable = groups && (mKind != EObjectPropertyKind::kField || IsStringField(*mObject.mField));
  TakeFaces(mObject.get_Target(), localizable, groups);
  Node_SetProperty::PreprocessSql(environment);
  for (uint32_t i = 1; i <= mNameCount; ++i)
    if (IsBuiltInName(NameAt(i))) CheckValueNotNull(i);
}

void Node_SetProperty_Object::ApplyName(SqlEnvironment& environment, uint32_t index) {
  String const& name = NameAt(index);
  bool const groups =
      mKind == EObjectPropertyKind::kField || (mKind == EObjectPropertyKind::kTable && mObject.mTable);
  if (mKind == EObjectPropertyKind::kTable && mObject.mTable) {
    if (auto const* entry = Get_SysProperties_Table().Find(name)) {
      if (entry->get_IsReadOnly()) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
      if (entry->mDesc.mId == TablePropertyName::IndexChanges)
        if (auto* table = dynamic_cast<Table*>(mObject.mTable.get()))
          table->put_IndexChanges(ValueInWidth<int32_t>(index) != 0);
      return;
    }
  } else if (IsBuiltInName(name) && !groups) {
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
  } else if (mKind == EObjectPropertyKind::kField && Get_SysProperties_Field().Find(name)) {
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
  }
  if (groups) {
    if (Get_SysProperties_Encryption().Find(name)) {
      // Fields and tables always have the face: every member is read-only.
      throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
    }
    if (auto const* entry = Get_SysProperties_Collation().Find(name)) {
      SetLocalizableAttribute(entry->mDesc.mId, entry->mDesc.mFlags, index);
      return;
    }
  }
  // The record and object ids are no columns of the schema: a property kept
  // with one would be gone at the next opening.
  if (mKind == EObjectPropertyKind::kField &&
      (mObject.mField->get_Type() == kTypeRecID || mObject.mField->get_Type() == kTypeOID))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Set/Get properties of not schema-storable object");
  SetStoredProperty(environment, index);
}

std::function<smart_ptr<I_Unknown>()> Node_SetProperty_Object::TargetFinder(
    SqlEnvironment& environment) const {
  return [database = smart_ptr<I_DatabaseEx>(&ObjectDatabase(environment)), kind = mKind, name = mName,
          reference = CloneReference(mFieldReference.get())] {
    try {
      return smart_ptr<I_Unknown>(ResolveObject(*database, kind, name, reference.get()).get_Target());
    } catch (xException const&) {
      // None of the name is left: there is nothing to give the value back to.
      return smart_ptr<I_Unknown>();
    }
  };
}

smart_ptr<Node_GetProperty> Node_SetProperty_Object::MatchingGet() const {
  return smart_ptr<Node_GetProperty>(
      new Node_GetProperty_Object(mKind, mName, CloneReference(mFieldReference.get())));
}

// ---- GET

Node_GetProperty_Object::Node_GetProperty_Object(EObjectPropertyKind kind, String name,
                                                 smart_ptr<I_ENode> field)
    : mKind(kind), mName(std::move(name)), mFieldReference(std::move(field)) {}

Node_GetProperty_Object::Node_GetProperty_Object(Node_GetProperty_Object const& other)
    : I_Unknown(other),
      Node_GetProperty(other),
      mKind(other.mKind),
      mName(other.mName),
      mFieldReference(CloneReference(other.mFieldReference.get())) {}

void Node_GetProperty_Object::DumpTarget(I_OStream& stream) {
  DumpObjectTarget(stream, mKind, mName);
}

void Node_GetProperty_Object::Resolve(SqlEnvironment& environment) {
  mObject = ResolveObject(ObjectDatabase(environment), mKind, mName, mFieldReference.get());
  bool const groups =
      mKind == EObjectPropertyKind::kField || (mKind == EObjectPropertyKind::kTable && mObject.mTable);
  bool const localizable = groups && (mKind != EObjectPropertyKind::kField || IsStringField(*mObject.mField));
  TakeFaces(mObject.get_Target(), localizable, groups);
}

smart_ptr<I_ENode> Node_GetProperty_Object::ValueOf(SqlEnvironment& environment, uint32_t index) {
  String const& name = NameAt(index);
  bool groups = false;
  switch (mKind) {
    case EObjectPropertyKind::kTable:
      if (!mObject.mTable) {
        if (auto const* entry = Get_SysProperties_View().Find(name))
          return ViewValue(environment, entry->mDesc.mId);
        return GetStoredProperty(index);
      }
      if (auto const* entry = Get_SysProperties_Table().Find(name)) return TableValue(entry->mDesc.mId);
      groups = true;
      break;
    case EObjectPropertyKind::kField:
      if (auto const* entry = Get_SysProperties_Field().Find(name)) return FieldValue(entry->mDesc.mId);
      groups = true;
      break;
    case EObjectPropertyKind::kLink:
      if (auto const* entry = Get_SysProperties_Link().Find(name)) return LinkValue(entry->mDesc.mId);
      break;
    case EObjectPropertyKind::kProcedure:
      if (auto const* entry = Get_SysProperties_Procedure().Find(name))
        return ProcedureValue(entry->mDesc.mId);
      break;
  }
  if (groups) {
    if (auto const* entry = Get_SysProperties_Encryption().Find(name))
      return GetEncryptionProperty(entry->mDesc.mId);
    if (auto const* entry = Get_SysProperties_Collation().Find(name))
      return GetLocalizableAttribute(entry->mDesc.mId);
  }
  return GetStoredProperty(index);
}

smart_ptr<I_ENode> Node_GetProperty_Object::TableValue(TablePropertyName id) const {
  auto* table = dynamic_cast<I_TableEx*>(mObject.mTable.get());
  auto* own = dynamic_cast<Table*>(mObject.mTable.get());
  if (!table) return MakePropertyNull();
  uint16_t const fields = table->get_FieldCount();
  switch (id) {
    case TablePropertyName::ID:
      return MakePropertyInteger(table->get_ID());
    case TablePropertyName::TableKind:
      return MakePropertyText(TableKind2String(table->get_IsTemporary() ? kTblTemporary
                                               : table->get_IsSystem()  ? kTblSystem
                                                                        : kTblPermanent));
    case TablePropertyName::StorageType:
      return MakePropertyText(StorageType2String(table->get_StorageType()));
    case TablePropertyName::FieldCount:
      return MakePropertyInteger(fields);
    case TablePropertyName::IndexCount: {
      int64_t count = 0;
      for (uint16_t i = 1; i <= fields; ++i)
        if (I_Field* field = table->get_FieldPtr(i)) count += field->get_Indexed() ? 1 : 0;
      // The full-text indexes count too.
      if (own && own->Fts_HasIndexes())
        count += static_cast<int64_t>(
            FtsCatalog(table->get_TableStorage(), own->Fts_GetManifestState()).LoadEntries().size());
      return MakePropertyInteger(count);
    }
    case TablePropertyName::MethodCount:
      return MakePropertyInteger(own ? own->get_MethodFieldCount() : 0);
    case TablePropertyName::LinkCount:
      return MakePropertyInteger(table->get_LinkCount());
    case TablePropertyName::PhysicalRecordCount:
      return MakePropertyInteger(table->get_PhysicalRecordCount());
    case TablePropertyName::RecordCount:
      return MakePropertyInteger(table->get_RecordCount());
    case TablePropertyName::Size:
      return MakePropertyInteger(static_cast<int64_t>(table->get_Size()));
    case TablePropertyName::IndexChanges:
      return Flag(own && own->get_IndexChanges());
    case TablePropertyName::TriggerCount:
      return MakePropertyInteger(table->get_TriggerCount());
    case TablePropertyName::PrimaryKey:
    case TablePropertyName::PrimaryKeyConstraint: {
      I_Constraint* key = own ? own->get_PrimaryKey() : nullptr;
      if (!key) return MakePropertyText(String());
      if (id == TablePropertyName::PrimaryKeyConstraint) return MakePropertyText(key->get_Name());
      String names;
      for (uint16_t i = 1; i <= key->get_FieldCount(); ++i)
        if (I_FieldEx* field = key->get_Field(i)) {
          if (!names.isEmpty()) names += u" ";
          names += field->get_Name();
        }
      return MakePropertyText(names);
    }
    case TablePropertyName::CompoundIndexCount:
      return MakePropertyInteger(own ? own->get_CompoundIndexCount() : 0);
    case TablePropertyName::IndexSize:
      return MakePropertyInteger(own ? static_cast<int64_t>(own->get_IndexesSize()) : 0);
    case TablePropertyName::KeyValueCount:
      return MakePropertyInteger(table->get_KeyValueCount());
    case TablePropertyName::PropertyCount:
      return MakePropertyInteger(StoredPropertyCount());
    default:
      return MakePropertyNull();
  }
}

smart_ptr<I_ENode> Node_GetProperty_Object::ViewValue(SqlEnvironment& environment,
                                                      ViewPropertyName id) const {
  I_View& view = *mObject.mView;
  switch (id) {
    case ViewPropertyName::ID:
      return MakePropertyInteger(view.get_ID());
    case ViewPropertyName::Text:
      return MakePropertyText(view.get_Text());
    case ViewPropertyName::FieldCount:
      return MakePropertyInteger(ViewColumnCount(environment, view));
    case ViewPropertyName::TriggerCount:
      return MakePropertyInteger(view.get_TriggerCount());
    case ViewPropertyName::PropertyCount:
      return MakePropertyInteger(StoredPropertyCount());
    default:
      return MakePropertyNull();
  }
}

smart_ptr<I_ENode> Node_GetProperty_Object::FieldValue(FieldPropertyName id) const {
  I_Field& field = *mObject.mField;
  auto* text = static_cast<I_FldString*>(field.QueryInterface(I_FldString::kInterfaceId));
  auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
  auto* approximate = static_cast<I_FldApproximate*>(field.QueryInterface(I_FldApproximate::kInterfaceId));
  switch (id) {
    case FieldPropertyName::ID:
      return MakePropertyInteger(field.get_ID());
    case FieldPropertyName::Size:
      return MakePropertyInteger(static_cast<int64_t>(field.get_Size()));
    case FieldPropertyName::Type:
      return MakePropertyText(field.get_TypeString("en_US"));
    case FieldPropertyName::IndexByWords:
      return text ? Flag(text->get_IndexByWords()) : MakePropertyNull();
    case FieldPropertyName::Hashed:
      return Flag(field.get_IndexHashed());
    case FieldPropertyName::Compressed: {
      auto* binary = dynamic_cast<FldBinaryEx_Imp*>(&field);
      return blob ? Flag(binary && binary->get_Compressed_()) : MakePropertyNull();
    }
    case FieldPropertyName::SegmentSize: {
      auto* own = dynamic_cast<Field_Imp*>(&field);
      return blob ? MakePropertyInteger(own ? own->get_SegmentSize() : 0) : MakePropertyNull();
    }
    case FieldPropertyName::Nullable:
      return Flag(field.get_Nullable());
    case FieldPropertyName::Indexed:
      return Flag(field.get_Indexed());
    case FieldPropertyName::Unique:
      return Flag(field.get_Unique());
    case FieldPropertyName::Identity:
      return Flag(field.get_Identity());
    case FieldPropertyName::MethodText:
      return MakePropertyText(field.get_MethodText());
    case FieldPropertyName::MaxLength:
      return MakePropertyInteger(field.get_MaxLength());
    case FieldPropertyName::LinkName: {
      auto* link = dynamic_cast<I_LinkEx*>(&field);
      return link ? MakePropertyText(link->get_LinkName()) : MakePropertyNull();
    }
    case FieldPropertyName::Precision:
      return approximate ? MakePropertyInteger(approximate->get_Precision()) : MakePropertyNull();
    case FieldPropertyName::Scale:
      return approximate ? MakePropertyInteger(approximate->get_Scale()) : MakePropertyNull();
    case FieldPropertyName::MethodDeterministicLevel: {
      auto* own = dynamic_cast<I_FieldEx*>(&field);
      smart_ptr<I_Method> method = own && field.get_IsMethod() ? own->get_Method() : nullptr;
      if (!method) return MakePropertyNull();
      switch (method->get_DeterministicLevel()) {
        case 1:
          return MakePropertyText("Volatile");
        case 2:
          return MakePropertyText("Stable");
        case 3:
          return MakePropertyText("Immutable");
        case 4:
          return MakePropertyText("Const");
        default:
          return MakePropertyText(String());
      }
    }
    case FieldPropertyName::PropertyCount:
      return MakePropertyInteger(StoredPropertyCount());
  }
  return MakePropertyNull();
}

smart_ptr<I_ENode> Node_GetProperty_Object::LinkValue(LinkPropertyName id) const {
  auto* link = dynamic_cast<I_LinkEx*>(mObject.mLink.get());
  if (!link) return MakePropertyNull();
  switch (id) {
    case LinkPropertyName::ID:
      return MakePropertyInteger(link->get_ID());
    case LinkPropertyName::Kind:
      return MakePropertyText(LinkKind2String(link->get_Kind()));
    case LinkPropertyName::Keys:
    case LinkPropertyName::Ptrs: {
      String names;
      auto* values =
          static_cast<I_LinkOnValues*>(mObject.mLink->QueryInterface(I_LinkOnValues::kInterfaceId));
      if (values) {
        for (uint32_t i = 1; i <= values->get_FieldCount(); ++i)
          if (smart_ptr<I_Field> field =
                  id == LinkPropertyName::Keys ? values->get_KeyField(i) : values->get_PtrField(i)) {
            names += field->get_Name();
            names += u" ";
          }
      } else if (auto* pointer = dynamic_cast<I_Field*>(link)) {
        names = id == LinkPropertyName::Keys ? String("RecID") : pointer->get_Name();
      }
      return MakePropertyText(names);
    }
    case LinkPropertyName::LeftType:
    case LinkPropertyName::RightType: {
      auto* binary = static_cast<I_Link2*>(mObject.mLink->QueryInterface(I_Link2::kInterfaceId));
      if (!binary) return MakePropertyText(String());
      char const* word = LinkType2String(id == LinkPropertyName::LeftType ? binary->get_LeftType()
                                                                          : binary->get_RightType());
      return MakePropertyText(word ? word : "");
    }
    case LinkPropertyName::Size: {
      auto* own = dynamic_cast<Link_Imp*>(link);
      return MakePropertyInteger(own ? static_cast<int64_t>(own->get_Size()) : 0);
    }
    case LinkPropertyName::Count:
      return MakePropertyInteger(link->get_Count());
    case LinkPropertyName::BranchCount:
      return MakePropertyInteger(link->get_BranchCount());
    case LinkPropertyName::OnDelete: {
      char const* word = OnUpdate2String(static_cast<EOnUpdate>(link->get_OnDelete()));
      return MakePropertyText(word ? word : "");
    }
    case LinkPropertyName::OnUpdate: {
      char const* word = OnUpdate2String(link->get_OnUpdate());
      return MakePropertyText(word ? word : "");
    }
    case LinkPropertyName::Owner: {
      smart_ptr<I_Table> owner = link->get_Owner();
      return MakePropertyText(owner ? owner->get_Name() : String());
    }
    case LinkPropertyName::LinkedTables: {
      String names;
      for (uint16_t side = 1; side <= link->get_BranchCount(); ++side)
        if (smart_ptr<I_Table> table = link->get_Table(side)) {
          names += table->get_Name();
          names += u" ";
        }
      return MakePropertyText(names);
    }
    case LinkPropertyName::KeyValueCount:
      return MakePropertyInteger(link->get_KeyValueCount());
    case LinkPropertyName::PropertyCount:
      return MakePropertyInteger(StoredPropertyCount());
    default:
      return MakePropertyNull();
  }
}

smart_ptr<I_ENode> Node_GetProperty_Object::ProcedureValue(ProcedurePropertyName id) const {
  I_StoredProcedure& procedure = *mObject.mProcedure;
  switch (id) {
    case ProcedurePropertyName::ID:
      return MakePropertyInteger(procedure.get_ID());
    case ProcedurePropertyName::UDF:
      return Flag(procedure.get_IsUDF());
    case ProcedurePropertyName::Text:
      return MakePropertyText(procedure.get_Text());
    case ProcedurePropertyName::LANGUAGE:
      return MakePropertyText(SP_Language2String(procedure.get_Language()));
    case ProcedurePropertyName::PropertyCount:
      return MakePropertyInteger(StoredPropertyCount());
  }
  return MakePropertyNull();
}

}  // namespace tqr::zsql
