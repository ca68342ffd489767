// The one implementation of a table column that every field class derives
// from. It binds the column's definition (name, id, type, flags, defaults) to
// the table's record buffer, to the column storage that owns the column's
// files (data file, null map, index, calculated-value method) and to the
// typed storage master that reads and writes one record's value. It keeps two
// value buffers for the table's current record: the current value, and the
// previous value that holds the record's value from before a change so that
// the index can drop the old key.
//
// The field's persistent flags are the column storage's flags word. Public
// operations (I_Field) take the global engine lock for their whole run; the
// kernel-side ones (I_FieldEx and those added here) rely on the caller
// holding it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Database;
class I_TableEx;
class Range;
class Record_Imp;

// The text searches of the text fields.
enum ETextSearch : int32_t { kText_StartsWith, kText_EndsWith, kText_Contains };

class I_RecordTest;
class Predicate_FieldEx;
class ArraySet;
class Index_Imp;

// Every result table of a query makes a column of its own for each column it
// shows: fields come from the object pool.

// What a field's searches of one value after another keep from the first
// (Field_Imp::FindValueIds).
struct FieldValueProbe {
  Index_Imp* mIndex = nullptr;
  uint32_t mPhysical = 0;
};

class Field_Imp : public UnknownJoined<UnknownImpl<I_FieldEx>, Encryptable_Imp, I_SchemaStorable_Impl,
                                       Consumer_Imp, ForeignPlugin_imp>,
                  public I_FldStorageOwner,
                  public noncopyable,
                  public PooledBlocks {
 public:
  // Consumer kind of fields; event 7 tells what a field uses that it dropped
  // its compiled default expression.
  static constexpr int32_t kConsumerKind = 6;
  static constexpr int32_t kDefaultExpressionEvent = 7;
  // Registrations of what a default expression reads.
  static constexpr int32_t kDefaultExpressionUse = 7;
  // Field id of a detached conversion target.
  static constexpr uint16_t kConvertFieldID = 0xFFFF;
  // Field id the files of a converted field stand under while its
  // replacement takes their names and is stored.
  static constexpr uint16_t kConvertAsideFieldID = 0xFFFE;

  // The field's id in memory becomes `id`, and its data file and null map
  // take the names of that id; the stored item and the index stay as they
  // are. A file already under its name is left alone, so that a move cut
  // short by a failure can be undone by moving back.
  void MoveColumnFilesTo(uint16_t id);

  ~Field_Imp() override;

  // The constraints that stand for the Unique and Indexed flags: a unique
  // constraint for a unique field, else an index constraint for an indexed
  // one, unnamed and of column level, added to the table's list (null when
  // the flags ask for none, or the table keeps no list). Not stored: the
  // flags are, and the table makes the constraint again from them at open.
  smart_ptr<I_Constraint> CreateFlagConstraint(I_TableEx* table);
  // Reserves a constraint name in the field's database for its table, ahead
  // of the constraint that will carry it: refused with xConstraintError
  // 0x2350A when a constraint of the table, or another table's, bears it (or
  // another table reserved it). Nothing for a field of no table or an empty name.
  void RegisterConstraintName(String const& name);
  // Makes a column-level constraint of the kind on the field's table through
  // the constraint factory, which adds it to the table's list (`temporary`
  // as given; the properties name the field as the factory asks). Null for
  // a kind that makes none, or a field of no table.
  smart_ptr<I_Constraint> AddConstraint(String const& name, EConstraintKind kind, bool temporary,
                                        smart_ptr<const I_PropertyContainer> properties);
  // The table's first enabled single-field constraint of the kind that
  // covers this field; null when none.
  I_Constraint* FindOwnConstraint(EConstraintKind kind) const;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Completion (one of three, under the engine lock).
  void FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                    smart_ptr<I_PropertyContainer> properties) override;
  void FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                     smart_ptr<I_PropertyContainer> properties) override;
  void InitCloned(I_Field* source, I_Table* table) override;

  // I_Field.
  bool get_IndexHashed() const override;
  void put_IndexHashed(bool hashed) override;
  smart_ptr<I_Value> get_DefaultValue() const override;
  void put_DefaultValue(smart_ptr<I_Value> value) override;
  String get_DefaultExpression() const override;
  void put_DefaultExpression(const String& text) override;
  uint16_t get_ID() const override;
  void put_ID(uint16_t) override {}
  // The style of the field's index, stored as the field's "IndexStyleID".
  I_IndexStyle* get_IndexStyle() const override { return mIndexStyle.get(); }
  void put_IndexStyle(I_IndexStyle* style) override;
  bool get_IsMethod() const override;
  bool get_IsTemporary() const override;
  uint32_t get_MaxLength() const override;
  bool put_MaxLength(uint32_t length) override;
  String get_MethodText() const override;
  void put_MethodText(const String& text) override;
  const String& get_Name() const override;
  void put_Name(const String& name) override;
  uint32_t get_RecID() const override;
  uint64_t get_Size() const override;
  smart_ptr<I_Table> get_Table() const override;
  uint32_t get_Type() const override;
  // The type code the field's item stores: the one the field's class is
  // made by, which a loaded field is made again from.
  virtual uint32_t get_StoredType() const { return get_Type(); }
  String get_TypeString(const char* locale) const override;
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  // What a conversion given no properties carries into the new field:
  // get_Properties.
  virtual smart_ptr<I_PropertyContainer> get_CarriedProperties() const { return get_Properties(); }
  bool get_Nullable() const override;
  void put_Nullable(bool nullable) override;
  // A column whose kind keeps every value nullable in its storage (texts and
  // binaries kept in segments) refuses NULL when its definition says NOT
  // NULL: the schema's Nullable item keeps the definition, the column's
  // flags word stays nullable. Refused while any record is NULL. Other
  // kinds keep their nullability in their flags (put_Nullable).
  void DeclareNotNull(bool notNull);
  bool get_DeclaredNotNull() const { return mDeclaredNotNull; }
  bool get_Indexed() const override;
  void put_Indexed(bool indexed) override;
  bool get_Unique() const override;
  void put_Unique(bool unique) override;
  bool get_Identity() const override;
  uint16_t get_FlagsAlwaysON() const override { return 0; }
  uint16_t get_FlagsAlwaysOFF() const override { return kFieldFlagIdentity | kFieldFlagIndexHashed; }
  bool get_IsNull() const override;
  void put_IsNull(bool isNull, EValueAccess access) override;
  smart_ptr<I_Value> get_Value() const override { return mValue; }
  // The current value, marked as changed for the access (an update keeps the
  // value from before the change as the previous value). Locked.
  smart_ptr<I_Value> get_Value(EValueAccess access);
  void put_Value(smart_ptr<I_Value> value) override;
  bool get_IsDirty() const override;
  // As get_IsDirty, for a caller that holds the engine lock: a stored
  // field's mark is read inline, without the call.
  bool HoldsChange() const { return HasFlags(kFieldFlagMethod) ? get_IsDirty() : mDirty; }
  // The changed mark itself, which is all of HoldsChange for a field that is
  // not calculated, for a caller that keeps it to read without a call.
  bool const* get_ChangeMark() const { return &mDirty; }
  void put_IsDirty(bool dirty) override;
  uint16_t get_OriginalFieldID() const override;
  int32_t get_OriginalTableID() const override;
  bool get_IsDefaultExpressionCorrect() override;
  void CopyValueFrom(I_Field* other) override;
  void AssignDefault() override;
  void SetBlank(EValueAccess access) override;

  smart_ptr<I_Set> FindLike(const I_Value& pattern, char16_t escape, smart_ptr<const I_Set> selection,
                            int32_t preference) override;
  smart_ptr<I_Set> FindILike(const I_Value& pattern, char16_t escape, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
  smart_ptr<I_Set> FindRegEx(const I_Value& pattern, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
  bool ValueExists(const I_Value& value, smart_ptr<const I_Set> selection, uint32_t* count,
                   int32_t preference) override;
  smart_ptr<I_Set> FindValue(const I_Value& value, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
  smart_ptr<I_Set> FindNotValue(const I_Value& value, smart_ptr<const I_Set> selection,
                                int32_t preference) override;
  smart_ptr<I_Set> FindValueAsArraySet(const I_Value& value, smart_ptr<const I_Set> selection, uint32_t count,
                                       int32_t preference) override;
  uint32_t FindSingleValue(const I_Value& value, smart_ptr<const I_Set> selection,
                           int32_t preference) override;
  // The records of the whole table holding the value, ascending, into `ids`
  // (emptied first, its room kept): a join's probe, one per outer record,
  // makes no set of its own. False, with `ids` left unspecified, where the
  // field's index does not answer so: the caller asks FindValueAsArraySet.
  //
  // A join step searches value after value while it holds the engine lock
  // and changes nothing, so the index and the record count it searches with
  // stay those of its first search: `probe` (one per step, empty at first)
  // keeps them.
  bool FindValueIds(const I_Value& value, ArraySet& ids, FieldValueProbe* probe = nullptr);
  smart_ptr<I_Set> FindRange(const Range& range, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
  smart_ptr<I_Set> FindRangeAsArraySet(const Range& range, smart_ptr<const I_Set> selection,
                                       int32_t preference) override;
  bool FindRangeInSortOrder(const Range& range, bool ascending, smart_ptr<I_Set>& found) override;
  // Records holding any of the values, in any of the ranges, or either; each
  // value and range is brought to the field's type in place. Locked.
  smart_ptr<I_Set> FindValues(SearchValueList& values, smart_ptr<const I_Set> selection, int32_t preference);
  smart_ptr<I_Set> FindRanges(RangeList& ranges, smart_ptr<const I_Set> selection, int32_t preference);
  smart_ptr<I_Set> FindValuesAndRanges(SearchValueList& values, RangeList& ranges,
                                       smart_ptr<const I_Set> selection, int32_t preference);
  smart_ptr<I_Set> FindNulls(smart_ptr<const I_Set> selection, int32_t preference) override;
  smart_ptr<I_Set> FindNotNulls(smart_ptr<const I_Set> selection, int32_t preference) override;
  smart_ptr<I_Set> InvertSelection(smart_ptr<const I_Set> selection) override;
  smart_ptr<I_Set> FindDistinct(smart_ptr<const I_Set> selection) override;

  void Defragment() override;
  void Compact() override;
  void Reindex() override;
  void Repair() override;
  bool Diagnose(smart_ptr<I_Location> location, uint32_t level) override;
  bool Diagnose(I_OStream* stream, uint32_t level) override;
  void OnDatabaseDestroy() override;

  // I_FieldEx.
  void ForceIndexed() override;
  void put_IndexName(String const& name) override;
  String get_IndexName() const override { return mIndexName; }
  smart_ptr<I_Method> get_Method() const override;
  I_Table* get_TablePtr() const override;
  void ApplyIndexed(bool indexed) override;
  void ApplyUnique(bool unique) override;
  void ForceNullable(bool forced) override;
  bool get_ForcedNullable() const override { return mForcedNullable; }
  void put_FieldID(uint16_t id) override;
  void put_JoinColumnIndex(int32_t index) override { mJoinColumnIndex = index; }
  int32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
  void put_ExtraText(const String& text) override { mExtraText = text; }
  const String& get_ExtraText() const override { return mExtraText; }
  void put_FieldIndex(uint16_t index) override;
  uint16_t get_FieldIndex() const override { return mFieldIndex; }
  void put_Tag(int32_t tag) override { mTag = tag; }
  int32_t get_Tag() const override { return mTag; }
  void InsertIntoIndex(uint32_t recID, bool usePrevious) override;
  void RemoveFromIndex(uint32_t recID, bool usePrevious) override;
  I_Index* InsertKeyIfIndexed(uint32_t recID, bool usePrevious, bool uniqueOnly) override;
  int32_t get_IndexKind(bool forceNotUnique) const override;
  void DropIndexing() override;
  smart_ptr<I_FieldEx> get_StorageOwner() const override;
  smart_ptr<I_Record> get_Record() const override;
  smart_ptr<I_FldStorage> get_Storage() const override { return mStorage; }
  void OpenStorage(bool forCreate) override;
  void ApplyEncryptionToFile(I_File* file) override;
  bool DiagnoseToLocation(smart_ptr<I_Location> location, uint32_t level, Node_Explain* explain) override;
  bool DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) override;
  void RepairData(bool) override {}
  // What a repair that is not forced asks first: the database's storage
  // passes its own diagnosis. False for a field without a database.
  bool IsDatabaseStorageSound() const;
  I_Value* get_ValueForUpdate(EValueAccess access) override;
  I_Value* get_CurrentValue() const override { return mValue.get(); }
  smart_ptr<I_Value> get_EffectiveDefault() override;
  bool get_IsChanged() const override;
  EChangeKind get_ChangeKind() const override { return mChangeKind; }
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;
  void SetCurrentNull() override;
  void GrowToTable() override;
  void GrowForNewRecord(uint32_t count) override;
  void RestorePrevious(uint32_t recID) override;
  void AppendNull(uint32_t recID) override;
  void ReadSavedValue(uint32_t recID) override;
  smart_ptr<I_Value> get_OriginalValue(uint32_t recID) override;
  // What the record buffer holds of the field for the current record: its
  // value, its previous value and its change marks. A trigger whose body
  // changes the table loads other records into the buffer; the table puts
  // its caller's state back after.
  struct BufferState {
    smart_ptr<I_Value> value;
    smart_ptr<I_Value> previous;
    // What the caller reads where that is not the value itself: a text
    // beside the reference of its chain.
    smart_ptr<I_Value> current;
    EChangeKind kind = kChange_None;
    bool dirty = false;
  };
  // A BLOB holds what its change wrote apart until it comes back.
  virtual BufferState KeepBufferState();
  void PutBackBufferState(BufferState const& state);
  smart_ptr<I_Set> FindNullsEx(smart_ptr<const I_Set> selection, int32_t preference,
                               Node_Explain* explain) override;
  smart_ptr<I_Set> FindNotNullsEx(smart_ptr<const I_Set> selection, int32_t preference,
                                  Node_Explain* explain) override;
  smart_ptr<I_Set> InvertSelectionEx(smart_ptr<const I_Set> selection, Node_Explain* explain) override;
  void DropDefaultExpressionTree() override;
  Statistics& get_Statistics() override { return mStatistics; }

  // What the column storage asks of its field (I_FldStorageOwner).
  I_Field* get_FieldFace() override { return this; }
  bool get_IsEncrypted() const override;
  bool get_IsKeyUsable() const override;
  void DetachFromUsed() override;
  int32_t get_IndexKind() const override { return get_IndexKind(false); }
  I_Localizable* get_Localizable() const override;
  uint32_t get_SegmentSize() const override { return 0; }
  uint32_t get_RecordSegment(uint32_t) override { return 0; }
  // The value's own size, asked at every record added, without a reference.
  uint32_t get_ColumnItemSize() const override;
  String get_TableName() const override;
  int32_t get_TableID() const override;
  uint32_t get_TableRecordCount() const override;
  uint32_t get_TablePhysicalRecordCount() const override;
  smart_ptr<BitSet> SelectAllTableRecords() const override;
  bool get_TableRecordExists(uint32_t recID) const override;
  bool get_TableIndexChanges() const override;
  uint32_t get_RecordFieldPosition() const override;
  void RegisterIndex(I_Index* index) override;
  void UnregisterIndex(I_Index* index) override;
  String MakeUniqueIndexName(String const& name) override;
  uint32_t get_NextTemporaryNumber() override;

  // The schema mix-in: a field keeps a definition unless it is temporary.
  bool get_IsPersistent() const override { return !get_IsTemporary(); }

  // The encryption mix-in: the column is closed while the key changes.
  void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;

  // The consumer mix-in.
  int32_t get_ConsumerKind() const override { return kConsumerKind; }
  String get_ConsumerName() const override;
  void OnUsedReady() override;

  // Operations the field classes build on, in their order.
  virtual smart_ptr<Range> ConvertRangeToFieldType(const Range& range) const;
  virtual smart_ptr<I_Value> ConvertValueToFieldType(const I_Value& value) const;
  // Adds the stored attribute flags to `flags` and the stored method to `properties`.
  virtual void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const;
  // Throws xFieldError ERR_FIELD_WRONG_ATTRIBUTE at the first stored attribute
  // that differs from the field's.
  virtual void CheckSchemaAttributes() const;
  virtual void AttachToTable(I_Unknown* table);
  void ShareTableKey(I_TableEx& table);
  virtual void InitValuesFrom(I_Field* source, smart_ptr<I_PropertyContainer> properties);
  // The records of the selection (all without one) whose value meets the
  // predicate, NULLs left out with `skipNulls`; `count`, when given,
  // receives the scope's size. Null when none meets it.
  smart_ptr<I_Set> SearchByFormula(smart_ptr<const I_Set> selection,
                                   std::shared_ptr<Predicate_FieldEx const> predicate, bool skipNulls,
                                   uint32_t* count);
  // Walks the selection (all without one) with `test`; false when there is
  // nothing to walk. `count`, when given, receives the scope's size.
  bool WalkWithFormula(smart_ptr<const I_Set> selection, I_RecordTest& test, uint32_t* count);
  // The value a scan reads each record into.
  virtual smart_ptr<I_Value> NewScanValue() const;
  // A NULL of the field's value kind, the value a NULL search looks for.
  smart_ptr<I_Value> NullOfType() const;
  virtual void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties);
  virtual void ApplyProperties(smart_ptr<I_PropertyContainer> properties);
  virtual void RebuildValues();
  // Asked on every read and change of a value: inline, not a call.
  bool HasFlags(uint16_t mask) const { return (get_Flags() & mask) == mask; }
  virtual uint16_t ComputeFlags(uint16_t requested, I_PropertyContainer* properties) const;
  virtual void RebuildForMaxLength(uint32_t length);
  // A new, uncompleted field of this class and name, the target of a column
  // rebuilt for a new maximal length; null for a class whose column does not
  // depend on the maximal length.
  virtual smart_ptr<Field_Imp> MakeSameField() const { return nullptr; }
  virtual void CreateStorage(uint16_t flags);
  virtual void CreateStorageMaster();
  virtual void SaveFlagsToSchema();
  virtual void LoadDefaultValue();
  // An empty value of the kind the field's users read and its default is
  // kept in: a copy of the field's own value, unless the field keeps
  // something else there (a text field keeps the reference to its text).
  virtual smart_ptr<I_Value> MakeEmptyUserValue() const { return mValue->Clone(false); }
  // True when the stored expression text is empty.
  virtual bool LoadDefaultExpression();
  virtual void SaveDefaultValue();
  virtual void SaveDefaultExpression();

  // The prefix, suffix and substring searches of the text fields (unlocked):
  // the index answers under the rules of a range search, a scan otherwise.
  // `matchedBy`, when given, tests each record in place of the kind's own test.
  smart_ptr<I_Set> FindText(ETextSearch kind, const I_Value& text, smart_ptr<const I_Set> selection,
                            int32_t preference, std::shared_ptr<Predicate_FieldEx const> matchedBy = nullptr);
  // LIKE of a pattern that is `prefix` and one '%' (unlocked): the prefix
  // search narrows, and each record it finds is matched by the pattern's
  // units, as LIKE compares them, where the index walks by the collation.
  smart_ptr<I_Set> FindLikePrefix(const I_Value& prefix, String const& pattern, char16_t escape,
                                  smart_ptr<const I_Set> selection, int32_t preference);
  // Index by words on or off (unlocked); refused on a read-only database.
  void ChangeIndexByWords(bool byWords);
  // The words of the text as the index would make them; empty without an index.
  String SplitToWords_(const String& text);

  // The flags word of the column (0 without a column storage).
  uint16_t get_Flags() const { return mStorage ? mStorage->get_Flags() : uint16_t{0}; }
  // Whether an added record's key goes into the field's index; with index
  // changes off only a unique index keeps its keys. Asked for every field of
  // every record added, most of which have no index: inline, not a call.
  bool KeepsKeysOnAdd(bool uniqueOnly) const {
    return (get_Flags() & (uniqueOnly ? kFieldFlagUnique : kFieldFlagIndexed)) != 0;
  }
  // Whether the clone byte is set.
  bool get_IsClone() const { return mClone; }

  // The formula of a calculated field compiled again against the table, for
  // a tree that took what it knows of the collation when it compiled. Values
  // it loaded are read again. While the schema loads, and for a formula
  // handed over as a tree without a text, it is only told to read again.
  // Without the SQL layer the tree compiled before stays; a text that no
  // longer compiles is dropped (the failure is logged) and tried again at
  // its next use.
  void CompileMethodAgain();
  // The field's values compare by a new collation: a calculated field's
  // formula is compiled again and the index, ordered by the old one, made
  // again. Nothing while the database is closed or the definition loads
  // (the index was made under the collation it restores), nor for a copy
  // in a join, whose column and formula are its source's.
  void FollowCollationChange();
  // Whether the index may serve an operation that reads all its keys in
  // order, for no particular value (a merge join), as the search rules say.
  bool IndexMayServe(I_Index* index, const char* operation) const {
    return IndexServes(index, nullptr, operation, 0, false, false);
  }

 protected:
  explicit Field_Imp(String name);

  // Before the column grows to its table's length: a damaged header that
  // counts ids past its bitmap is refused (Table::ThrowIfCountPastBits).
  void ThrowIfTableCountPastBits() const;

  // The schema-storage hooks: the whole definition out and in.
  void StoreDefinition() override;
  void LoadDefinition() override;
  // Where a subclass writes its own attributes after the common ones: null
  // without a schema and for a field of a temporary table, whose changes the
  // common hooks only count.
  smart_ptr<I_Schema> get_DefinitionSchema() const;
  // The first lines of a diagnose report: the field's name and type, then a
  // warning when the caller's key does not open the field. False in that
  // case: nothing more may be diagnosed.
  bool DiagnoseHeader(I_OStream* stream, String const& typeName);
  // What every field class's diagnosis starts with: the header, then the
  // index check when the key opens the field (one it does not open counts as
  // sound). `entry` is the field's own explain entry, the parent of the
  // index's.
  bool DiagnoseCommon(I_OStream* stream, uint32_t level, Node_Explain* entry);
  // A search's answer as an array set of its lowest `wanted` record ids (0
  // asks for all of them); null when nothing was found.
  static smart_ptr<I_Set> LowestAsArraySet(smart_ptr<I_Set> found, uint32_t wanted);
  // The kind and the action of the field's explain entry of a diagnosis.
  static String const& DiagnoseEntryKind();
  static String const& DiagnoseEntryAction();
  // The "Segment" and "Compressed" entries of the fields that keep their data
  // in segment chains: written after the common ones, read back as a segment
  // size property and the compressed flag.
  void SaveChainSettings(uint32_t segmentSize);
  void LoadChainSettings(uint16_t& flags, I_PropertyContainer& properties) const;
  // For a reloaded chained field whose schema says "Compressed": marks its
  // storage compressed and answers true, so that the field makes its compressor.
  bool RestoreChainCompression();

  I_TableEx* get_TableEx() const;
  I_Database* get_DatabasePtr() const;
  bool get_IsDatabaseOpen() const;

  // The schema-write rule: the read-only check before a change, then the
  // named property (or the change counter for a temporary field) after it.
  void CheckSchemaWritable() const;
  void WriteSchemaInt(const char16_t* property, int64_t value);
  void WriteSchemaText(const char16_t* property, const String* text);
  // A warning when the warnings mode is on: "Field T.F" and the suffix.
  void WarnRefused(const char* caption, const char* suffix) const;
  // Whether the database compares identifiers by code unit; without a
  // database that says so, letter case does not count.
  bool get_IdentsCaseSensitive() const;
  // "T.F": the table's name and the field's.
  String QualifiedName() const;

  // A searched text longer than the field's values can be matches nothing.
  bool TooLongForField(const I_Value& value) const;
  // A search's scope: the selection, else every record of the table.
  smart_ptr<I_Set> ScopeOf(smart_ptr<const I_Set> selection) const;
  // The column's index for a search (made when the field is indexed), or null.
  I_Index* SearchIndex();
  // Whether each key of a text index is the text of every record it stands
  // for, so that a pattern, a suffix or a part matched on the key holds for
  // them all: only where texts compare by their units. Any collation makes
  // one key of texts that differ ('abc' and 'ABC' below tertiary strength,
  // 'é' and 'e' + U+0301 or 'abc' and 'ab' + U+00AD + 'c' at any strength).
  bool KeysAreRecordTexts() const;
  // The records of `found` whose own value meets the predicate, read one by
  // one (no scan of the column); null when none does.
  smart_ptr<I_Set> MatchEachRecord(smart_ptr<I_Set> found,
                                   std::shared_ptr<Predicate_FieldEx const> predicate);
  // The most characters a value of the field holds (no limit for Text).
  uint32_t MaxChars() const;
  // Whether the field's texts may run past its index keys (words aside).
  bool TextsOutgrowKeys() const;
  // Whether the field's texts run past its index keys and the searched value
  // (none for a search without one) is too long for a key to tell it apart.
  bool KeysTooShortFor(const I_Value* value) const;
  // Whether the index keeps its keys in the field's 8-bit encoding and the
  // value's key there cannot tell it from other texts: the index cuts some
  // of the field's texts and the key may meet such a cut, or the value holds
  // a character the encoding has no form for, which its key substitutes.
  bool EncodedKeyMisleads(const I_Value* value) const;
  // Whether any value or range bound of a list searched at once is one the
  // index may not answer for.
  bool AnyKeyTooShort(SearchValueList const& values, RangeList const& ranges) const;
  // Whether the index may answer a value search (see the search rules).
  bool IndexServes(I_Index* index, const I_Value* value, const char* operation, int32_t preference,
                   bool rangeSearch, bool regEx) const;
  // IndexServes for a range search: its upper bound too must fit a key.
  bool IndexServesRange(I_Index* index, const Range& range, const char* operation, int32_t preference) const;
  // Runs an index search; a failing index is rebuilt and asked again, three
  // attempts in all.
  template <class Search>
  auto WithIndexRetry(Search search) -> decltype(search(static_cast<I_Index*>(nullptr)));
  // The index's answer restricted to the selection; null when empty.
  smart_ptr<I_Set> Restrict(smart_ptr<I_Set> found, smart_ptr<const I_Set> selection) const;

  // Unlocked bodies the public operations share.
  smart_ptr<I_Set> FindValue_(const I_Value& value, smart_ptr<const I_Set> selection, int32_t preference);
  // A key of few records of a big table, found through a paged index as a
  // list of its ids (`few`, null for none); false where the search must mark
  // bits instead.
  bool FewOfKey(I_Index* index, const I_Value& key, uint32_t physical, smart_ptr<I_Set>& few);
  // The list FewOfKey fills: the one it filled last when no one holds it any
  // more, otherwise a new one; the field holds it, the caller takes a count.
  ArraySet* TakeSpareIds();
  smart_ptr<I_Set> FindLike_(String const& pattern, char16_t escape, smart_ptr<const I_Set> selection,
                             int32_t preference, bool caseInsensitive);
  void SetDefaultValue(smart_ptr<I_Value> value);
  void SetDefaultExpression(const String& text);
  void CompileDefaultExpression();
  void EvaluateDefaultExpression(I_Value& value);
  bool DiagnoseIndex(I_OStream* stream, uint32_t level, Node_Explain* explain);
  void RecalculateMethod();
  void put_IndexHashed_(bool hashed);
  void put_Indexed_(bool indexed);
  void put_Unique_(bool unique);

  // Members, in the order of the field's layout.
  Record_Imp* mRecord = nullptr;  // not counted: the table owns the buffer
  smart_ptr<I_FldStorage> mStorage;
  smart_ptr<I_FldStorageMaster> mStorageMaster;
  smart_ptr<I_Value> mValue;
  smart_ptr<I_Value> mPrevValue;
  smart_ptr<I_Value> mDefaultValue;
  String mDefaultExpression;
  smart_ptr<I_TableExpression> mDefaultExpressionTree;
  EChangeKind mChangeKind = kChange_None;
  int32_t mJoinColumnIndex = 0;
  bool mDirty = false;
  bool mClone = false;
  bool mForcedNullable = false;
  bool mDeclaredNotNull = false;  // see DeclareNotNull
  Field_Statistics mStatistics;
  String mIndexName;
  int32_t mTag = 0;
  uint16_t mFieldID = 0;
  uint16_t mFieldIndex = 0;
  String mName;
  String mExtraText;
  bool mUniqueIndexMarker = false;
  smart_ptr<I_IndexStyle> mIndexStyle;
  // The last list of a key's few ids this field answered: a look-up of one
  // key after another refills it instead of making a set each time.
  smart_ptr<ArraySet> mSpareIds;

 public:
  // Rewriting the column's files when its key, or its table's, changes.
  void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
  uint32_t get_EncryptionAttributeRow(uint32_t which) const override;

 protected:
  void CommitKeyChange() override;
};

}  // namespace tqr
