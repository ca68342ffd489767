// A field's definition: its effective flags, its creation properties, its
// value buffers, and its item in the schema store, written and read back.
//
// Schema properties of a field item (integers and booleans as decimal text):
//   "Name" text, "Type" value type code, "FieldID", "Field_Index",
//   "IsMethod", "IndexName" text, "MethodText" text (long text above 503
//   characters), "Nullable", "Indexed", "Unique", "AutoInc" (identity),
//   "IndexHashed", "MaxLength", "DefaultValue" text, "DefaultExpr" text,
//   "IsEncrypted".
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

constexpr int kMaxShortSchemaText = 503;

constexpr uint32_t kULongType = 9;
constexpr uint32_t kLLongType = 10;
constexpr uint32_t kObjectPtrType = 30;

}  // namespace

uint16_t Field_Imp::ComputeFlags(uint16_t requested, I_PropertyContainer* properties) const {
  uint16_t flags = static_cast<uint16_t>((get_FlagsAlwaysON() | requested) & ~get_FlagsAlwaysOFF());
  if (flags & kFieldFlagUnique) flags |= kFieldFlagIndexed;
  if (properties && (properties->get_Property(u"METHOD_TEXT") || properties->get_Property(u"METHOD_TREE")))
    flags |= kFieldFlagMethod;
  return flags;
}

void Field_Imp::ApplyProperties(smart_ptr<I_PropertyContainer> properties) {
  if (!properties) return;
  if (smart_ptr<I_Property> name = properties->get_Property(u"INDEX_NAME")) mIndexName = name->get_String();
  if (smart_ptr<I_Property> join = properties->get_Property(u"JOIN_COLUMN_INDEX"))
    mJoinColumnIndex = join->get_Long();
  smart_ptr<I_Method> method;
  if (smart_ptr<I_Property> tree = properties->get_Property(u"METHOD_TREE")) {
    smart_ptr<I_Unknown> object = tree->get_I_Unknown();
    if (object) method = static_cast<I_Method*>(object->QueryInterface(kIID_Method));
  } else if (smart_ptr<I_Property> text = properties->get_Property(u"METHOD_TEXT")) {
    method = CreateFieldMethod(get_TablePtr(), text->get_String());
    if (!method) throw xFieldError(ERR_FIELD_CANT_BE_METHOD, mName.c_str());
  }
  if (method && mStorage) {
    method->AttachToField(this);
    mStorage->put_Method(method);
  }
}

void Field_Imp::InitValuesFrom(I_Field* source, smart_ptr<I_PropertyContainer>) {
  smart_ptr<I_Value> sourceValue = source ? source->get_Value() : nullptr;
  if (!sourceValue) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  const uint32_t type = sourceValue->get_Type();
  const uint16_t nullable = sourceValue->get_IsNullable() ? internal::kValueNullable : 0;
  if (type == kRecIDType || type == kObjectPtrType)
    mValue = internal::CreateValue(kULongType, nullable);
  else if (type == kOIDType)
    mValue = internal::CreateValue(kLLongType, nullable);
  else
    mValue = sourceValue->Clone(true);
  if (!mValue) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  if (smart_ptr<I_Value> defaultValue = source->get_DefaultValue()) mDefaultValue = defaultValue->Clone(true);
  mPrevValue = mValue->Clone(false);
}

smart_ptr<Range> Field_Imp::ConvertRangeToFieldType(const Range& range) const {
  const uint32_t type = get_Type();
  // The range's type is its left end's: a DOUBLE field's BETWEEN 0.5 AND 2
  // has a right end of another type, which the stored items cannot be
  // compared with.
  smart_ptr<const I_Value> const left = range.get_LeftValue();
  smart_ptr<const I_Value> const right = range.get_RightValue();
  if ((!left || left->get_Type() == type) && (!right || right->get_Type() == type))
    return smart_ptr<Range>(const_cast<Range*>(&range));
  return range.ConvertToType(type);
}

smart_ptr<I_Value> Field_Imp::ConvertValueToFieldType(const I_Value& value) const {
  if (value.get_Type() == mValue->get_Type()) return smart_ptr<I_Value>(const_cast<I_Value*>(&value));
  return ConvertValue(value, mValue->get_Type());
}

smart_ptr<I_PropertyContainer> Field_Imp::get_Properties() const {
  StGlobalEngineLock lock;
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  smart_ptr<I_Method> method = get_Method();
  if (method && method->get_MethodKind() == kMethod_SQL)
    properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(method->get_Text())));
  return properties;
}

// ---- the definition in the schema

namespace {

// A temporary style has ID 0.
int32_t StyleIdOf(I_IndexStyle const* style) {
  auto const* identity = dynamic_cast<I_SchemaObjectIdentity const*>(style);
  return identity ? identity->get_ObjectID() : 0;
}

}  // namespace

smart_ptr<I_Schema> Field_Imp::get_DefinitionSchema() const {
  I_TableEx* table = get_TableEx();
  if (table && table->get_IsTemporary()) return nullptr;
  return get_SchemaContainer();
}

void Field_Imp::StoreDefinition() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  I_TableEx* table = get_TableEx();
  if (table && table->get_IsTemporary()) {
    schema->IncrementChangeCounter();
    return;
  }
  schema->WriteString(*this, String(u"Name"), &mName);
  schema->WriteInt(*this, String(u"Type"), get_StoredType());
  schema->WriteInt(*this, String(u"FieldID"), mFieldID);
  schema->WriteInt(*this, String(u"Field_Index"), mFieldIndex);
  schema->WriteInt(*this, String(u"IsMethod"), HasFlags(kFieldFlagMethod));
  schema->WriteString(*this, String(u"IndexName"), &mIndexName);
  if (smart_ptr<I_Method> method = get_Method()) {
    String const& text = method->get_Text();
    if (text.length() > kMaxShortSchemaText)
      schema->WriteLongText(*this, String(u"MethodText"), text);
    else
      schema->WriteString(*this, String(u"MethodText"), &text);
  }
  SaveFlagsToSchema();
  SaveDefaultValue();
  SaveDefaultExpression();
  // Only a field with a key of its own says so: one sharing its table's key
  // takes it again from the table when it is loaded.
  schema->WriteInt(*this, String(u"IsEncrypted"), get_IsEncrypted() && get_HasOwnKey());
  if (mIndexStyle) schema->WriteInt(*this, String(u"IndexStyleID"), StyleIdOf(mIndexStyle.get()));
}

void Field_Imp::put_IndexStyle(I_IndexStyle* style) {
  bool const changed = style != mIndexStyle.get();
  mIndexStyle = smart_ptr<I_IndexStyle>(style);
  smart_ptr<I_Schema> schema = get_DefinitionSchema();
  if (schema && get_IsStored() && get_SchemaID() > 0)
    schema->WriteInt(*this, String(u"IndexStyleID"), StyleIdOf(style));
  // A by-words index takes its word rules from the style when it is made.
  if (auto* storage = dynamic_cast<FldStorage*>(mStorage.get());
      changed && storage && HasFlags(kFieldFlagIndexed) && HasFlags(kFieldFlagIndexByWords))
    storage->RebuildIndex();
}

void Field_Imp::SaveFlagsToSchema() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  I_TableEx* table = get_TableEx();
  if (table && table->get_IsTemporary()) {
    schema->IncrementChangeCounter();
    return;
  }
  schema->WriteInt(*this, String(u"Nullable"), HasFlags(kFieldFlagNullable) && !mDeclaredNotNull);
  schema->WriteInt(*this, String(u"Indexed"), HasFlags(kFieldFlagIndexed));
  schema->WriteInt(*this, String(u"Unique"), HasFlags(kFieldFlagUnique));
  schema->WriteInt(*this, String(u"AutoInc"), HasFlags(kFieldFlagIdentity));
  schema->WriteInt(*this, String(u"IndexHashed"), HasFlags(kFieldFlagIndexHashed));
}

namespace {

// The stored method text: the ordinary text, else the long text.
String StoredMethodText(I_Schema const& schema, I_SchemaStorable_Impl const& field) {
  String text = schema.ReadString(field, String(u"MethodText"));
  return text.isEmpty() ? schema.ReadLongText(field, String(u"MethodText")) : text;
}

}  // namespace

void Field_Imp::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if (schema->ReadInt(*this, String(u"IsMethod")) != 0)
    properties.Add(smart_ptr<I_Property>(new Prop_MethodSql(StoredMethodText(*schema, *this))));
  if (schema->ReadInt(*this, String(u"Nullable")) != 0) flags |= kFieldFlagNullable;
  if (schema->ReadInt(*this, String(u"Indexed")) != 0) flags |= kFieldFlagIndexed;
  if (schema->ReadInt(*this, String(u"Unique")) != 0) flags |= kFieldFlagUnique;
  if (schema->ReadInt(*this, String(u"AutoInc")) != 0) flags |= kFieldFlagIdentity;
  // The hashed-index choice is compared on load, so it must also come back
  // with a re-created field, or its index would be rebuilt unhashed.
  if (schema->ReadInt(*this, String(u"IndexHashed")) != 0) flags |= kFieldFlagIndexHashed;
}

void Field_Imp::LoadDefinition() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  const uint32_t type = static_cast<uint32_t>(schema->ReadInt(get_SchemaID(), String(u"Type")));
  mFieldID = static_cast<uint16_t>(schema->ReadInt(*this, String(u"FieldID")));
  mFieldIndex = static_cast<uint16_t>(schema->ReadInt(*this, String(u"Field_Index")));
  mIndexName = schema->ReadString(*this, String(u"IndexName"));
  // A key of its own is checked against its stored example when it is given.
  LoadEncryptionState();
  // The database loads its index styles before its tables; a style it lacks
  // leaves none. Read before the flags, which make the index: a by-words
  // index takes its word rules from the style when it is made.
  int32_t const styleId = schema->ReadInt(*this, String(u"IndexStyleID"));
  I_TableEx* owner = get_TableEx();
  if (styleId > 0 && owner && owner->get_DatabaseEx())
    mIndexStyle = owner->get_DatabaseEx()->get_IndexStyle(styleId);
  // Only a stored 0 declares it: a kind that keeps every value nullable
  // has always stored 1.
  bool nullableFound = false;
  mDeclaredNotNull = (get_FlagsAlwaysON() & kFieldFlagNullable) &&
                     schema->ReadInt(*this, String(u"Nullable"), &nullableFound) == 0 && nullableFound;
  if (auto* table = dynamic_cast<Table*>(get_TableEx()); table && mDeclaredNotNull)
    table->NoteDeclaredNotNull();
  if (get_StoredStructure() != 0) {
    if (type != get_StoredType()) {
      String typeName = get_TypeString("en_US");
      throw xFieldError(ERR_FIELD_WRONG_TYPE, mName.c_str(), typeName.c_str());
    }
    if (schema->ReadInt(*this, String(u"Indexed")) != 0 && mStorage) mStorage->SetFlags(kFieldFlagIndexed);
    CheckSchemaAttributes();
  } else {
    uint16_t flags = 0;
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    LoadFlagsFromSchema(flags, *properties);
    FinishCreate(get_TablePtr(), type, flags, properties);
  }
  LoadDefaultValue();
  LoadDefaultExpression();
}

void Field_Imp::CheckSchemaAttributes() const {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  auto mismatch = [this](const char* attribute) {
    return xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.getBufferUtf8(), attribute);
  };
  auto stored = [&](const char16_t* property) { return schema->ReadInt(*this, String(property)) != 0; };
  const bool isMethod = HasFlags(kFieldFlagMethod);
  if (stored(u"IsMethod") != isMethod) throw mismatch("IsMethod");
  if (isMethod) {
    smart_ptr<I_Method> method = get_Method();
    if (!method || StoredMethodText(*schema, *this) != method->get_Text()) throw mismatch("MethodText");
  }
  if (stored(u"Nullable") != (mForcedNullable || (HasFlags(kFieldFlagNullable) && !mDeclaredNotNull)))
    throw mismatch("Nullable");
  if (stored(u"Unique") != HasFlags(kFieldFlagUnique)) throw mismatch("Unique");
  if (stored(u"AutoInc") != HasFlags(kFieldFlagIdentity)) throw mismatch("Identity");
  if (stored(u"IndexHashed") != HasFlags(kFieldFlagIndexHashed)) throw mismatch("IndexHashed");
}

void Field_Imp::SaveChainSettings(uint32_t segmentSize) {
  smart_ptr<I_Schema> schema = get_DefinitionSchema();
  if (!schema) return;
  schema->WriteInt(*this, String(u"Segment"), static_cast<int32_t>(segmentSize));
  schema->WriteInt(*this, String(u"Compressed"), HasFlags(kFieldFlagCompressed));
}

void Field_Imp::LoadChainSettings(uint16_t& flags, I_PropertyContainer& properties) const {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  bool found = false;
  int32_t const size = schema->ReadInt(*this, String(u"Segment"), &found);
  if (found) properties.Add(smart_ptr<I_Property>(new Prop_SegmentSize(static_cast<uint32_t>(size))));
  if (schema->ReadInt(*this, String(u"Compressed")) != 0) flags |= kFieldFlagCompressed;
}

bool Field_Imp::RestoreChainCompression() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !mStorage || schema->ReadInt(*this, String(u"Compressed")) == 0) return false;
  mStorage->SetFlags(kFieldFlagCompressed);
  return true;
}

}  // namespace tqr
