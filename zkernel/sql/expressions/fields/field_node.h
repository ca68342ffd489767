// Field reference nodes: the leaves of an expression tree that yield the value
// of one table field. A node reads its field for the current record buffer,
// for a given record, for one table of a joined row, or (inside a trigger
// body) the NEW record being written or the OLD values the trigger kept. It
// keeps one value object of the field's type, made when it first loads or
// hands out a value, and loads into it in place; the typed subclasses answer the numeric getters from the
// native number instead of going through text.
//
// The field is borrowed: it outlives the statement that holds the node.
// Nodes are usually made by resolving a field descriptor (field_descriptor.h),
// which the node keeps so that a later preprocessing resolves again.
#pragma once

#include <cstdint>

#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Environment;
class ENode_Field_Desc;
class I_FieldEx;
class I_Value;
class ZBlob;

// The result type a field of the value type yields; NULL for types that have
// none (BLOB, Picture, JSON, serials and the rest).
I_ENode::ResultType FieldTypeToResultType(uint32_t fieldType);

class ENode_Field : public ENode {
 public:
  // Node type 5. The descriptor may be null; a reference is kept.
  ENode_Field(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode);
  // The same for a field whose value type the caller has read already.
  ENode_Field(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode, uint32_t valueType);
  // Node type 0, with the qualifier written before the column.
  ENode_Field(ENode_Field_Desc* descriptor, I_FieldEx* field, String qualifier, ETriggerReferencing mode);
  ~ENode_Field() override;

  // Field nodes are not copied with a tree: the descriptor they come from is.
  smart_ptr<I_Node> Clone() const override { return nullptr; }
  // "ENode_Field( <field name> )".
  void Print(I_OStream& stream) override;

  int32_t get_Stability() const override { return kStability_PerRecord; }
  bool get_HasFieldReference() const override { return true; }
  bool get_HasWindowFunction() const override;
  JoinIndex get_JoinIndex() const override;
  smart_ptr<I_Table> get_Table() const override;

  // Any non-null source makes loads read the record's stored value instead
  // of the current record buffer.
  void put_ValueSource(void* source) override { mReadStored = source != nullptr; }
  bool get_ReadsStoredValue() const { return mReadStored; }
  void put_ValueLoaded(bool loaded) override { mValueLoaded = loaded; }
  // Takes the entry at the join position as the current record; an entry 0
  // (no record of this table in the row) reads as NULL until the next row.
  void BindJoinRow(std::span<uint32_t const> row) override;

  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // Writes the source's value into the field (SET NEW.column = ...): into
  // the node's own value when it holds a loaded value, else into the field's
  // record buffer taken for update.
  void Assign(smart_ptr<I_ENode> source) override;
  void LoadValue(uint32_t record) override;

  // A VARIANT field's text is that of the value its record holds, whose
  // length varies with the record.
  void InitStringKind() override {
    mStringKind = mValueType == kTypeVariant ? kStringKind_Variable : kStringKind_Fixed;
  }
  int32_t CalcStringLength(uint32_t record) override;
  bool get_IsDirty() const override;
  bool UsesField(I_Field const* field) const override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  I_Field* FindField() override;
  I_Field* get_Field() override { return FindField(); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void Reset() override { mField = mOwnField; }
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) override;
  void CollectFields(smart_ptr<ArrayOfENodeFields> fields) override;
  // A new reference to the node's own value object, loaded for the current record.
  smart_ptr<I_Value> get_Value() override;

  uint32_t get_RollupIndex() const { return mRollupIndex; }
  void put_RollupIndex(uint32_t index) { mRollupIndex = index; }
  // A field node for this reference in `table`; this class has none.
  virtual smart_ptr<ENode_Field> ResolveInTable(Environment* environment, smart_ptr<I_Table> table);

  I_FieldEx* get_BoundField() const { return mField; }
  // Points the node at another field (the statement layer's column
  // substitution); Reset returns it to its own.
  void put_BoundField(I_FieldEx* field) { mField = field; }
  String get_FieldName() const;
  String const& get_Qualifier() const { return mQualifier; }
  void put_Qualifier(String qualifier) { mQualifier = std::move(qualifier); }
  ETriggerReferencing get_Referencing() const { return mReferencing; }
  uint32_t get_JoinPosition() const { return mJoinPosition; }
  void put_JoinPosition(uint32_t position) { mJoinPosition = position; }
  uint32_t get_CurrentRecord() const { return mCurrentRecord; }
  ENode_Field_Desc* get_Descriptor() const { return mDescriptor.get(); }

  // Checks an assignment to this reference in the statement's environment:
  // only NEW columns of BEFORE row triggers that are not on delete take one.
  void CheckAssignment(Environment const& environment) const;

 protected:
  // A descriptor's copy: the settings without the field, its value or the
  // join position; the descriptor reference is cloned.
  ENode_Field(ENode_Field const& other);

  // Fills the value object and the is-NULL flag for `record` (0: none named).
  void LoadFieldValue(uint32_t record);
  // The value of NEW or OLD that the trigger's firing under way kept for
  // this field; null for any other reference, or where the field is read.
  I_Value const* get_FiringValue() const;
  // The value inside a variant, else the value object itself.
  smart_ptr<I_Value> get_EffectiveValue() const;
  // CopyString and get_String of a field whose value may be a FLOAT or a
  // DOUBLE of its type's own scale, which reads as the shortest text of its number,
  // where the value's own text pads it to its precision with six decimals
  // (0.3 as "       0.300000") and cuts a FLOAT's at 19 characters (1e20 as
  // 1000000020040877342). A declared scale, as DECIMAL(10,3), keeps the
  // value's own text.
  char16_t* CopyRealString(uint32_t record, char16_t* buffer, int32_t capacity);
  String get_RealString(uint32_t record, int32_t maxLength);
  // The node's value object, an empty copy of its own field's value made at
  // the first call: most field nodes of a statement never load one (a
  // result that shows the column reads the field itself, an index answers
  // the WHERE), so that none is made for them. Null without a field.
  I_Value* ValueBuffer() const;

  I_FieldEx* mField = nullptr;
  I_FieldEx* mOwnField = nullptr;
  uint32_t mCurrentRecord = 0;
  mutable smart_ptr<I_Value> mValue;  // see ValueBuffer
  uint32_t mJoinPosition = 0;
  String mQualifier;
  bool mReadStored = false;
  ETriggerReferencing mReferencing = kTriggerReferencing_None;
  bool mValueLoaded = false;
  bool mLoading = false;
  smart_ptr<ENode_Field_Desc> mDescriptor;
  uint32_t mRollupIndex = 0;
};

// Numeric, boolean, date and time fields, read as the native T at the start
// of the value's bytes.
template <class T>
class ENode_TypeField final : public ENode_Field {
 public:
  // Integer fields of a user enumeration report that type as their user type.
  ENode_TypeField(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode,
                  uint32_t valueType);

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A real's as CopyRealString gives it.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;

 private:
  // Null when the loaded value is NULL (the is-NULL flag tells).
  bool Load(uint32_t record, T& native);
};

// Fields whose value reads as a number by its text, as the value's own
// getters read it ("12" as 12, "TRUE" as 1, any other as 0).
class ENode_TextNumberField : public ENode_Field {
 public:
  using ENode_Field::ENode_Field;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
};

// Text and binary fields of a fixed maximal length.
class ENode_StringField : public ENode_TextNumberField {
 public:
  using ENode_TextNumberField::ENode_TextNumberField;

  // The string value's settings, cached; binaries have none.
  I_Localizable* get_Localizable() override;
};

// Text fields: the length is computed for each value.
class ENode_TextField final : public ENode_StringField {
 public:
  using ENode_StringField::ENode_StringField;

  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  int32_t CalcStringLength(uint32_t record) override;
};

// JSON fields: read as the general class reads them, but as long as the
// record's document: a length fixed per field (an empty value's) would cut
// every longer document in an expression. A document compares, sorts and
// groups as the text it holds, and reads as the number its text states, as
// a number column takes it: the general class read every one as NULL.
class ENode_JsonField final : public ENode_TextNumberField {
 public:
  ENode_JsonField(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode,
                  uint32_t valueType);

  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  int32_t CalcStringLength(uint32_t record) override;
};

// FixedBinary and VarBinary fields: read as their bytes in use, as a BLOB
// field's data are, so that the text functions count and copy them alike.
class ENode_BinaryField final : public ENode_StringField {
 public:
  using ENode_StringField::ENode_StringField;

  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  // The number of bytes the record's value holds.
  int32_t CalcStringLength(uint32_t record) override;
  // The bytes taken as 8-bit text, a character a byte, as get_String gives
  // them.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // The record's bytes; never null, also for NULL (the is-NULL flag tells)
  // or no bytes. Valid until the node's next read.
  uint8_t const* get_Bytes(uint32_t record) override;
};

// VARIANT fields: read as the value the record holds, a number by that
// value's own numeric getters (a text by its number, as a text field reads),
// and as long as that value's text: the variant's own getters give nothing,
// and its bound is none (0xFFFFFFFF), which as a length read -1.
class ENode_VariantField final : public ENode_Field, public HeldUnsignedNode {
 public:
  using ENode_Field::ENode_Field;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A held real's as CopyRealString gives it.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t record) override;
  // The record's variant; one that holds no value (a NOT NULL column's
  // blank) is NULL, as every other getter reads it.
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // Whether the value last read holds an unsigned 64-bit number, whose
  // get_LLong gives its bits (IsUnsigned64).
  bool get_HoldsUnsigned64() const override;

 private:
  // The value the record's variant holds; null for NULL.
  smart_ptr<I_Value> HeldValue(uint32_t record);
  // The held value as a number of the type reads it: bytes as the number
  // their 8-bit text states, as a number column takes them (X'3132' as 12),
  // where their own getters give 0; any other value as it is.
  smart_ptr<I_Value> HeldNumber(uint32_t record, uint32_t type);
};

class ENode_MoneyField final : public ENode_Field, public AmountNode {
 public:
  using ENode_Field::ENode_Field;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
};

class ENode_ArrayField final : public ENode_Field {
 public:
  using ENode_Field::ENode_Field;

  // The declared item type and element count of the field.
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementCount() const override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The items' text as get_String gives it: the value's own text is empty,
  // so that CONCAT, || and the slicing functions read the array as ''.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  // The length of the record's items' text (the value's maximum is 0).
  int32_t CalcStringLength(uint32_t record) override;
  // A copy of the record's array value; null for NULL.
  smart_ptr<I_Value> get_Array(uint32_t record) override;
};

// BLOB and Picture fields (and the other kinds of BLOB data): the column
// holds only the reference of the record's stored chain, and an expression
// reads the data behind it as bytes, as it reads a binary field. Loading a
// record reads the reference alone; the getters that need the bytes read
// them, once per call, so that a row no getter asks for costs no data read.
// Its result type is that of a binary field (text), so that comparisons,
// sorting and the text functions take its data as they take bytes.
class ENode_BlobField final : public ENode_Field {
 public:
  ENode_BlobField(ENode_Field_Desc* descriptor, I_FieldEx* field, ETriggerReferencing mode,
                  uint32_t valueType);

  // Data are no number: 0 with the is-NULL flag set, whatever the record
  // holds (its data are not read).
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // The bytes taken as 8-bit text, as a binary value gives them (the same
  // text from both getters).
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The record's data; never null, also for NULL (the is-NULL flag tells)
  // or no bytes. Valid until the node's next read.
  uint8_t const* get_Bytes(uint32_t record) override;
  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  // The data size in bytes, read without the data.
  int32_t CalcStringLength(uint32_t record) override;
  // A binary value holding the current record's data.
  smart_ptr<I_Value> get_Value() override;
  // A trigger's SET NEW.f: the bytes go in through the field's data, as
  // UPDATE's SET writes them; the column's value is only their reference.
  void Assign(smart_ptr<I_ENode> source) override;

  // The reference the record's value holds (0 for NULL), the record found
  // as every getter finds it (a joined row, a trigger's NEW values).
  uint32_t LoadReference(uint32_t record);
  // The data behind a reference LoadReference gave: their size and their
  // first `size` bytes (the count copied); of the bytes a trigger's firing
  // kept for NEW, whatever the reference.
  uint32_t DataSizeAt(uint32_t reference) const;
  uint32_t ReadLeadingDataAt(uint32_t reference, char* buffer, uint32_t size) const;
  // The size of the data the last read of the bytes gave.
  uint32_t get_LoadedSize() const;

 private:
  // The record's whole data into the data value; false for NULL.
  bool LoadData(uint32_t record);

  ZBlob* mBlob = nullptr;
  smart_ptr<I_Value> mData;
};

// The field node class for the field's type; null for a null field. A field
// of the general class (BLOB, Picture and the other types without a typed
// class) cannot be read as OLD: xFeatureError.
smart_ptr<ENode_Field> MakeFieldNode(ENode_Field_Desc* descriptor, I_FieldEx* field,
                                     ETriggerReferencing mode);

}  // namespace tqr
