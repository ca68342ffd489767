// The fields of a table: counting and finding them (user positions count
// behind the system fields), field ids, creating and dropping a field.
#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

// The steps of a take-back: each is tried whichever failed before it, and
// the caller hears whether all of them went through (it throws the cause).
class EveryStepTried {
 public:
  template <class Work>
  void operator()(Work&& work) {
    try {
      work();
    } catch (xException const&) {
      mWhole = false;
    }
  }
  void Failed() { mWhole = false; }
  bool get_Whole() const { return mWhole; }

 private:
  bool mWhole = true;
};

I_FieldEx* AsFieldEx(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

bool IsSystemType(uint32_t type) {
  return type == kTypeRecID || type == kTypeOID;
}

bool WarningsOn() {
  return gWarningsMode.Get() != 0;
}

void WarnMiss(char const* operation, String const& text) {
  if (WarningsOn()) LogWarning(operation, text.c_str(), true);
}

// Out of line and cold, so that a found field costs its look-up alone.
[[gnu::cold, gnu::noinline]] void WarnPositionMiss(uint16_t position, String const& table) {
  String text(u"No field with index ");
  text << static_cast<uint32_t>(position);
  text << String(u" in table ");
  text << table;
  WarnMiss("get_Field()", text);
}

// The formula of a calculated field when the kernel compiles it; owned by the field.
Method_SQL* FormulaOf(I_Field const* field) {
  auto const* stored = dynamic_cast<Field_Imp const*>(field);
  smart_ptr<I_Method> method = stored ? stored->get_Method() : nullptr;
  return dynamic_cast<Method_SQL*>(method.get());
}

// The formulas that read a field that another one replaced are bound to the
// table's fields again. A tree still holding the replaced field would read a
// column that no longer exists: when its text cannot compile again (no text,
// no SQL layer, or a text that no longer binds), the tree goes, and the
// formula computes NULL and logs each failed compilation until it compiles.
void RebindFormulasReading(std::vector<smart_ptr<I_Field>> const& calculated, I_Field const* replaced,
                           I_Field const* replacement) {
  for (smart_ptr<I_Field> const& field : calculated) {
    Method_SQL* formula = field.get() == replacement ? nullptr : FormulaOf(field.get());
    if (!formula || !formula->UsesField(replaced)) continue;
    if (formula->get_Text().isEmpty()) {
      formula->DropExpression();
      continue;
    }
    try {
      formula->Compile();
    } catch (xException const&) {
      // Compile logged the failure; the old tree must not stay.
      formula->DropExpression();
    }
  }
}

// The calculated fields whose values follow the replaced field's: those
// whose formula reads it, and those that read one of them in turn.
std::vector<I_Field*> FormulasFollowing(std::vector<smart_ptr<I_Field>> const& calculated,
                                        I_Field const* replaced) {
  std::vector<I_Field*> following;
  auto const reads = [&following, replaced](Method_SQL& formula) {
    // A formula tells which fields it reads once it is compiled.
    if (!formula.get_IsCompiled()) return false;
    if (formula.UsesField(replaced)) return true;
    for (I_Field const* field : following)
      if (formula.UsesField(field)) return true;
    return false;
  };
  for (bool grown = true; grown;) {
    grown = false;
    for (smart_ptr<I_Field> const& field : calculated) {
      Method_SQL* formula = field.get() == replaced ? nullptr : FormulaOf(field.get());
      if (!formula || std::find(following.begin(), following.end(), field.get()) != following.end() ||
          !reads(*formula))
        continue;
      following.push_back(field.get());
      grown = true;
    }
  }
  return following;
}

// ---- conversion into an enumeration

// The enumeration a conversion's properties name under "EnumType"; null
// without one.
smart_ptr<I_Type_Enumerated> EnumTypeOf(I_PropertyContainer const* properties) {
  smart_ptr<I_Property> property = properties ? properties->get_Property(u"EnumType") : nullptr;
  smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
  auto* type = object
                   ? static_cast<I_Type_Enumerated*>(object->QueryInterface(I_Type_Enumerated::kInterfaceId))
                   : nullptr;
  return smart_ptr<I_Type_Enumerated>(type);
}

// Whether a stored value converts into the enumeration: a text must be
// empty or one of its identifiers, a number lie within 0 (no member) and
// the identifier count.
bool FitsEnumeration(I_Value const& value, bool text, I_Type_Enumerated const& type) {
  if (text) {
    String const name = value.get_String();
    return name.isEmpty() || type.get_IdentAsLong(name) != 0;
  }
  // Identifiers have 1 to 128 characters: the first empty one ends the list.
  uint32_t count = 0;
  while (count < type.get_MaxIdentCount() &&
         !type.get_IdentAsString(static_cast<uint16_t>(count + 1)).isEmpty())
    ++count;
  double const number = value.get_Double();
  return number >= 0 && number <= count;
}

// A NULL converts into NULL whatever the enumeration: only values that are
// there are checked, so a column with NULLs and fitting values converts.
void CheckEnumConversion(I_FieldEx& field, I_Type_Enumerated const& type,
                         std::vector<uint32_t> const& records) {
  uint32_t const kind = field.get_Type();
  bool const text = kind == kTypeString || kind == kTypeVarChar || kind == kTypeText;
  smart_ptr<I_Value> value = field.get_Value()->Clone(false);
  for (uint32_t recID : records) {
    field.ReadValueInto(recID, *value);
    if (value->get_IsNull() || FitsEnumeration(*value, text, type)) continue;
    String typeName;
    if (auto* named =
            static_cast<I_Type*>(const_cast<I_Type_Enumerated&>(type).QueryInterface(I_Type::kInterfaceId)))
      typeName = named->get_TypeName();
    throw xValueError(ERR_ENUM_VALUE_INVALID, value->get_String().c_str(), typeName.c_str());
  }
}

// The properties a user set on a column are no part of its type: the column
// converted from it takes them, to be stored with its own definition. The
// kernel's mark of an index it made itself stays with the old column: the
// new one's index follows its own flags.
void GiveUserPropertiesTo(Field_Imp& converted, I_Field& field) {
  auto* old = dynamic_cast<Field_Imp*>(&field);
  smart_ptr<I_PropertyContainer> const from = old ? old->get_SchemaProperties() : nullptr;
  smart_ptr<I_PropertyContainer> const to = from ? converted.get_SchemaProperties() : nullptr;
  for (uint32_t i = 1; to && i <= from->get_Count(); ++i) {
    smart_ptr<I_Property> const property = from->get_Property(i);
    if (!dynamic_cast<StoredProperty*>(property.get()) || property->get_Name() == String(u"FORCE_INDEXED"))
      continue;
    smart_ptr<I_Property> copy(new StoredProperty(property->get_Name()));
    copy->put_String(property->get_String());
    to->Add(copy);
  }
}

}  // namespace

// ---- counting and finding

uint16_t Table::get_FieldCount() const {
  if (!mRecord) return 0;
  return static_cast<uint16_t>(mRecord->get_FieldCount() - mSystemFieldCount);
}

I_Field* Table::get_FieldPtr(uint16_t position) const {
  // Asked for every field, several times over, by each change of a record:
  // the buffer's list is read in place, without its virtual calls.
  if (!mRecord || position == 0) return nullptr;
  ArrayOfFields const& fields = mRecord->Record_Imp::get_Fields();
  uint32_t const at = uint32_t{mSystemFieldCount} + position;
  return at <= fields.get_Count() ? fields.get_ItemAt(at).get() : nullptr;
}

smart_ptr<I_Field> Table::get_Field(uint16_t position) const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Field>(FieldAt(position));
}

I_Field* Table::FieldAt(uint16_t position) const {
  // A reader asks for each column of every result it opens: the direct
  // look-up, not the virtual one.
  I_Field* field = Table::get_FieldPtr(position);
  if (!field) WarnPositionMiss(position, mName);
  return field;
}

bool Table::HasDirtyField() const {
  if (!mRecord) return false;
  // A cursor asks before each read of the row it holds: the kept list of
  // the fields behind the pseudo-fields, each stored field's mark read where
  // it lies, the others' without a call where they are the kernel's.
  for (Record_Imp::UserField const& user : mRecord->get_UserFields())
    if (user.mark ? *user.mark : user.own ? user.own->HoldsChange() : user.field && user.field->get_IsDirty())
      return true;
  return false;
}

I_Field* Table::FindField(const String& name) const {
  I_Field* field = mRecord ? mRecord->FindField(name) : nullptr;
  if (!field) {
    String text(u"No field with name ");
    text << name;
    text << String(u" in table ");
    text << mName;
    WarnMiss("get_Field()", text);
  }
  return field;
}

I_Field* Table::FindFieldByID(uint16_t id) const {
  {
    // The misses of the walk are not the caller's.
    StWarningsModeSaver quiet;
    for (uint16_t p = 1; p <= get_FieldCount(); ++p)
      if (I_Field* field = FieldAt(p); field && field->get_ID() == id) return field;
  }
  for (uint16_t p = 1; p <= mSystemFieldCount; ++p)
    if (I_Field* field = mRecord->get_Field(p); field && field->get_ID() == id) return field;
  String text(u"No field with ID ");
  text << static_cast<uint32_t>(id);
  text << String(u" in table ");
  text << mName;
  WarnMiss("Get Field", text);
  return nullptr;
}

smart_ptr<I_Field> Table::get_FieldByName(const String& name) const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Field>(FindField(name));
}

smart_ptr<I_Field> Table::GetFieldByID(uint16_t id) const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Field>(FindFieldByID(id));
}

I_FieldEx* Table::FieldEx(uint16_t position) const {
  return AsFieldEx(get_FieldPtr(position));
}

void Table::CheckFieldNamesUnique(bool caseSensitive) const {
  if (mRecord) mRecord->CheckFieldNamesUnique(caseSensitive);
}

void Table::CheckFieldNameIsUnique(const String& name) const {
  if (mRecord && mRecord->FindField(name)) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
}

void Table::CheckFieldModification(I_Field const* field) const {
  CheckFieldNotInCompoundIndex(field);
}

// ---- the field list

void Table::RegisterField(smart_ptr<I_Field> field) {
  // A field's item is a child of the table's: it may be written while the field is made.
  // The kernel's own field class is asked first: a cast across to the
  // schema part searches the whole class tree, once a column of a wide table.
  I_SchemaStorable_Impl* stored = nullptr;
  if (auto* own = dynamic_cast<Field_Imp*>(field.get()))
    stored = own;
  else
    stored = dynamic_cast<I_SchemaStorable_Impl*>(field.get());
  if (stored && !stored->get_SchemaKind()) stored->put_SchemaKind(ESchemaKind::kField);
  mRecord->AddField(std::move(field));
}

void Table::UnregisterField(I_Field const* field) {
  RemoveCalculatedField(field);
  ReleaseFieldLocale(field);
  mRecord->RemoveField(field);
}

void Table::ReleaseFieldLocale(I_Field const* field) {
  // A field the table no longer has hears nothing more of its locale.
  if (field) ReleaseOwnedChild(static_cast<I_Localizable*>(field->QueryInterface(kIID_Localizable)));
}

void Table::AddCalculatedField(smart_ptr<I_Field> field) {
  // The record listed the field as it was while being made.
  if (mRecord) mRecord->ForgetUserFields();
  if (field && std::find(mCalculated.begin(), mCalculated.end(), field) == mCalculated.end())
    mCalculated.push_back(std::move(field));
}

void Table::RemoveCalculatedField(I_Field const* field) {
  if (mRecord) mRecord->ForgetUserFields();
  std::erase_if(mCalculated, [field](smart_ptr<I_Field> const& known) { return known.get() == field; });
}

bool Table::IsFieldUsedByMethods(I_Field const* field, bool onlyIndexed) const {
  for (smart_ptr<I_Field> const& calculated : mCalculated) {
    if (calculated.get() == field || (onlyIndexed && !calculated->get_Indexed())) continue;
    // A formula tells which fields it reads once it is compiled against the
    // table; one that cannot compile reads nothing.
    Method_SQL* formula = FormulaOf(calculated.get());
    if (formula && formula->get_IsCompiled() && formula->UsesField(field)) return true;
  }
  return false;
}

// ---- creating and dropping

smart_ptr<I_Field> Table::CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                      smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  if (!IsValidSchemaName(name)) throw xFieldError(ERR_FIELD_BAD_NAME, name.c_str());
  bool const persistentDisk =
      mDatabase && mDatabase->get_IsOpen() && !get_IsTemporary() && mStorageType != kStorage_RAM;
  if (!IsSystemType(typeCode) && persistentDisk) ThrowIfReadOnly();
  // The field's changes are counted in memory and the counter written once
  // it is made, or refused and taken back.
  StSchemaCounterHeld const counterHeld(SysTablesStoreOf(get_SchemaContainer().get()));

  smart_ptr<I_Field> field = CreateFieldFromProperties(name, typeCode, flags, properties, this);
  // From here the field is in the table: a step that refuses it takes back
  // what the steps before it made, so that a refused field leaves nothing.
  bool linked = false;
  try {
    // A formula that comes back to its own field, directly or through a ring
    // of other formulas, would never give a value: the field is not made.
    if (Method_SQL* formula = FormulaOf(field.get())) formula->CheckDoesNotReadItself();
    // The link's own refusals (its name, the kinds of its tables) come
    // before the field's files are made.
    if (auto* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kInterfaceId))) {
      pointer->RegisterAsLink(true);
      linked = true;
    }
    if (field->get_IsMethod() && !IsSystemType(typeCode)) AddCalculatedField(field);
    // A field joining a table whose files exist gets its own files now.
    if (mStorage && mStorage->get_IsOpen())
      if (I_FieldEx* fieldEx = AsFieldEx(field.get()))
        if (smart_ptr<I_FldStorage> storage = fieldEx->get_Storage(); storage && !storage->get_Exists()) {
          // The new column takes the table's length.
          ThrowIfCountPastBits();
          CreateStorageOfNewField(*fieldEx, *storage);
        }
    if (!IsSystemType(typeCode)) SaveFieldToSchema(*field);
    // The records may refuse the constraint of the field's flags (equal
    // values of a unique field).
    if (auto* made = dynamic_cast<Field_Imp*>(field.get())) made->CreateFlagConstraint(this);
  } catch (...) {
    AbandonField(*field, linked);
    throw;
  }
  mStatistics.Increment(Table_Statistics::kCreateField);
  return field;
}

void Table::CreateStorageOfNewField(I_FieldEx& field, I_FldStorage& storage) {
  try {
    storage.Create();
  } catch (xException const& error) {
    // The unique index is filled from the records here, before the field's
    // unique constraint exists: equal values refuse as that constraint
    // refuses them.
    if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION || !field.get_Unique()) throw;
    String object = mName;
    object += u".";
    object += field.get_Name();
    String const name = MakeUniqueConstraintName(field.get_Name(), kConstraint_Unique, *this);
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, object.c_str(), name.c_str());
  }
}

void Table::AbandonField(I_Field& field, bool linked) {
  if (auto* link = static_cast<I_Link*>(field.QueryInterface(kIID_Link)); link && linked && mDatabase)
    mDatabase->DropLink(smart_ptr<I_Link>(link));
  if (auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(&field); stored && stored->get_SchemaID() > 0)
    RemoveFieldFromSchema(field);
  // Also the files of a field whose own were never made: its index object
  // was already listed by the database.
  if (I_FieldEx* fieldEx = AsFieldEx(&field))
    if (smart_ptr<I_FldStorage> storage = fieldEx->get_Storage()) storage->ThrowOut();
  if (auto* encryptable = static_cast<I_EncryptableEx*>(field.QueryInterface(I_EncryptableEx::kInterfaceId)))
    RemoveEncryptionChild(encryptable);
  UnregisterField(&field);
}

void Table::CheckFieldDroppable(I_Field& field) {
  if (IsSystemType(field.get_Type())) throw xFieldError(ERR_FIELD_CANT_BE_DROPPED, field.get_Name().c_str());
  bool const persistentDisk =
      mDatabase && mDatabase->get_IsOpen() && !get_IsTemporary() && mStorageType != kStorage_RAM;
  if (persistentDisk) ThrowIfReadOnly();
  if (IsFieldUsedByMethods(&field, false))
    throw xFieldError(ERR_FIELD_METHOD_DEPENDS, field.get_Name().c_str());
  // Every refusal comes before the first change: a compound index that
  // holds the field refuses as a constraint does, and then nothing of the
  // table has changed yet.
  CheckFieldNotInCompoundIndex(&field);
  CheckFieldConstraintsAllowDrop(&field);

  String reason;
  if (WarningsOn()) {
    reason = String(u"Drop field ");
    reason << field.get_Name();
  }
  WarnAffectedConsumers(reason);
}

void Table::DropField(smart_ptr<I_Field> field) {
  StGlobalEngineLock lock;
  if (!field) return;
  CheckFieldDroppable(*field);
  RemoveConstraintsOfField(field.get());
  // The full-text indexes over the field go with it.
  DropFieldFullText(static_cast<I_TableEx*>(this), field->get_ID());

  // A pointer field is also a link of the database, which goes with it.
  if (auto* link = static_cast<I_Link*>(field->QueryInterface(kIID_Link)); link && mDatabase)
    mDatabase->DropLink(smart_ptr<I_Link>(link));
  if (I_FieldEx* fieldEx = AsFieldEx(field.get()))
    if (smart_ptr<I_FldStorage> storage = fieldEx->get_Storage(); storage && storage->get_Exists())
      storage->ThrowOut();
  RemoveFieldFromSchema(*field);
  UnregisterField(field.get());
  // Prepared statements that read the field are made again.
  CountSchemaChange();
  if (get_FieldCount() == 0)
    if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get());
        separate && separate->get_IsOpen())
      separate->InitAllRecords(0);
  if (auto* encryptable = static_cast<I_EncryptableEx*>(field->QueryInterface(I_EncryptableEx::kInterfaceId)))
    RemoveEncryptionChild(encryptable);
  mStatistics.Increment(Table_Statistics::kDropField);
}

bool Table::DropComesBack(I_Field const& field) const {
  auto& own = const_cast<I_Field&>(field);
  // The last field takes the records with it; a link, and the links that
  // depend on a key, are the database's.
  if (get_FieldCount() < 2 || own.QueryInterface(kIID_Link)) return false;
  for (auto const& constraint : mConstraints) {
    if (!constraint->UsesField(&field)) continue;
    auto const* key = dynamic_cast<DependableFromLink const*>(constraint.get());
    if (constraint->get_Kind() == kConstraint_ForeignKey || (key && key->get_HasDependentLinks()))
      return false;
  }
  return true;
}

void Table::DropFieldKeepingOld(smart_ptr<I_Field> field) {
  StGlobalEngineLock lock;
  if (!field) return;
  if (!DropComesBack(*field)) {
    DropField(std::move(field));
    return;
  }
  CheckFieldDroppable(*field);
  uint16_t const id = field->get_ID();
  uint16_t const asideID = TakeAsideFieldID();
  auto* old = dynamic_cast<Field_Imp*>(field.get());
  smart_ptr<I_FldStorage> const storage = old ? old->get_Storage() : nullptr;
  bool const files = storage && storage->get_Exists();
  // The flags of the field clear as its constraints go; each later step is
  // marked before it is tried, so that a failure part way puts back what
  // it may have changed.
  SwitchedColumn dropped{.mOld = field,
                         .mID = id,
                         .mDropped = ConstraintsOfConvertedField(field.get(), false),
                         .mWasUnique = field->get_Unique(),
                         .mWasIndexed = field->get_Indexed(),
                         .mCalculatedBefore = mCalculated,
                         .mPosition = mRecord->get_FieldPosition(field.get())};
  try {
    RemoveConstraintsOfField(field.get());
    // Kept first: a drop that fails part way is taken back too.
    dropped.mFullText = FieldFullText(static_cast<I_TableEx*>(this), id);
    DropFieldFullText(static_cast<I_TableEx*>(this), id);
    if (files) {
      ThrowOutAsideColumnFiles(asideID);
      dropped.mOldFiles = true;
      storage->DeleteIndex();
      old->MoveColumnFilesTo(asideID);
    }
    dropped.mStored = true;
    RemoveFieldFromSchema(*field);
    dropped.mReplaced = true;
    RemoveCalculatedField(field.get());
    mRecord->RemoveField(field.get());
    // Prepared statements that read the field are made again.
    CountSchemaChange();
  } catch (...) {
    if (!PutBackDroppedColumn(dropped)) RefuseCommitsOf(mDatabase);
    throw;
  }
  mStatistics.Increment(Table_Statistics::kDropField);
  mSwitchedColumns.push_back(std::move(dropped));
}

bool Table::PutBackDroppedColumn(SwitchedColumn& dropped) {
  auto* old = dynamic_cast<Field_Imp*>(dropped.mOld.get());
  EveryStepTried step;
  if (dropped.mReplaced) step([&] { mRecord->InsertFieldAt(dropped.mOld, dropped.mPosition); });
  mCalculated = dropped.mCalculatedBefore;
  if (mRecord) mRecord->ForgetUserFields();
  RebuildConstraintMatrix();
  // The item names the field's files by its id: they take it back before
  // the item is stored again. A write to the field since its item went (its
  // position, as the record took it back) made an item of that write
  // alone, which the whole one replaces.
  if (dropped.mOldFiles && old) step([&] { old->MoveColumnFilesTo(dropped.mID); });
  if (dropped.mStored && old)
    step([&] {
      if (old->get_SchemaID() != 0) RemoveFieldFromSchema(*old);
      SaveFieldToSchema(*old);
    });
  if (dropped.mOldFiles && old) step([&] { old->get_Storage()->Reindex(); });
  step([&] { RestoreConstraintsOfConvertedField(dropped.mDropped); });
  step([&] { RestoreFlagsOfConvertedField(dropped); });
  step([&] { RestoreFieldFullText(static_cast<I_TableEx*>(this), dropped.mID, dropped.mFullText); });
  CountSchemaChange();
  return step.get_Whole();
}

// ---- converting

void Table::ThrowIfCountPastBits() const {
  I_Storage const* const storage = mStorage.get();
  auto const* separate = storage && typeid(*storage) == typeid(TableStorage_Separate)
                             ? static_cast<TableStorage_Separate const*>(storage)
                             : dynamic_cast<TableStorage_Separate const*>(storage);
  if (separate) separate->ThrowIfCountPastBits();
}

void Table::MoveFieldData(Field_Imp& target, I_Field& source) {
  ThrowIfCountPastBits();
  auto* sourceEx = AsFieldEx(&source);
  if (smart_ptr<I_FldStorage> storage = target.get_Storage();
      storage && !storage->get_Exists() && mStorage && mStorage->get_IsOpen())
    storage->Create();
  target.GrowToTable();
  bool const nulled = gOnChangeTypeZeroedObjectPtr &&
                      (source.get_Type() == kTypeObjectPtr || target.get_Type() == kTypeObjectPtr);
  try {
    if (nulled || !sourceEx)
      SetFieldValuesNull(target);
    else
      CopyFieldValues(target, source);
  } catch (...) {
    // The old field keeps its place and its values; the half-filled new
    // column goes, and the failure passes to the caller.
    DiscardConvertedField(target);
    throw;
  }
}

void Table::DiscardConvertedField(Field_Imp& target) {
  // Also a column whose creation failed part way: the files it made go,
  // or they would keep the next conversion from naming its own.
  if (smart_ptr<I_FldStorage> storage = target.get_Storage()) storage->ThrowOut();
  // A pointer target registered its link and stored the link's item.
  if (auto* pointer = dynamic_cast<ZObjectPtr*>(&target); pointer && mDatabase) {
    mDatabase->DropLink(smart_ptr<I_Link>(static_cast<I_Link*>(pointer)));
    I_SchemaStorable_Impl& item = pointer->get_LinkSchema();
    if (smart_ptr<I_Schema> schema = item.get_SchemaContainer(); schema && item.get_SchemaID() > 0)
      schema->RemoveDefinition(item);
  }
}

void Table::SwitchToConvertedColumn(I_Field& source, Field_Imp& target, uint16_t id, uint16_t asideID) {
  auto* old = dynamic_cast<Field_Imp*>(&source);
  smart_ptr<I_FldStorage> const oldStorage = old ? old->get_Storage() : nullptr;
  bool const oldFiles = oldStorage && oldStorage->get_Exists();
  bool const stored = !IsSystemType(source.get_Type());
  // Until the new item is stored the old one describes the table, over the
  // old files: each step before it is undone on a failure.
  bool oldIndexGone = false;
  bool targetRenamed = false;
  bool schemaChanged = false;
  try {
    if (oldFiles) {
      ThrowOutAsideColumnFiles(asideID);
      // The index is made again from the values, so it goes rather than moves.
      oldIndexGone = true;
      oldStorage->DeleteIndex();
      old->MoveColumnFilesTo(asideID);
    }
    targetRenamed = true;
    target.put_FieldID(id);
    if (stored) {
      schemaChanged = true;
      RemoveFieldFromSchema(source);
      SaveFieldToSchema(target);
    }
  } catch (...) {
    if (!PutBackSwitchedColumn(source, target, id, oldIndexGone, targetRenamed, schemaChanged))
      RefuseCommitsOf(mDatabase);
    throw;
  }
}

bool Table::PutBackSwitchedColumn(I_Field& source, Field_Imp& target, uint16_t id, bool oldIndexGone,
                                  bool targetRenamed, bool schemaChanged) {
  auto* old = dynamic_cast<Field_Imp*>(&source);
  smart_ptr<I_FldStorage> const oldStorage = old ? old->get_Storage() : nullptr;
  EveryStepTried step;
  if (schemaChanged) step([&] { RemoveFieldFromSchema(target); });
  if (targetRenamed)
    step([&] {
      if (smart_ptr<I_FldStorage> storage = target.get_Storage()) storage->DeleteIndex();
      target.MoveColumnFilesTo(Field_Imp::kConvertFieldID);
    });
  // The old item names the field's files by its id: they take it back
  // before the item is stored again. A write to the old field since its
  // item went (its position, as the record took it back) made an item of
  // that write alone, which the whole one replaces.
  if (oldIndexGone) step([&] { old->MoveColumnFilesTo(id); });
  if (schemaChanged && old)
    step([&] {
      if (old->get_SchemaID() != 0) RemoveFieldFromSchema(source);
      SaveFieldToSchema(source);
    });
  if (oldIndexGone) step([&] { oldStorage->Reindex(); });
  return step.get_Whole();
}

uint16_t Table::TakeAsideFieldID() {
  auto const asideID = [this] {
    return static_cast<uint16_t>(Field_Imp::kConvertAsideFieldID - mSwitchedColumns.size());
  };
  // The ids below stay free for the fields the table hands out.
  if (asideID() < mFieldIds.get_Next()) FinishConversion();
  return asideID();
}

void Table::ThrowOutAsideColumnFiles(uint16_t asideID) {
  auto* storage = dynamic_cast<TableStorage_Imp*>(mStorage.get());
  if (!storage) return;
  for (uint16_t const kind : {kFileColumn, kFileNullMap, kFileVarCharCompanion, kFileSegments})
    if (smart_ptr<I_File> file = storage->MakeFile(kind, asideID); file && file->get_Exists())
      file->ThrowOut();
}

void Table::ThrowOutReplacedColumn(I_Field& source) {
  I_FieldEx* sourceEx = AsFieldEx(&source);
  smart_ptr<I_FldStorage> storage = sourceEx ? sourceEx->get_Storage() : nullptr;
  if (!storage || !storage->get_Exists()) return;
  try {
    storage->ThrowOut();
  } catch (xException const& error) {
    // The conversion is complete: what is left is files under
    // an aside id that no item names, which the next conversion of the
    // table to set a column aside there clears first.
    String text = mName;
    text += u".";
    text += source.get_Name();
    text += u" \"";
    text += error.get_ErrorString();
    text += u"\"";
    LogWarning("The replaced column's files could not be removed:", text.c_str());
  }
}

void Table::CheckConvertedInPlace(I_Field& field, Field_Imp& converted,
                                  std::function<void(I_Field& converted)> const& check) {
  smart_ptr<I_Field> const kept(&field);
  smart_ptr<I_Field> const trial(static_cast<I_Field*>(&converted));
  mRecord->ReplaceField(&field, trial);
  try {
    check(*trial);
  } catch (...) {
    mRecord->ReplaceField(trial.get(), kept);
    // Constraints the check made and took out rebuilt the map of which
    // constraint reads which field over the trial field.
    RebuildConstraintMatrix();
    DiscardConvertedField(converted);
    throw;
  }
  mRecord->ReplaceField(trial.get(), kept);
  RebuildConstraintMatrix();
}

void Table::CheckFormulaKeysOverConverted(I_Field& field, Field_Imp& converted,
                                          std::vector<I_Field*> const& following) {
  // Each unique key that holds such a formula: its name and its fields.
  std::vector<std::pair<String, std::vector<I_Field*>>> keys;
  for (I_Field* calculated : following) {
    if (!calculated->get_Unique()) continue;
    auto const* own = dynamic_cast<Field_Imp const*>(calculated);
    I_Constraint const* constraint = own ? own->FindOwnConstraint(kConstraint_Unique) : nullptr;
    keys.push_back({constraint ? constraint->get_Name() : calculated->get_Name(), {calculated}});
  }
  for (smart_ptr<I_Index> const& index : mCompoundIndexes) {
    auto const* paged = dynamic_cast<Index_Imp const*>(index.get());
    if (!paged || !paged->get_IsUnique()) continue;
    std::vector<I_Field*> fields;
    bool holds = false;
    for (uint32_t n = 1; n <= paged->get_FieldCount(); ++n) {
      I_Field* part = paged->get_Field(n);
      fields.push_back(part);
      holds = holds || std::find(following.begin(), following.end(), part) != following.end();
    }
    if (holds) keys.push_back({paged->get_Name(), std::move(fields)});
  }
  if (keys.empty()) return;
  // The formulas read the converted column while it stands in the old
  // one's place, and the old one again afterwards, whatever the outcome.
  smart_ptr<I_Field> const kept(&field);
  smart_ptr<I_Field> const trial(static_cast<I_Field*>(&converted));
  mRecord->ReplaceField(&field, trial);
  RebindFormulasReading(mCalculated, &field, &converted);
  auto const restore = [&] {
    mRecord->ReplaceField(trial.get(), kept);
    RebindFormulasReading(mCalculated, &converted, &field);
  };
  try {
    for (auto const& [name, key] : keys) ThrowIfKeyRepeats(name, key);
  } catch (...) {
    restore();
    DiscardConvertedField(converted);
    throw;
  }
  restore();
}

void Table::ThrowIfKeyRepeats(String const& name, std::vector<I_Field*> const& key) {
  using Row = std::vector<smart_ptr<I_Value>>;
  std::vector<Row> rows;
  rows.reserve(get_RecordCount());
  for (uint32_t record = 1; record <= get_PhysicalRecordCount(); ++record) {
    if (!get_RecordExists(record)) continue;
    Row row;
    bool null = false;
    for (I_Field* part : key) {
      I_FieldEx* stored = AsFieldEx(part);
      if (!stored) {
        null = true;
        break;
      }
      smart_ptr<I_Value> value = stored->get_Value()->Clone(false);
      if (smart_ptr<I_Method> method = stored->get_IsMethod() ? stored->get_Method() : nullptr)
        method->CalculateValue(record, *value);
      else
        stored->ReadValueInto(record, *value);
      null = null || value->get_IsNull();
      row.push_back(std::move(value));
    }
    // A key with a NULL part repeats no other.
    if (!null) rows.push_back(std::move(row));
  }
  auto const compare = [](Row const& a, Row const& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (int const order = a[i]->Compare(*b[i]); order != 0) return order;
    return 0;
  };
  std::sort(rows.begin(), rows.end(), [&compare](Row const& a, Row const& b) { return compare(a, b) < 0; });
  for (size_t r = 1; r < rows.size(); ++r) {
    if (compare(rows[r], rows[r - 1]) != 0) continue;
    String object = mName;
    object += u".";
    object += key.front()->get_Name();
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, object.c_str(), name.c_str());
  }
}

smart_ptr<I_Field> Table::ConvertField(smart_ptr<I_Field> field, uint32_t typeCode, uint16_t flags,
                                       smart_ptr<I_PropertyContainer> properties,
                                       std::function<void(I_Field& converted)> const& checkConverted) {
  StGlobalEngineLock lock;
  smart_ptr<I_Field> converted =
      ConvertFieldKeepingOld(std::move(field), typeCode, flags, std::move(properties), checkConverted);
  // Only this one: the others wait for their own callers.
  if (!mSwitchedColumns.empty() && mSwitchedColumns.back().mConverted == converted) FinishNewestConversion();
  return converted;
}

smart_ptr<I_Field> Table::ConvertFieldKeepingOld(
    smart_ptr<I_Field> field, uint32_t typeCode, uint16_t flags, smart_ptr<I_PropertyContainer> properties,
    std::function<void(I_Field& converted)> const& checkConverted) {
  StGlobalEngineLock lock;
  ThrowIfNoValidKey();
  if (!field) return nullptr;
  if (auto* encryptable = dynamic_cast<Encryptable_Imp*>(field.get())) encryptable->ThrowIfNoValidKey();
  if (IsSystemType(typeCode)) return field;
  // Refused as adding or dropping a field is, before the new column's files
  // are made.
  if (mDatabase && mDatabase->get_IsOpen() && !get_IsTemporary() && mStorageType != kStorage_RAM)
    ThrowIfReadOnly();
  if (properties && !field->get_IsMethod() &&
      (properties->get_Property(u"METHOD_TREE") || properties->get_Property(u"METHOD_TEXT")))
    throw xFieldError(ERR_FIELD_CANT_BE_METHOD, field->get_Name().c_str());
  if (smart_ptr<I_Type_Enumerated> type = EnumTypeOf(properties.get()); type && get_RecordCount() != 0)
    if (I_FieldEx* fieldEx = AsFieldEx(field.get()))
      CheckEnumConversion(*fieldEx, *type, RecordIDsOf(nullptr));
  if (typeCode == kTypeArray) {
    // The item type and count are refused here, before the values move: a
    // column of items it cannot hold would take the values and lose them.
    smart_ptr<I_Property> itemType = properties ? properties->get_Property(u"arrayitemtype") : nullptr;
    if (!itemType) throw xTypeError(ERR_TYPE_NOT_FOUND, "");
    CheckSupportedArrayTypes(static_cast<uint32_t>(itemType->get_Long()));
    smart_ptr<I_Property> itemCount = properties->get_Property(u"arrayitemcount");
    if (!itemCount) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Zero ArrayItemCount");
    CheckSupportedArraySize(static_cast<uint32_t>(itemCount->get_Long()));
  }
  // Every refusal comes before the first change.
  CheckFieldNotInCompoundIndex(field.get());
  CheckFieldConstraintsAllowConvert(field.get(), (flags & kConvertKeepsForeignKeys) != 0);

  String reason;
  if (WarningsOn()) {
    reason = String(u"Convert field ");
    reason << field->get_Name();
  }
  WarnAffectedConsumers(reason);

  if (!properties || properties->get_Count() == 0) {
    auto const* own = dynamic_cast<Field_Imp const*>(field.get());
    properties = own ? own->get_CarriedProperties() : field->get_Properties();
  }
  smart_ptr<Field_Imp> converted = CreateFieldByType(field->get_Name(), typeCode);
  if (!converted) return nullptr;
  converted->FinishConvert(this, typeCode, flags, properties);
  GiveUserPropertiesTo(*converted, *field);
  // The values move before anything of the old field goes, so that a value
  // that does not convert leaves the field as it was.
  MoveFieldData(*converted, *field);
  if (checkConverted) CheckConvertedInPlace(*field, *converted, checkConverted);
  std::vector<I_Field*> const following =
      mCalculated.empty() ? std::vector<I_Field*>() : FormulasFollowing(mCalculated, field.get());
  CheckFormulaKeysOverConverted(*field, *converted, following);
  uint16_t const id = field->get_ID();
  uint16_t const asideID = TakeAsideFieldID();
  // Dropping the constraints clears the flags of the old field; when the
  // switch fails, the old field takes back its constraints, stored ones
  // too, and with them its flags.
  bool const keepForeignKeys = (flags & kConvertKeepsForeignKeys) != 0;
  std::vector<ConvertedFieldConstraint> const dropped =
      ConstraintsOfConvertedField(field.get(), keepForeignKeys);
  auto* oldImp = dynamic_cast<Field_Imp*>(field.get());
  smart_ptr<I_FldStorage> const oldStorage = oldImp ? oldImp->get_Storage() : nullptr;
  SwitchedColumn switched{.mOld = field,
                          .mConverted = smart_ptr<I_Field>(converted.get()),
                          .mID = id,
                          .mKeepForeignKeys = keepForeignKeys,
                          .mDropped = dropped,
                          .mWasUnique = field->get_Unique(),
                          .mWasIndexed = field->get_Indexed(),
                          .mFollowing = following,
                          .mCalculatedBefore = mCalculated,
                          .mOldFiles = oldStorage && oldStorage->get_Exists(),
                          .mStored = !IsSystemType(field->get_Type())};
  try {
    RemoveConstraintsOfConvertedField(field.get(), keepForeignKeys);
    SwitchToConvertedColumn(*field, *converted, id, asideID);
  } catch (...) {
    DiscardConvertedField(*converted);
    RestoreConstraintsOfConvertedField(dropped);
    RestoreFlagsOfConvertedField(switched);
    throw;
  }
  // From here the converted column stands stored in the old one's place,
  // and the old column's files wait aside: a failure of any later step, here
  // or in what the caller does next, gives the old column back whole.
  try {
    mRecord->ReplaceField(field.get(), smart_ptr<I_Field>(converted.get()));
    switched.mReplaced = true;
    if (field->get_IsMethod()) RemoveCalculatedField(field.get());
    if (converted->get_IsMethod()) AddCalculatedField(smart_ptr<I_Field>(converted.get()));
    // The old field's constraints went with it; the new one's flags bring theirs.
    converted->CreateFlagConstraint(this);
    RebindFormulasReading(mCalculated, field.get(), converted.get());
    // The keys of an index over a formula that follows the field were
    // computed from the old values, which the conversion may have changed
    // (2.5 made the integer 2): they are made again from the converted ones.
    ReindexFormulaKeys(following);
    // A full-text index reads text: a field that no longer holds any leaves
    // the indexes over it; one that still does may hold other texts now (cut
    // to a shorter length), which its indexes take by a rebuild. The table's
    // manager holds the old field: it goes either way.
    if (IsFtsTextFieldType(field->get_Type()) && !IsFtsTextFieldType(typeCode)) {
      // Kept first: a drop that fails part way is taken back too.
      switched.mFullText = FieldFullText(static_cast<I_TableEx*>(this), id);
      DropFieldFullText(static_cast<I_TableEx*>(this), id);
    } else if (IsFtsTextFieldType(field->get_Type())) {
      MarkFieldFullTextForRebuild(static_cast<I_TableEx*>(this), id);
    } else {
      Fts_ResetMaintenanceManager(nullptr);
    }
    // A pointer field is also a link of the database, which goes with it.
    if (auto* link = static_cast<I_Link*>(field->QueryInterface(kIID_Link)); link && mDatabase)
      mDatabase->DropLink(smart_ptr<I_Link>(link));
  } catch (...) {
    if (!PutBackConvertedColumn(switched)) RefuseCommitsOf(mDatabase);
    throw;
  }
  mSwitchedColumns.push_back(std::move(switched));
  return smart_ptr<I_Field>(converted.get());
}

void Table::RestoreFlagsOfConvertedField(SwitchedColumn const& switched) {
  // Dropping the constraints cleared the old field's flags; the constraints
  // put back bring most of them back.
  I_Field& field = *switched.mOld;
  if (switched.mWasUnique && !field.get_Unique())
    field.put_Unique(true);
  else if (switched.mWasIndexed && !field.get_Indexed())
    field.put_Indexed(true);
}

bool Table::PutBackConvertedColumn(SwitchedColumn& switched) {
  auto& converted = dynamic_cast<Field_Imp&>(*switched.mConverted);
  I_Field& old = *switched.mOld;
  EveryStepTried step;
  // Last change first. The constraints made over the converted column go
  // while it stands in the record.
  step([&] { RemoveConstraintsOfConvertedField(&converted, switched.mKeepForeignKeys); });
  mCalculated = switched.mCalculatedBefore;
  if (mRecord) mRecord->ForgetUserFields();
  if (switched.mReplaced) {
    mRecord->ReplaceField(&converted, switched.mOld);
    RebindFormulasReading(mCalculated, &converted, &old);
  }
  RebuildConstraintMatrix();
  if (!PutBackSwitchedColumn(old, converted, switched.mID, switched.mOldFiles, true, switched.mStored))
    step.Failed();
  step([&] { DiscardConvertedField(converted); });
  step([&] { RestoreConstraintsOfConvertedField(switched.mDropped); });
  step([&] { RestoreFlagsOfConvertedField(switched); });
  // The formulas' keys were made from the converted values.
  step([&] { ReindexFormulaKeys(switched.mFollowing); });
  step([&] { RestoreFieldFullText(static_cast<I_TableEx*>(this), switched.mID, switched.mFullText); });
  // Prepared statements that read the converted field are made again.
  CountSchemaChange();
  return step.get_Whole();
}

void Table::FinishConversion() {
  StGlobalEngineLock lock;
  while (!mSwitchedColumns.empty()) FinishNewestConversion();
}

void Table::FinishNewestConversion() {
  bool const dropped = !mSwitchedColumns.back().mConverted;
  smart_ptr<I_Field> const old = std::move(mSwitchedColumns.back().mOld);
  mSwitchedColumns.pop_back();
  ReleaseFieldLocale(old.get());
  ThrowOutReplacedColumn(*old);
  // A dropped field kept its place among the encrypted children until now.
  if (auto* encryptable = static_cast<I_EncryptableEx*>(old->QueryInterface(I_EncryptableEx::kInterfaceId));
      encryptable && dropped)
    RemoveEncryptionChild(encryptable);
}

void Table::TakeBackConversion() {
  StGlobalEngineLock lock;
  if (mSwitchedColumns.empty()) return;
  SwitchedColumn switched = std::move(mSwitchedColumns.back());
  mSwitchedColumns.pop_back();
  bool const whole = switched.mConverted ? PutBackConvertedColumn(switched) : PutBackDroppedColumn(switched);
  if (!whole) RefuseCommitsOf(mDatabase);
}

// ---- the constraints of the fields' flags

void Table::CreateFlagConstraintsOfFields() {
  // The kinds of each field's own constraints, from one pass over the list:
  // a search of the list per field would take the square of the columns of
  // a wide table. A constraint made here reads only its own field, so the
  // kinds gathered first hold for every later field.
  std::unordered_map<I_Field const*, uint32_t> ownKinds;
  bool gathered = true;
  for (smart_ptr<I_Constraint> const& constraint : mConstraints) {
    EConstraintKind const kind = constraint->get_Kind();
    if ((kind != kConstraint_PrimaryKey && kind != kConstraint_Unique && kind != kConstraint_Index) ||
        !constraint->get_IsEnabled() || constraint->get_IsCompound())
      continue;
    // A key that names no field tells nothing of the fields it uses.
    if (constraint->get_FieldCount() == 0) gathered = false;
    for (uint16_t i = 1; i <= constraint->get_FieldCount(); ++i)
      if (I_Field const* read = constraint->get_Field(i); read && constraint->UsesField(read))
        ownKinds[read] |= 1u << kind;
  }
  for (uint16_t position = 1; position <= get_FieldCount(); ++position) {
    auto* field = dynamic_cast<Field_Imp*>(get_FieldPtr(position));
    if (!field) continue;
    auto owns = [&](EConstraintKind kind) {
      if (!gathered) return field->FindOwnConstraint(kind) != nullptr;
      auto const found = ownKinds.find(static_cast<I_Field const*>(field));
      return found != ownKinds.end() && (found->second & (1u << kind)) != 0;
    };
    // A stored key of the table already makes the field unique and indexed;
    // a stored index constraint already indexes it.
    bool const keyed = owns(kConstraint_PrimaryKey) || owns(kConstraint_Unique);
    if (keyed || (!field->get_Unique() && owns(kConstraint_Index))) continue;
    field->CreateFlagConstraint(this);
  }
}

}  // namespace tqr
