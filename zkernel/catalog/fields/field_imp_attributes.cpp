// Changes of a field's attributes after it exists: nullability, indexing,
// uniqueness, hash indexing, maximal length, name, index name and ids. Each
// stored, persistent change is refused on a read-only database before
// anything changes, then made, then written to the schema (a temporary field
// only counts a schema change). On a table that keeps a constraint list, the
// Unique and Indexed flags come and go with the constraints that stand for
// them, so that the list and the flags always agree.
#include <optional>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/field_rename_texts.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/text/patterns/deterministic_level.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

constexpr int kMaxFieldNameLength = 128;

bool IsNameStart(char16_t unit) {
  if (unit == u'_') return true;
  if (unit >= u'0' && unit <= u'9') return true;
  if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) return true;
  return (pzu_isalpha && pzu_isalpha(unit)) || (pzu_isdigit && pzu_isdigit(unit));
}

}  // namespace

// ---- the schema-write rule

void Field_Imp::CheckSchemaWritable() const {
  ThrowIfSchemaReadOnly();
}

void Field_Imp::WriteSchemaInt(const char16_t* property, int64_t value) {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !get_IsStored()) return;
  if (get_IsPersistent())
    schema->WriteInt(*this, String(property), value);
  else
    schema->IncrementChangeCounter();
}

void Field_Imp::WriteSchemaText(const char16_t* property, const String* text) {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !get_IsStored()) return;
  if (get_IsPersistent())
    schema->WriteString(*this, String(property), text);
  else
    schema->IncrementChangeCounter();
}

String Field_Imp::QualifiedName() const {
  String text = get_TableName();
  text += u".";
  text += mName;
  return text;
}

void Field_Imp::WarnRefused(const char* caption, const char* suffix) const {
  if (gWarningsMode.Get() == 0) return;
  String text(u"Field ");
  text += QualifiedName();
  text += suffix;
  LogWarning(caption, text.c_str(), true);
}

namespace {

// The warning about indexing a calculated field whose expression may change
// its value for the same record.
void WarnDeterminism(I_Method* method, const char* caption, const char* suffix, String const& qualifiedName) {
  if (gWarningsMode.Get() == 0 || !method) return;
  const int32_t level = method->get_DeterministicLevel();
  if (level >= kDeterministic_Immutable) return;
  String text(u"Calculated field ");
  text += qualifiedName;
  text += suffix;
  text += DeterministicLevel2String(level);
  text += u"' less than 'Immutable'\n";
  String node = method->get_DeterministicNodeText(3);
  if (!node.isEmpty()) {
    text += u". See node: ";
    text += node;
    text += u"\n";
  }
  LogWarning(caption, text.c_str(), true);
}

}  // namespace

// ---- the constraints of the flags

namespace {

I_Constrainable* ConstraintsOf(I_TableEx* table) {
  return table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId))
               : nullptr;
}

bool IsListed(I_Constrainable& table, I_Constraint const* constraint) {
  for (uint16_t i = 1; i <= table.get_ConstraintCount(); ++i)
    if (table.get_ConstraintAt(i) == constraint) return true;
  return false;
}

// Makes the new constraint hold over the records already there; one they do
// not meet leaves the table's list as it was.
void Enforce(I_Constrainable& table, smart_ptr<I_Constraint> const& made) {
  if (!made) return;
  try {
    made->CheckExistingRecords();
  } catch (xException const&) {
    // While the table suspends the flags' constraints the new one was never
    // listed: only the field's own change had to be undone, and was.
    if (IsListed(table, made.get())) table.RemoveConstraint(made.get());
    throw;
  }
}

// Built as the constraint factory builds a one-field key or index, without
// the factory's own reference to the table: a table still being constructed
// (it makes its fields in its constructor) holds no reference yet, and the
// factory's would be the last to go.
smart_ptr<I_Constraint> MakeFlagConstraint(I_TableEx& table, Field_Imp& field, EConstraintKind kind) {
  I_Constrainable* constraints = ConstraintsOf(&table);
  smart_ptr<Constraint_Imp> made;
  if (kind == kConstraint_Unique)
    made = smart_ptr<Constraint_Imp>(
        new Constraint_Unique(String(), kConstraintLevel_Column, &field, table.get_IsTemporary()));
  else
    made = smart_ptr<Constraint_Imp>(
        new Constraint_Index(String(), kConstraintLevel_Column, &field, table.get_IsTemporary()));
  made->MarkOfFieldFlags();
  smart_ptr<I_Constraint> listed(made.get());
  constraints->AddConstraint(listed);
  return listed;
}

}  // namespace

smart_ptr<I_Constraint> Field_Imp::CreateFlagConstraint(I_TableEx* table) {
  if (!table || !ConstraintsOf(table)) return nullptr;
  if (HasFlags(kFieldFlagUnique)) return MakeFlagConstraint(*table, *this, kConstraint_Unique);
  if (HasFlags(kFieldFlagIndexed)) return MakeFlagConstraint(*table, *this, kConstraint_Index);
  return nullptr;
}

void Field_Imp::RegisterConstraintName(String const& name) {
  I_TableEx* table = get_TableEx();
  if (!table || name.isEmpty()) return;
  if (I_Constrainable* list = ConstraintsOf(table); list && !list->get_IsConstraintNameFree(name))
    throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
  I_DatabaseEx* database = table->get_DatabaseEx();
  if (ConstraintNames* names = database ? database->get_ConstraintNames() : nullptr)
    names->Register(name, table);
}

smart_ptr<I_Constraint> Field_Imp::AddConstraint(String const& name, EConstraintKind kind, bool temporary,
                                                 smart_ptr<const I_PropertyContainer> properties) {
  I_TableEx* table = get_TableEx();
  if (!table) return nullptr;
  return CreateConstraint(smart_ptr<I_TableEx>(table), name, kind, kConstraintLevel_Column, temporary,
                          std::move(properties));
}

I_Constraint* Field_Imp::FindOwnConstraint(EConstraintKind kind) const {
  I_Constrainable* table = ConstraintsOf(get_TableEx());
  if (!table) return nullptr;
  for (uint16_t i = 1; i <= table->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = table->get_ConstraintAt(i);
    if (constraint && constraint->get_Kind() == kind && constraint->get_IsEnabled() &&
        !constraint->get_IsCompound() && constraint->UsesField(this))
      return constraint;
  }
  return nullptr;
}

// ---- nullability

void Field_Imp::put_Nullable(bool nullable) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (nullable && mDeclaredNotNull) {
    DeclareNotNull(false);
    return;
  }
  if (HasFlags(kFieldFlagNullable) == nullable) return;
  if (nullable) {
    if (get_FlagsAlwaysOFF() & kFieldFlagNullable) {
      WarnRefused("Set nullable ignored", " can not be nullable.");
      return;
    }
    mStorage->MakeNullable();
  } else {
    if (get_FlagsAlwaysON() & kFieldFlagNullable) {
      WarnRefused("Drop nullable ignored", " must be always nullable.");
      return;
    }
    // Dropping the null map would turn the NULL records into whatever bytes
    // their items hold: refuse while any record is NULL.
    if (FindNullsEx(nullptr, 0, nullptr))
      throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, mName.c_str(), get_TableName().c_str());
    mStorage->MakeNotNullable();
  }
  RebuildValues();
  WriteSchemaInt(u"Nullable", nullable);
}

void Field_Imp::DeclareNotNull(bool notNull) {
  StGlobalEngineLock lock;
  if (!(get_FlagsAlwaysON() & kFieldFlagNullable) || mDeclaredNotNull == notNull) return;
  CheckSchemaWritable();
  if (notNull && FindNullsEx(nullptr, 0, nullptr))
    throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, mName.c_str(), get_TableName().c_str());
  mDeclaredNotNull = notNull;
  WriteSchemaInt(u"Nullable", !notNull);
  if (auto* table = dynamic_cast<Table*>(get_TableEx()); table && notNull) table->NoteDeclaredNotNull();
}

void Field_Imp::RebuildValues() {
  InitValues(mValue->get_Type(), get_Flags(), get_Properties());
  CreateStorageMaster();
  if (mDefaultValue) {
    smart_ptr<I_Value> fresh = MakeEmptyUserValue();
    if (ConvertValue(mDefaultValue.get(), fresh.get()))
      mDefaultValue = fresh;
    else
      mDefaultValue = nullptr;
  }
}

// ---- indexing and uniqueness

void Field_Imp::put_Indexed(bool indexed) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  put_Indexed_(indexed);
}

void Field_Imp::put_Indexed_(bool indexed) {
  if (HasFlags(kFieldFlagIndexed) == indexed) return;
  if (indexed && HasFlags(kFieldFlagMethod))
    WarnDeterminism(get_Method().get(), "Set indexed warning",
                    " should not be indexed because its deterministic level '", QualifiedName());
  I_TableEx* table = get_TableEx();
  if (table && table->get_IsIndirect()) {
    // An indirect table indexes its view of the column only for a while.
    if (indexed) {
      if (get_FlagsAlwaysOFF() & kFieldFlagIndexed)
        WarnRefused("Set indexed ignored", " can not be indexed.");
      else
        mStorage->CreateTemporaryIndex();
    } else if (HasFlags(kFieldFlagIndexed)) {
      mStorage->DropIndex();
    }
    return;
  }
  I_Constrainable* constraints = ConstraintsOf(table);
  if (indexed) {
    if (get_FlagsAlwaysOFF() & kFieldFlagIndexed) {
      WarnRefused("Set indexed ignored", " can not be indexed.");
      return;
    }
    // The index constraint indexes the field as it holds over the records.
    if (constraints)
      Enforce(*constraints, MakeFlagConstraint(*table, *this, kConstraint_Index));
    else
      ApplyIndexed(true);
  } else {
    if (get_FlagsAlwaysON() & kFieldFlagIndexed) {
      WarnRefused("Drop indexed ignored", " must be always indexed.");
      return;
    }
    // A key keeps the index that the index constraint leaves it; the index
    // goes with the key.
    I_Constraint* own = FindOwnConstraint(kConstraint_Index);
    if (own) constraints->RemoveConstraint(own);
    if (HasFlags(kFieldFlagUnique)) {
      mUniqueIndexMarker = true;
      WarnRefused("Drop indexed suspended", " is still indexed because of Unique or PK constraint. ");
      return;
    }
    if (!own) ApplyIndexed(false);
  }
  WriteSchemaInt(u"Indexed", indexed);
  if (!get_IsStored() || !get_IsPersistent()) return;
  smart_ptr<I_PropertyContainer> stored = get_SchemaProperties();
  if (stored && stored->get_Property(u"FORCE_INDEXED")) {
    stored->Remove(u"FORCE_INDEXED");
    get_SchemaContainer()->DeleteStoredProperty(*this, String(u"FORCE_INDEXED"));
  } else {
    get_SchemaContainer()->IncrementChangeCounter();
  }
}

void Field_Imp::put_Unique(bool unique) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  put_Unique_(unique);
}

void Field_Imp::put_Unique_(bool unique) {
  if (HasFlags(kFieldFlagUnique) == unique) return;
  if (unique) {
    if (get_FlagsAlwaysOFF() & kFieldFlagUnique) {
      WarnRefused("Set unique ignored", " can not be unique.");
      return;
    }
    if (HasFlags(kFieldFlagMethod))
      WarnDeterminism(get_Method().get(), "Set unique indexed warning",
                      " should not be unique indexed because its deterministic level '", QualifiedName());
  } else if (get_FlagsAlwaysON() & kFieldFlagUnique) {
    WarnRefused("Drop unique ignored", " must be always unique.");
    return;
  }
  I_TableEx* table = get_TableEx();
  I_Constrainable* constraints = ConstraintsOf(table);
  if (!constraints) {
    ApplyUnique(unique);
    return;
  }
  if (unique) {
    // Over duplicates the constraint refuses, and the field stays as it was.
    Enforce(*constraints, MakeFlagConstraint(*table, *this, kConstraint_Unique));
    return;
  }
  if (I_Constraint* own = FindOwnConstraint(kConstraint_Unique))
    constraints->RemoveConstraint(own);
  else if (!FindOwnConstraint(kConstraint_PrimaryKey))
    ApplyUnique(false);
  // An index the field keeps now stands on its own constraint, as it will
  // after the next open.
  if (HasFlags(kFieldFlagIndexed) && !FindOwnConstraint(kConstraint_PrimaryKey) &&
      !FindOwnConstraint(kConstraint_Unique) && !FindOwnConstraint(kConstraint_Index))
    CreateFlagConstraint(table);
}

void Field_Imp::ApplyIndexed(bool indexed) {
  if (indexed) {
    if (I_Index* index = mStorage->get_Index(false)) {
      put_IndexName(index->get_IndexFileName());
    } else {
      mStorage->MakeIndexed();
    }
  } else {
    mStorage->RemoveIndexing();
  }
  WriteSchemaInt(u"Indexed", indexed);
}

void Field_Imp::ApplyUnique(bool unique) {
  if (unique) {
    mStorage->MakeUnique();
  } else {
    if (mUniqueIndexMarker) {
      ApplyIndexed(false);
      mUniqueIndexMarker = false;
    }
    mStorage->MakeNotUnique();
  }
  WriteSchemaInt(u"Indexed", unique ? 1 : HasFlags(kFieldFlagIndexed));
  WriteSchemaInt(u"Unique", unique);
}

void Field_Imp::put_IndexHashed(bool hashed) {
  StGlobalEngineLock lock;
  // Dropping the index below deletes a file: a read-only database keeps it.
  CheckSchemaWritable();
  put_IndexHashed_(hashed);
}

void Field_Imp::put_IndexHashed_(bool hashed) {
  if (HasFlags(kFieldFlagIndexHashed) == hashed) return;
  if (!hashed) {
    mStorage->ClearFlags(kFieldFlagIndexHashed);
  } else {
    if (get_FlagsAlwaysOFF() & kFieldFlagIndexHashed) {
      WarnRefused("Set hash-index ignored", " can not be indexed with hash-index.");
      return;
    }
    mStorage->SetFlags(kFieldFlagIndexHashed);
  }
  if (smart_ptr<I_Schema> schema = get_SchemaContainer()) {
    I_TableEx* table = get_TableEx();
    if (table && table->get_IsTemporary())
      schema->IncrementChangeCounter();
    else
      schema->WriteInt(*this, String(u"IndexHashed"), hashed);
  }
  mStorage->DeleteIndex();
}

void Field_Imp::ForceIndexed() {
  if (HasFlags(kFieldFlagIndexed) || (get_FlagsAlwaysOFF() & kFieldFlagIndexed)) return;
  put_Indexed(true);
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!get_IsDatabaseOpen() || get_IsSchemaWriteSuspended() || !schema) return;
  I_TableEx* table = get_TableEx();
  if (table && table->get_IsTemporary()) {
    schema->IncrementChangeCounter();
  } else if (table && table->get_ID() > 0) {
    // The schema remembers that the index was the kernel's own choice.
    schema->WriteInt(*this, String(u"FORCE_INDEXED"), 1);
    if (smart_ptr<I_PropertyContainer> stored = get_SchemaProperties())
      if (!stored->get_Property(u"FORCE_INDEXED"))
        stored->Add(smart_ptr<I_Property>(new PropertyBoolean(String(u"FORCE_INDEXED"), true)));
  }
}

void Field_Imp::ChangeIndexByWords(bool byWords) {
  CheckSchemaWritable();
  if (HasFlags(kFieldFlagIndexByWords) == byWords || !mStorage) return;
  if (byWords)
    mStorage->SetFlags(kFieldFlagIndexByWords);
  else
    mStorage->ClearFlags(kFieldFlagIndexByWords);
  constexpr uint32_t kByWordsProperty = 77;
  if (get_IsStored() && get_IsPersistent())
    I_SchemaStorable_Impl::WriteSchemaInt(kByWordsProperty, byWords);
  else if (get_SchemaContainer())
    CountSchemaChange();
  if (auto* storage = dynamic_cast<FldStorage*>(mStorage.get()); storage && HasFlags(kFieldFlagIndexed))
    storage->RebuildIndex();
}

// ---- maximal length

bool Field_Imp::put_MaxLength(uint32_t length) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  RebuildForMaxLength(length);
  // A rebuilt column gave the value its new size already. Otherwise a text
  // value is sized in bytes: its UTF-16 units and a terminator.
  const uint32_t bytes = mValue->get_Category() == VALUE_CATEGORY::String ? (length + 1) * 2 : length;
  const bool allocated = mValue->get_MaxChars() == length || mValue->put_Allocated(bytes);
  mPrevValue = mValue->Clone(false);
  Reindex();
  WriteSchemaInt(u"MaxLength", length);
  return allocated;
}

void Field_Imp::RebuildForMaxLength(uint32_t length) {
  if (!get_IsDatabaseOpen() || HasFlags(kFieldFlagMethod)) return;
  smart_ptr<Field_Imp> target = MakeSameField();
  if (!target) return;
  smart_ptr<I_PropertyContainer> properties = get_Properties();
  properties->Remove(u"maxLen");
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
  target->FinishConvert(get_TablePtr(), mValue->get_Type(),
                        static_cast<uint16_t>(get_Flags() & ~kFieldFlagIndexed), properties);
  auto* mine = dynamic_cast<FldStorage*>(mStorage.get());
  auto* theirs = dynamic_cast<FldStorage*>(target->mStorage.get());
  if (!mine || !theirs) return;
  theirs->Create();
  target->put_Encryptors(get_Encryptor(0), get_Encryptor(1));
  // Every record's value into the new column, converted to its item size.
  I_TableEx* table = get_TableEx();
  const uint32_t physical = get_TablePhysicalRecordCount();
  smart_ptr<I_Value> item = mValue->Clone(false);
  smart_ptr<I_Value> copy = target->mValue->Clone(false);
  for (uint32_t record = 1; record <= physical; ++record) {
    if (!table->get_RecordExists(record)) continue;
    ReadValueInto(record, *item);
    copy->Assign(*item);
    target->WriteValueFrom(record, *copy);
  }
  mine->ThrowOutFiles();
  mine->AdoptFiles(*theirs);
  theirs->put_Field(nullptr);
  // The column's items now have the new size: so must the values that read
  // and write them.
  smart_ptr<I_Value> current = target->mValue->Clone(false);
  current->Assign(*mValue);
  mValue = current;
  mPrevValue = mValue->Clone(false);
}

// ---- names and ids

void Field_Imp::put_Name(const String& name) {
  StGlobalEngineLock lock;
  if (!mClone) CheckSchemaWritable();
  if (name.isEmpty() || name.length() > kMaxFieldNameLength || !IsNameStart(name.charAt(0)))
    throw xFieldError(ERR_FIELD_BAD_NAME, name.c_str());
  I_TableEx* table = get_TableEx();
  std::optional<FieldRenameInTexts> texts;
  if (table && !table->get_IsIndirect()) {
    if (StringCompare(name, mName, get_IdentsCaseSensitive()) == 0) return;
    if (mRecord)
      for (uint32_t i = 1; i <= mRecord->get_FieldCount(); ++i) {
        I_Field* other = mRecord->get_Fields().get_ItemAt(i).get();
        if (other != static_cast<I_Field*>(this) && StringCompare(other->get_Name(), name, false) == 0)
          throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
      }
    table->CheckFieldModification(this);
    // The stored texts of the checks and formulas that name the field follow
    // it to the new name, or they would not compile when the database opens.
    if (!mClone) texts.emplace(*table, *this, get_IdentsCaseSensitive());
  }
  String const oldName = mName;
  if (mRecord) mRecord->RenameField(this, name);
  mName = name;
  if (!texts) return;
  auto takeOldName = [&] {
    if (mRecord) mRecord->RenameField(this, oldName);
    mName = oldName;
  };
  try {
    // The new texts are compiled against the table where the field already
    // answers to its new name.
    texts->Prepare(oldName, name);
  } catch (...) {
    takeOldName();
    throw;
  }
  // All or nothing: every text was made and checked above; a store that
  // fails now puts back what was stored, so that the schema never holds the
  // new name beside a text that still names the old one (which would not
  // compile when the database opens).
  try {
    WriteSchemaText(u"Name", &name);
    texts->Commit();
  } catch (xException const&) {
    takeOldName();
    // The old texts compile again only under the old name.
    texts->Restore();
    try {
      WriteSchemaText(u"Name", &oldName);
    } catch (xException const&) {
      // The failure that stopped the rename goes on below and says why the
      // schema could not be written.
    }
    throw;
  }
  if (auto* own = dynamic_cast<Table*>(table)) {
    own->RenameConstraintsOfFieldFlags();
    // A view names its columns in its text: it finds this one no more.
    own->ResetViewConsumers();
  }
}

void Field_Imp::put_IndexName(String const& name) {
  // The column names its index as it opens, also on a read-only database.
  if (name == mIndexName) return;
  CheckSchemaWritable();
  mIndexName = name;
  WriteSchemaText(u"IndexName", &mIndexName);
}

void Field_Imp::put_FieldIndex(uint16_t index) {
  CheckSchemaWritable();
  mFieldIndex = index;
  WriteSchemaInt(u"Field_Index", index);
}

void Field_Imp::put_FieldID(uint16_t id) {
  CheckSchemaWritable();
  mFieldID = id;
  WriteSchemaInt(u"FieldID", id);
  if (auto* storage = dynamic_cast<FldStorage*>(mStorage.get())) {
    storage->RekeyDataFile();
    storage->RekeyNullMap();
    storage->ReindexNow();
  }
}

void Field_Imp::MoveColumnFilesTo(uint16_t id) {
  mFieldID = id;
  if (auto* storage = dynamic_cast<FldStorage*>(mStorage.get())) {
    storage->RekeyDataFile();
    storage->RekeyNullMap();
  }
}

}  // namespace tqr
