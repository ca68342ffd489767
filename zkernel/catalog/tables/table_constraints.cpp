// The table's constraints: the list in kind order, the checks that the
// record changes run, and the constraint/field matrix, which tells an update
// which constraints the changed fields concern.
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/base/context/restore_value.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {

namespace {

// A key or an index over one field: the field's own index is the
// constraint's.
bool IndexesItsField(I_Constraint const& constraint) {
  EConstraintKind const kind = constraint.get_Kind();
  return constraint.get_FieldCount() == 1 &&
         (kind == kConstraint_PrimaryKey || kind == kConstraint_Unique || kind == kConstraint_Index);
}

// Whether the field keeps the index that its key or index constraint of the
// kind asks for, unique for a key.
bool HoldsIndexFor(I_FieldEx& field, EConstraintKind kind) {
  bool const key = kind == kConstraint_PrimaryKey || kind == kConstraint_Unique;
  if (key ? !field.get_Unique() : !field.get_Indexed()) return false;
  smart_ptr<I_FldStorage> const storage = field.get_Storage();
  return !storage || !storage->get_Exists() || storage->get_Index(false) != nullptr;
}

bool IsOfFieldFlags(I_Constraint const& constraint) {
  auto const* own = dynamic_cast<Constraint_Imp const*>(&constraint);
  return own && own->get_IsOfFieldFlags();
}

I_SchemaStorable_Impl* SchemaPartOf(I_Unknown const* object) {
  auto* face = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kInterfaceId))
                      : nullptr;
  return dynamic_cast<I_SchemaStorable_Impl*>(face);
}

// A schema item read by its id, as a child of the table's schema part.
class StoredItem final : public I_SchemaStorable_Impl {
 public:
  StoredItem(I_SchemaStorable_Impl* parent, int32_t itemID) : I_SchemaStorable_Impl(parent) {
    put_SchemaID(itemID);
  }
};

}  // namespace

// ---- the list

I_Constraint* Table::get_ConstraintAt(uint16_t position) const {
  if (position == 0 || position > mConstraints.size()) return nullptr;
  return mConstraints[position - 1u].get();
}

I_Constraint* Table::get_ConstraintByName(String const& name) const {
  // A look-up may make the list's name index: it runs under the engine
  // lock, as the changes of the list do.
  StGlobalEngineLock lock;
  return mConstraints.Find(name).get();
}

I_Constraint* Table::get_PrimaryKey() const {
  if (mConstraints.empty() || mConstraints.front()->get_Kind() != kConstraint_PrimaryKey) return nullptr;
  return mConstraints.front().get();
}

bool Table::get_IsConstraintNameFree(String const& name) const {
  if (get_ConstraintByName(name)) return false;
  // A schema being loaded brings back the names it stored, whoever holds them.
  ConstraintNames const* names = DatabaseConstraintNames();
  return !names || get_IsSchemaLoading() || mNamingFlagConstraint ||
         names->get_IsFreeFor(name, static_cast<I_TableEx const*>(this));
}

ConstraintNames* Table::DatabaseConstraintNames() const {
  return mDatabase ? mDatabase->get_ConstraintNames() : nullptr;
}

void Table::HoldConstraintName(String const& name) {
  I_Table const* self = static_cast<I_TableEx const*>(this);
  if (ConstraintNames* names = DatabaseConstraintNames()) names->Share(name, self);
}

void Table::ReleaseConstraintName(String const& name) {
  if (ConstraintNames* names = DatabaseConstraintNames())
    names->Unregister(name, static_cast<I_TableEx const*>(this));
}

void Table::CheckConstraintName(I_Constraint& constraint) const {
  if (I_Constraint* key = get_PrimaryKey(); key && constraint.get_Kind() == kConstraint_PrimaryKey)
    throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED, mName.c_str(),
                           constraint.get_Name().c_str(), key->get_Name().c_str());
  // Not stored, a flag constraint takes the name the next open gives it:
  // free in the table, whatever other tables hold.
  StRestoreValue<bool> const alone(mNamingFlagConstraint,
                                   mNamingFlagConstraint || IsOfFieldFlags(constraint));
  if (constraint.get_Name().isEmpty()) {
    auto* self = const_cast<I_TableEx*>(static_cast<I_TableEx const*>(this));
    constraint.put_Name(MakeUniqueConstraintName(self, constraint));
  }
  if (!get_IsConstraintNameFree(constraint.get_Name()))
    throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, constraint.get_Name().c_str());
}

void Table::AddConstraint(smart_ptr<I_Constraint> constraint) {
  if (!constraint) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "AddConstraint: no constraint");
  CheckConstraintName(*constraint);
  if (!mConstraintRegistration) return;
  EConstraintKind const kind = constraint->get_Kind();
  // A constraint that the schema's load brings enters the matrix only with
  // UpdateConstraintMatrix: what was marked before it is made without it.
  bool const enters = mMatrixAlwaysCurrent || !get_IsSchemaLoading();
  if (!enters && mMatrixStale) BuildConstraintMatrix();
  InsertInListOrder(constraint);
  if (enters) RebuildConstraintMatrix();
  try {
    constraint->OnAttach();
  } catch (xException const&) {
    // A constraint that could not attach is no constraint of the table.
    mConstraints.Erase(constraint.get());
    ReleaseConstraintName(constraint->get_Name());
    RebuildConstraintMatrix();
    throw;
  }
  if (kind == kConstraint_ForeignKey) LeaveIndexToForeignKey(*constraint);
  if (!get_IsSchemaLoading()) LeaveFlagIndexToOwnConstraint(*constraint);
}

bool Table::ListsBefore(I_Constraint const& added, I_Constraint const& listed) const {
  if (added.get_Kind() != listed.get_Kind()) return added.get_Kind() < listed.get_Kind();
  // An open makes the stored constraints first, then those of the fields'
  // flags, field by field.
  bool const flag = IsOfFieldFlags(added);
  if (flag != IsOfFieldFlags(listed)) return !flag;
  if (!flag) return false;
  // From the last field: a new one is compared with the one before it.
  auto position = [this](I_Constraint const& of) {
    I_Field const* field = of.get_Field(1);
    for (uint16_t i = get_FieldCount(); i >= 1; --i)
      if (get_FieldPtr(i) == field) return i;
    return uint16_t{0};
  };
  return position(added) < position(listed);
}

void Table::InsertInListOrder(smart_ptr<I_Constraint> const& constraint) {
  auto at = mConstraints.end();
  while (at != mConstraints.begin() && ListsBefore(*constraint, **(at - 1))) --at;
  mConstraints.Insert(at, constraint);
  HoldConstraintName(constraint->get_Name());
}

void Table::RenameConstraintsOfFieldFlags() {
  std::vector<smart_ptr<I_Constraint>> flags;
  for (auto const& own : mConstraints)
    if (IsOfFieldFlags(*own)) flags.push_back(own);
  if (flags.empty()) return;
  // Named anew as the open names them: one after the other, each beside the
  // stored constraints and the flag constraints named before it.
  for (smart_ptr<I_Constraint> const& flag : flags) {
    mConstraints.Erase(flag.get());
    ReleaseConstraintName(flag->get_Name());
    flag->put_Name(String());
  }
  std::stable_sort(flags.begin(), flags.end(),
                   [this](auto const& a, auto const& b) { return ListsBefore(*a, *b); });
  for (smart_ptr<I_Constraint> const& flag : flags) {
    CheckConstraintName(*flag);
    InsertInListOrder(flag);
  }
  RebuildConstraintMatrix();
}

void Table::UnlistIndexConstraint(smart_ptr<I_Constraint> gone) {
  mConstraints.Erase(gone.get());
  ReleaseConstraintName(gone->get_Name());
  RebuildConstraintMatrix();
}

void Table::LeaveIndexToForeignKey(I_Constraint const& key) {
  // Not stored, and no constraint of the session that closed: on an open,
  // the one the field's flags made before its key came back with the links;
  // in a session, the one a gone key left to the field.
  auto const flag = std::find_if(mConstraints.begin(), mConstraints.end(), [&key](auto const& own) {
    I_SchemaStorable_Impl const* part = SchemaPartOf(own.get());
    return own->get_Kind() == kConstraint_Index && !own->get_IsCompound() && own->get_FieldCount() == 1 &&
           own->get_Field(1) == key.get_Field(1) && part && part->get_SchemaID() == 0;
  });
  if (flag != mConstraints.end()) UnlistIndexConstraint(*flag);
}

void Table::LeaveFlagIndexToOwnConstraint(I_Constraint const& added) {
  if (!IndexesItsField(added) || IsOfFieldFlags(added) || added.get_IsCompound()) return;
  // The open makes no flag constraint for a field that a stored key or
  // index constraint serves: an always indexed field had one from its
  // making, which the session would list beside the stored one.
  auto const flag = std::find_if(mConstraints.begin(), mConstraints.end(), [&added](auto const& own) {
    return own.get() != &added && IsOfFieldFlags(*own) && own->get_Kind() == kConstraint_Index &&
           own->get_FieldCount() == 1 && own->get_Field(1) == added.get_Field(1);
  });
  if (flag != mConstraints.end()) UnlistIndexConstraint(*flag);
}

void Table::KeepIndexOfGoneKey(I_Constraint const& key) {
  // An always indexed field whose key goes stays indexed, and the open
  // gives it its flag constraint again.
  bool const alwaysIndexedKey = IndexesItsField(key) && key.get_Kind() != kConstraint_Index &&
                                !key.get_IsCompound() && key.get_Field(1) &&
                                (key.get_Field(1)->get_FlagsAlwaysON() & kFieldFlagIndexed);
  if (key.get_Kind() != kConstraint_ForeignKey && !alwaysIndexedKey) return;
  auto* field = dynamic_cast<Field_Imp*>(key.get_Field(1));
  if (!field || !field->get_Indexed() || field->get_TablePtr() != static_cast<I_TableEx*>(this)) return;
  for (auto const& own : mConstraints)
    if (IndexesItsField(*own) && own->get_Field(1) == key.get_Field(1)) return;
  field->CreateFlagConstraint(this);
}

void Table::ListLoadedConstraintsInItemOrder() {
  // The open makes every compound index, and its constraint, before the
  // other items, where the session listed each kind in the order of making;
  // which key a row breaks first follows that order. Each constraint's item
  // is written as it is made, into a record taken in ascending order, so
  // the items keep it while no record freed meanwhile was taken again. The
  // constraints without an item (foreign keys among them) keep their places.
  SortConstraintsInTheirPlaces(
      [](I_Constraint const& constraint) {
        I_SchemaStorable_Impl const* part = SchemaPartOf(&constraint);
        return part && part->get_SchemaID() > 0;
      },
      [](I_Constraint const& a, I_Constraint const& b) {
        return std::pair(a.get_Kind(), SchemaPartOf(&a)->get_SchemaID()) <
               std::pair(b.get_Kind(), SchemaPartOf(&b)->get_SchemaID());
      });
}

void Table::PutForeignKeysInMakingOrder() {
  // The keys come back with their links in the order of the links' items,
  // which a dropped link leaves to a later one; the link IDs keep the order
  // of making.
  SortConstraintsInTheirPlaces(
      [](I_Constraint const& constraint) {
        return constraint.get_Kind() == kConstraint_ForeignKey && constraint.get_Link();
      },
      [](I_Constraint const& a, I_Constraint const& b) { return MadeBefore(*a.get_Link(), *b.get_Link()); });
}

void Table::SortConstraintsInTheirPlaces(
    std::function<bool(I_Constraint const&)> const& takes,
    std::function<bool(I_Constraint const&, I_Constraint const&)> const& before) {
  std::vector<size_t> places;
  std::vector<smart_ptr<I_Constraint>> taken;
  for (size_t at = 0; at < mConstraints.size(); ++at) {
    if (!takes(*mConstraints[at])) continue;
    places.push_back(at);
    taken.push_back(mConstraints[at]);
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [&before](auto const& a, auto const& b) { return before(*a, *b); });
  for (size_t i = 0; i < places.size(); ++i) mConstraints.Place(places[i], taken[i]);
  RebuildConstraintMatrix();
}

void Table::RegisterConstraint(smart_ptr<I_Constraint> constraint) {
  if (!constraint || (mDatabase && !mDatabase->get_IsOpen())) return;
  if (!constraint->get_IsTemporary()) CheckWritable();
  if (!get_IsSchemaLoading()) {
    try {
      constraint->CheckExistingRecords();
    } catch (xException const&) {
      // The constraint undid its own marks; the table lets it go, so that a
      // constraint the records do not meet is never left in force.
      mConstraints.Erase(constraint.get());
      ReleaseConstraintName(constraint->get_Name());
      RebuildConstraintMatrix();
      throw;
    }
  }
  I_SchemaStorable_Impl* tablePart = SchemaPart();
  if (constraint->get_IsTemporary() || !mConstraintRegistration) {
    if (tablePart) tablePart->CountSchemaChange();
    return;
  }
  I_SchemaStorable_Impl* part = SchemaPartOf(constraint.get());
  if (!part) return;
  // A foreign key stores its link (its own definition says so); any other
  // constraint is a child of the table. Both write through the table's store.
  part->put_SchemaParent(tablePart);
  part->SaveToSchema(0, 0);
}

smart_ptr<I_Constraint> Table::CreateTableConstraint(String const& name, EConstraintKind kind, bool temporary,
                                                     smart_ptr<const I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  // Refused before the factory lists and attaches anything.
  if (!temporary) CheckWritable();
  smart_ptr<I_Constraint> made =
      CreateConstraint(smart_ptr<I_TableEx>(static_cast<I_TableEx*>(this)), name, kind,
                       kConstraintLevel_Table, temporary, std::move(properties));
  if (made) {
    RegisterConstraint(made);
    mStatistics.Increment(Table_Statistics::kCreateConstraint);
  }
  return made;
}

void Table::DropConstraint(String const& name) {
  uint32_t position = 0;
  smart_ptr<I_Constraint> found = mConstraints.Find(name, &position);
  if (!found) throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, mName.c_str(), name.c_str());
  // A field of a kind that is always indexed makes its index constraint
  // again at every open: the drop would last only until then.
  if (I_Field const* field = IndexesItsField(*found) ? found->get_Field(1) : nullptr;
      field && found->get_Kind() == kConstraint_Index && (field->get_FlagsAlwaysON() & kFieldFlagIndexed)) {
    String what(u"Dropping the index of always indexed field ");
    what << mName << String(u".") << field->get_Name();
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what.c_str());
  }
  DropConstraintAt(static_cast<uint16_t>(position), found);
  KeepIndexOfGoneKey(*found);
}

void Table::RemoveConstraint(I_Constraint* constraint) {
  if (!constraint) return;
  auto at =
      std::find_if(mConstraints.begin(), mConstraints.end(),
                   [constraint](smart_ptr<I_Constraint> const& own) { return own.get() == constraint; });
  if (at == mConstraints.end())
    throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, mName.c_str(), constraint->get_Name().c_str());
  smart_ptr<I_Constraint> const gone = *at;
  DropConstraintAt(static_cast<uint16_t>(at - mConstraints.begin() + 1), gone);
  KeepIndexOfGoneKey(*gone);
}

void Table::RemoveConstraintsButPlainIndexes() {
  for (size_t i = 0; i < mConstraints.size();) {
    if (dynamic_cast<Constraint_Index const*>(mConstraints[i].get()))
      ++i;
    else
      DropConstraintAt(static_cast<uint16_t>(i + 1), mConstraints[i]);
  }
}

void Table::RemovePlainIndexesOfGoingTable() {
  // Each field would otherwise write its index name and flag, each write a
  // search through the schema's records, only for the drop to delete them.
  std::optional<StSchemaWriteSuspender> quiet;
  if (I_SchemaStorable_Impl* part = SchemaPart()) quiet.emplace(*part);
  while (!mConstraints.empty()) DropConstraintAt(1, mConstraints[0]);
}

void Table::DropConstraintAt(uint16_t position, smart_ptr<I_Constraint> constraint) {
  RemoveConstraintAt(position, *constraint);
  if (smart_ptr<I_Link> link = constraint->get_Link(); link && mDatabase) mDatabase->DropLink(link);
  mStatistics.Increment(Table_Statistics::kDropConstraint);
}

void Table::RemoveConstraintAt(uint16_t position, I_Constraint& constraint) {
  ThrowIfStorageNotOpen();
  if (!constraint.get_IsTemporary()) CheckWritable();
  // May refuse (a key that a foreign key refers to): nothing has changed yet.
  constraint.OnDetach();
  smart_ptr<I_Constraint> kept(&constraint);
  // A compound constraint's detach takes its index out of the table, which
  // may have unlisted the constraint already.
  if (position >= 1 && position <= mConstraints.size() && mConstraints[position - 1u] == kept)
    mConstraints.EraseAt(mConstraints.begin() + (position - 1));
  else
    mConstraints.Erase(kept.get());
  ReleaseConstraintName(constraint.get_Name());
  RebuildConstraintMatrix();
  I_SchemaStorable_Impl* tablePart = SchemaPart();
  if (!tablePart) return;
  I_SchemaStorable_Impl* part = SchemaPartOf(&constraint);
  if (!part || constraint.get_IsTemporary() || constraint.get_Kind() == kConstraint_ForeignKey) {
    tablePart->CountSchemaChange();
  } else if (smart_ptr<I_Schema> schema = part->get_SchemaContainer();
             schema && part->get_SchemaID() != 0 && part->get_IsStored()) {
    schema->RemoveDefinition(*part);
  }
}

// ---- the checks of the record changes

int32_t Table::QueryConstraints() {
  for (auto const& constraint : mConstraints)
    if (int32_t const answer = constraint->Prepare(); answer != 0) return answer;
  return 0;
}

void Table::CheckConstraintsOnAdd() {
  for (auto const& constraint : mConstraints) constraint->CheckInsert();
}

void Table::RefuseDeclaredNulls(std::vector<I_FieldEx*> const* changed) const {
  auto refuse = [this](I_Field* field) {
    auto const* own = dynamic_cast<Field_Imp const*>(field);
    if (own && own->get_DeclaredNotNull() && field->get_IsNull())
      throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, field->get_Name().c_str(),
                             get_Name().c_str());
  };
  if (changed) {
    for (I_FieldEx* field : *changed) refuse(field);
    return;
  }
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i)) refuse(field);
}

void Table::CheckConstraintsOnDelete(uint32_t recID) {
  for (auto const& constraint : mConstraints) constraint->CheckDelete(recID);
}

bool Table::DirtyFieldsHaveConstraints() const {
  if (mConstraints.empty()) return false;
  KeepMatrixOfCurrentFields();
  for (I_Field const* field : mConstrainedFields)
    if (field->get_IsDirty()) return true;
  return false;
}

void Table::CheckConstraintsOnUpdate(uint32_t recID) {
  // Asked on every change of a record, which mostly writes no field that a
  // constraint reads: that is told before any set is made.
  if (!DirtyFieldsHaveConstraints()) return;
  uint32_t const current = get_RecID();
  if (recID == 0) recID = current;
  uint16_t const fieldCount = get_FieldCount();
  BitSet changed(fieldCount);
  for (uint16_t i = 1; i <= fieldCount; ++i)
    if (I_Field* field = get_FieldPtr(i); field && field->get_IsDirty()) changed.Append(i);
  smart_ptr<BitSet> affected = ConstraintsOfFields(changed);
  if (!affected) return;
  if (recID != current) {
    // The constraints compare the whole record: what did not change is
    // read from the record being updated.
    if (smart_ptr<BitSet> read = FieldsOfConstraints(*affected)) {
      read->DifferenceInPlace(changed);
      for (uint32_t n = 1; n <= read->get_Count(); ++n)
        if (I_FieldEx* field = FieldEx(static_cast<uint16_t>(read->FindNth_1_Bit(n))))
          field->ReadValue(recID);
    }
  }
  CallCheckUpdateFor(*affected, recID, mConstraints.get_List());
  CallCascadeUpdateFor(*affected, recID, mConstraints.get_List());
}

void Table::CheckRecordDeletable(uint32_t recID) {
  CheckConstraintsOnDelete(recID);
  if (recID == 0) recID = get_RecID();
  if (get_LinkCount() == 0) return;
  if (recID == 0) {
    I_LinkEx const* first = LinkExOf(get_Link(1).get());
    throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, first ? first->get_LinkName().c_str() : u"");
  }
  CheckLinksOnDelete(recID);
}

void Table::CheckFieldConstraintsAllowDrop(I_Field const* field) const {
  for (auto const& constraint : mConstraints) {
    if (!field || !constraint->UsesField(field)) continue;
    if (constraint->get_Kind() == kConstraint_PrimaryKey)
      throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, mName.c_str(),
                             constraint->get_Name().c_str());
    auto const* key = dynamic_cast<DependableFromLink const*>(constraint.get());
    if (constraint->get_Kind() == kConstraint_Unique && key && key->get_HasDependentLinks())
      throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
  }
}

void Table::RemoveConstraintsOfField(I_Field const* field) {
  for (size_t i = 0; i < mConstraints.size();) {
    if (field && mConstraints[i]->UsesField(field))
      DropConstraintAt(static_cast<uint16_t>(i + 1), mConstraints[i]);
    else
      ++i;
  }
}

void Table::CheckFieldConstraintsAllowConvert(I_Field const* field, bool keepForeignKeys) const {
  for (auto const& constraint : mConstraints) {
    if (!field || !constraint->UsesField(field)) continue;
    auto const* key = dynamic_cast<DependableFromLink const*>(constraint.get());
    bool const restricts =
        constraint->get_Kind() == kConstraint_Unique && key && key->get_HasDependentLinks();
    if (restricts || (constraint->get_Kind() == kConstraint_ForeignKey && !keepForeignKeys))
      throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
  }
}

void Table::RemoveConstraintsOfConvertedField(I_Field const* field, bool keepForeignKeys) {
  for (size_t i = 0; i < mConstraints.size();) {
    bool const kept = keepForeignKeys && mConstraints[i]->get_Kind() == kConstraint_ForeignKey;
    if (field && !kept && mConstraints[i]->UsesField(field))
      DropConstraintAt(static_cast<uint16_t>(i + 1), mConstraints[i]);
    else
      ++i;
  }
}

std::vector<Table::ConvertedFieldConstraint> Table::ConstraintsOfConvertedField(I_Field const* field,
                                                                                bool keepForeignKeys) const {
  std::vector<ConvertedFieldConstraint> found;
  for (auto const& constraint : mConstraints) {
    bool const kept = keepForeignKeys && constraint->get_Kind() == kConstraint_ForeignKey;
    if (!field || kept || !constraint->UsesField(field)) continue;
    // The constraints of the flags are listed only; the rest stand in the
    // schema as children of the table.
    I_SchemaStorable_Impl const* part = SchemaPartOf(constraint.get());
    bool const stored = part && !constraint->get_IsTemporary() && part->get_SchemaID() != 0 &&
                        constraint->get_Kind() != kConstraint_ForeignKey;
    I_FieldEx const* keyed = IndexesItsField(*constraint) ? constraint->get_Field(1) : nullptr;
    found.push_back({constraint, stored, keyed ? keyed->get_IndexName() : String()});
  }
  return found;
}

void Table::RestoreConstraintsOfConvertedField(std::vector<ConvertedFieldConstraint> const& constraints) {
  for (ConvertedFieldConstraint const& removed : constraints) {
    I_Constraint& constraint = *removed.mConstraint;
    bool const listed =
        std::find(mConstraints.begin(), mConstraints.end(), removed.mConstraint) != mConstraints.end();
    I_FieldEx* field = constraint.get_Field(1);
    bool const keyed = field && IndexesItsField(constraint);
    // A key or index whose removal failed part way is still listed, but its
    // field may have lost the index (or its uniqueness): that is made again.
    if (listed && (!keyed || HoldsIndexFor(*field, constraint.get_Kind()))) continue;
    // The index that the field makes again for the constraint bears the
    // name it had.
    if (keyed && (listed || !field->get_Indexed()) && !removed.mIndexName.isEmpty())
      field->put_IndexName(removed.mIndexName);
    if (!listed) AddConstraint(removed.mConstraint);
    // The old values met the constraint before: its key or index is only
    // built again, without the test of each record that a new one gets.
    if (field) {
      EConstraintKind const kind = constraint.get_Kind();
      if (kind == kConstraint_PrimaryKey || kind == kConstraint_Unique)
        field->ApplyUnique(true);
      else if (kind == kConstraint_Index)
        field->ApplyIndexed(true);
    }
    if (!removed.mStored || listed) continue;
    if (I_SchemaStorable_Impl* part = SchemaPartOf(&constraint)) {
      part->put_SchemaParent(SchemaPart());
      part->SaveToSchema(0, 0);
    }
  }
}

// ---- the matrix

void Table::UpdateConstraintMatrix() {
  RebuildConstraintMatrix();
}

void Table::BuildConstraintMatrix() const {
  mMatrixStale = false;
  uint16_t const fieldCount = get_FieldCount();
  mMatrixFields.clear();
  for (uint16_t i = 1; i <= fieldCount; ++i) mMatrixFields.push_back(get_FieldPtr(i));
  auto const constraintCount = static_cast<uint32_t>(mConstraints.size());
  mConstraintsOfField.assign(fieldCount + 1u, nullptr);
  mFieldsOfConstraint.assign(constraintCount + 1u, nullptr);
  for (uint32_t j = 1; j <= constraintCount; ++j)
    mFieldsOfConstraint[j] = smart_ptr<BitSet>(new BitSet(fieldCount));
  for (uint16_t i = 1; i <= fieldCount; ++i) {
    mConstraintsOfField[i] = smart_ptr<BitSet>(new BitSet(constraintCount));
    I_Field* field = get_FieldPtr(i);
    if (!field) continue;
    for (uint32_t j = 1; j <= constraintCount; ++j) {
      if (!mConstraints[j - 1]->UsesField(field)) continue;
      mConstraintsOfField[i]->Append(j);
      mFieldsOfConstraint[j]->Append(i);
    }
  }
  // A check over a formula holds on the fields the formula reads as well: a
  // change of one of them changes the formula's value. (A unique formula is
  // indexed, and its index refuses a second key itself.)
  for (uint16_t i = 1; i <= fieldCount; ++i) {
    I_Field* calculated = get_FieldPtr(i);
    if (!calculated || !calculated->get_IsMethod() || mConstraintsOfField[i]->get_IsEmpty()) continue;
    auto const* stored = dynamic_cast<Field_Imp const*>(calculated);
    smart_ptr<I_Method> method = stored ? stored->get_Method() : nullptr;
    auto* formula = dynamic_cast<Method_SQL*>(method.get());
    if (!formula || !formula->get_IsCompiled()) continue;
    std::vector<uint32_t> checks;
    for (uint32_t n = 1; n <= mConstraintsOfField[i]->get_Count(); ++n)
      if (uint32_t const j = mConstraintsOfField[i]->FindNth_1_Bit(n);
          mConstraints[j - 1]->get_Kind() == kConstraint_Check)
        checks.push_back(j);
    for (uint16_t k = 1; k <= fieldCount && !checks.empty(); ++k) {
      I_Field* read = get_FieldPtr(k);
      if (k == i || !read || !formula->UsesField(read)) continue;
      for (uint32_t j : checks) {
        if (!mConstraintsOfField[k]->Include(j)) mConstraintsOfField[k]->Append(j);
        if (!mFieldsOfConstraint[j]->Include(k)) mFieldsOfConstraint[j]->Append(k);
      }
    }
  }
  mConstrainedFields.clear();
  for (uint16_t i = 1; i <= fieldCount; ++i)
    if (mMatrixFields[i - 1u] && !mConstraintsOfField[i]->get_IsEmpty())
      mConstrainedFields.push_back(mMatrixFields[i - 1u]);
}

void Table::KeepMatrixOfCurrentFields() const {
  if (mMatrixStale) {
    BuildConstraintMatrix();
    return;
  }
  // Never built (constraints added while the schema loads wait for
  // UpdateConstraintMatrix), or built for the same fields: nothing to do.
  if (mMatrixFields.empty() && mConstraintsOfField.empty()) return;
  uint16_t const fieldCount = get_FieldCount();
  bool same = mMatrixFields.size() == fieldCount;
  // Asked on every change of a record: the buffer's list is read once for
  // the whole comparison (without a buffer the table has no fields).
  if (same && fieldCount != 0) {
    ArrayOfFields const& fields = mRecord->Record_Imp::get_Fields();
    for (uint16_t i = 1; same && i <= fieldCount; ++i) {
      uint32_t const at = uint32_t{mSystemFieldCount} + i;
      same = at <= fields.get_Count() && mMatrixFields[i - 1u] == fields.get_ItemAt(at).get();
    }
  }
  if (!same) BuildConstraintMatrix();
}

bool Table::get_FieldHasConstraints(uint16_t position) const {
  KeepMatrixOfCurrentFields();
  return position >= 1 && position < mConstraintsOfField.size() && mConstraintsOfField[position] &&
         !mConstraintsOfField[position]->get_IsEmpty();
}

smart_ptr<BitSet> Table::ConstraintsOfFields(BitSet const& fields) const {
  // Asked on every change of a record.
  if (mConstraints.empty()) return nullptr;
  KeepMatrixOfCurrentFields();
  // A walk over the few positions, not a search for each member in turn;
  // the set is made only for a field that has constraints.
  smart_ptr<BitSet> result;
  for (uint32_t position = 1; position < mConstraintsOfField.size(); ++position)
    if (BitSet const* constraints = mConstraintsOfField[position].get();
        constraints && !constraints->get_IsEmpty() && fields.Include(position)) {
      if (!result) result = new BitSet(static_cast<uint32_t>(mConstraints.size()));
      result->UnionInPlace(*constraints);
    }
  return result && !result->get_IsEmpty() ? result : nullptr;
}

smart_ptr<BitSet> Table::FieldsOfConstraints(BitSet const& constraints) const {
  if (constraints.get_IsEmpty()) return nullptr;
  KeepMatrixOfCurrentFields();
  smart_ptr<BitSet> result(new BitSet(get_FieldCount()));
  for (uint32_t position = 1; position < mFieldsOfConstraint.size(); ++position)
    if (BitSet const* fields = mFieldsOfConstraint[position].get(); fields && constraints.Include(position))
      result->UnionInPlace(*fields);
  return result;
}

I_SchemaStorable_Impl* Table::SchemaPart() const {
  return SchemaPartOf(static_cast<I_TableEx const*>(this));
}

bool Table::get_IsSchemaLoading() const {
  I_SchemaStorable_Impl const* part = SchemaPart();
  return part && part->get_IsSchemaWriteSuspended();
}

// ---- loading from the schema

smart_ptr<I_Constraint> Table::LoadConstraint(int32_t itemID, String const& name) {
  if (I_Constraint* existing = get_ConstraintByName(name)) {
    // A check that could not load (its function was gone) left its name to
    // another: the two items stay two, or dropping the one would remove the
    // other's item and bring the dropped one back.
    I_SchemaStorable_Impl const* part = SchemaPartOf(existing);
    if (existing->get_Kind() == kConstraint_Check && part && part->get_SchemaID() != 0 &&
        part->get_SchemaID() != itemID)
      throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
    return smart_ptr<I_Constraint>(existing);
  }
  StoredItem item(SchemaPart(), itemID);
  auto const kind = static_cast<EConstraintKind>(item.ReadSchemaInt(kConstraintProp_Kind));
  auto const level = static_cast<EConstraintLevel>(item.ReadSchemaInt(kConstraintProp_Level));
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  switch (kind) {
    case kConstraint_PrimaryKey:
    case kConstraint_Unique:
    case kConstraint_Index: {
      auto const fieldID = static_cast<uint16_t>(item.ReadSchemaInt(kConstraintProp_FieldID));
      I_Field* field = nullptr;
      for (uint16_t i = 1; i <= get_FieldCount() && !field; ++i)
        if (I_Field* candidate = get_FieldPtr(i); candidate && candidate->get_ID() == fieldID)
          field = candidate;
      if (!field) return nullptr;
      smart_ptr<I_Unknown> object(static_cast<I_Unknown*>(field));
      if (kind == kConstraint_PrimaryKey)
        properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(object)));
      else if (kind == kConstraint_Unique)
        properties->Add(smart_ptr<I_Property>(new Prop_Unique(object)));
      else
        properties->Add(smart_ptr<I_Property>(new Prop_Indexed(object)));
      break;
    }
    case kConstraint_Check:
      properties->Add(smart_ptr<I_Property>(
          new PropertyString(String(u"METHOD_TEXT"), item.ReadSchemaString(kConstraintProp_CheckText))));
      break;
    case kConstraint_ForeignKey:
      return nullptr;
    default:
      break;
  }
  return CreateConstraint(smart_ptr<I_TableEx>(static_cast<I_TableEx*>(this)), name, kind, level,
                          get_IsTemporary(), smart_ptr<const I_PropertyContainer>(properties.get()));
}

}  // namespace tqr
