// Text kept in the BLOB machinery: the Text field (value type 24) and, over
// the same base, the JSON field (value type 40, fld_json.h). For the current
// record the field holds the text as a UTF-16 text value; the record's chain
// holds it in the field's storage encoding: the UTF-16 units as they are
// without a storage converter, otherwise the converter's bytes. Empty and
// NULL text are stored as reference 0, but for a result table's empty text
// (KeepsEmptyText). Every store of a changed record writes a new chain; raw
// mode moves the reference as it is, so a copier can move chains without
// converting text.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_string.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {

class TextBlobField : public UnknownJoined<ZBlob, FldString_Imp, FieldLocalizable> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Completion: the field follows its table's locale; the settings of its
  // own come from the creation properties ("LocaleName", "Encoding");
  // converting a column, "maxlen" becomes the segment size.
  void FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                    smart_ptr<I_PropertyContainer> properties) override;
  void FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                     smart_ptr<I_PropertyContainer> properties) override;
  void AttachToTable(I_Unknown* table) override;
  // A copy for a join follows the source's settings and table.
  void InitCloned(I_Field* source, I_Table* table) override;
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;

  // Unlike a plain BLOB, a text field may be indexed (also by words) and have a default.
  uint16_t get_FlagsAlwaysOFF() const override { return kFieldFlagIdentity | kFieldFlagIndexHashed; }
  void put_DefaultValue(smart_ptr<I_Value> value) override { Field_Imp::put_DefaultValue(std::move(value)); }
  void put_DefaultExpression(const String& text) override { Field_Imp::put_DefaultExpression(text); }
  // No limit.
  uint32_t get_MaxLength() const override { return kNoMaxLength; }
  using ZBlob::get_IndexKind;
  int32_t get_IndexKind(bool forceNotUnique) const override { return StringIndexKind(forceNotUnique); }
  smart_ptr<I_PropertyContainer> get_IndexOptions() const override { return StringIndexOptions(); }
  void DropIndexing() override;

  // The values: the text for users, the reference underneath.
  bool get_IsNull() const override;
  void put_IsNull(bool isNull, EValueAccess access) override;
  using Field_Imp::get_Value;
  smart_ptr<I_Value> get_Value() const override;
  void put_Value(smart_ptr<I_Value> value) override;
  void CopyValueFrom(I_Field* other) override;
  I_Value* get_ValueForUpdate(EValueAccess access) override;
  I_Value* get_CurrentValue() const override;
  bool get_IsChanged() const override;
  smart_ptr<I_Value> ConvertValueToFieldType(const I_Value& value) const override;
  // The default text, or NULL without one.
  void AssignDefault() override;

  // The data face speaks UTF-16 with a terminating zero.
  void DeleteData() override;
  // Copies at most `size` bytes; answers the whole text's byte count.
  uint32_t ReadData(char* buffer, uint32_t size) const override;
  void WriteData(char const* buffer, uint32_t size) override;

  // Column access.
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;
  void SetCurrentNull() override;
  void InsertIntoIndex(uint32_t recID, bool usePrevious) override;
  void RemoveFromIndex(uint32_t recID, bool usePrevious) override;
  void ReadSavedValue(uint32_t recID) override;
  // Writes back the text the record held before its change (the one its
  // last write replaced) and drops the chain of the change.
  void RestorePrevious(uint32_t recID) override;
  // A pattern with one trailing '%' searches the texts' prefix.
  smart_ptr<I_Set> FindLike(const I_Value& pattern, char16_t escape, smart_ptr<const I_Set> selection,
                            int32_t preference) override;
  smart_ptr<I_Set> FindILike(const I_Value& pattern, char16_t escape, smart_ptr<const I_Set> selection,
                             int32_t preference) override;
  // One record per distinct text (the first in record order), NULL included.
  smart_ptr<I_Set> FindDistinct(smart_ptr<const I_Set> selection) override;
  // Scans compare the records' texts, not their references.
  smart_ptr<I_Value> NewScanValue() const override { return MakeTextValue(); }
  smart_ptr<I_Value> get_OriginalValue(uint32_t recID) override;

  // Besides the BLOB field's: "ByWords"; a stored "Encoding" and
  // "LocaleName" come back as creation properties.
  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;
  void CheckSchemaAttributes() const override;
  void SaveFlagsToSchema() override;

  // The encoding is the records': a change converts every record's text
  // first without writing, so that a text the new encoding cannot hold
  // (xFieldError ERR_FIELD_VALUE_NOT_CONVERTED) refuses it before anything
  // changes, then rewrites each record's data with the definition. Throws
  // xDBError ERR_DB_READ_ONLY on a read-only database.
  using FieldLocalizable::put_StorageEncoding;
  void put_StorageEncoding(char const* name) override;

  static constexpr uint32_t kNoMaxLength = 0xFFFFFFFF;

  // The stored record's text is taken back by whoever lent the field its
  // buffer: the field reads it again from the record's chain when it is
  // next asked for it, so that no second copy of a long text stays behind.
  void ForgetStoredText();

 protected:
  explicit TextBlobField(String name)
      : UnknownJoined<ZBlob, FldString_Imp, FieldLocalizable>(std::move(name)) {}

  Field_Imp& get_TextField() override { return *this; }
  // The replaced text is kept as text (`mPrevText`).
  bool get_KeepsReplacedData() const override { return false; }
  Field_Imp const& get_TextField() const override { return *this; }

  // A new nullable text value of the field's kind.
  virtual smart_ptr<I_Value> MakeTextValue() const = 0;
  smart_ptr<I_Value> MakeEmptyUserValue() const override { return MakeTextValue(); }

  // The field's own locale and storage encoding go with its definition:
  // text read under another encoding than it was written with is garbage.
  void StoreDefinition() override;
  void LoadDefinition() override;

  // A locale change compiles a formula again; a locale or encoding change
  // orders the index anew.
  void OnLocaleChanged() override;
  void OnStorageEncodingChanged() override;

  // A result table's copy of a query's rows keeps an empty text apart from
  // NULL, as the query's own values do: as a chain of no bytes. A stored
  // table's column keeps it as no chain, which reads back as NULL.
  bool KeepsEmptyText() const;
  // The stored form of a text: the converter's bytes, or UTF-16 units. The
  // bytes are made in `made`, unless the text's own units are its stored
  // form: those are answered where they lie, valid while the text is unchanged.
  std::span<char const> EncodeText(const I_Value& text, uint32_t recID, std::vector<char>& made) const;
  // The text of the chain at `reference` into the value; answers the stored size.
  uint32_t DecodeInto(uint32_t reference, I_Value& value) const;
  // DecodeInto through the stored bytes and their units, for any value and encoding.
  uint32_t DecodeThroughUnits(uint32_t reference, I_Value& value) const;
  // The record's text into a fresh value of the field's kind (NULL for reference 0).
  smart_ptr<I_Value> ReadTextAt(uint32_t reference) const;
  // Null for UTF-16 storage.
  I_Converter* StorageConverter() const;
  // Every record's text read under the present encoding and stored under
  // `wanted` (null: the machine's UTF-16 units); with `write` false only
  // checked.
  void RewriteTexts(I_Converter* wanted, bool write);

  // The prefix of a LIKE pattern that is one, as a text value; null otherwise.
  smart_ptr<I_Value> LikePrefix(const I_Value& pattern, char16_t escape) const;

  // The text a write replaced, when `mPrevText` holds it for that record
  // (null otherwise): the write frees the record's former chain, while the
  // old key's removal, the undo of a refused key and a rollback of the
  // record still need that text.
  I_Value const* ReplacedText(uint32_t recID) const;
  // The record's text before its change: the one replaced, or, before the
  // write, the one the record holds.
  smart_ptr<I_Value> TextBeforeChange(uint32_t recID);
  // A new change of the current record begins: a text replaced earlier is
  // no longer the one before it.
  void ForgetReplacedText() { mPrevTextState = PrevText::kNone; }

  // The current record's text, read again first when it was forgotten.
  I_Value& Text() const;

  smart_ptr<I_Value> mText;
  // `mText` is not the current record's text: its chain holds it.
  mutable bool mTextForgotten = false;
  smart_ptr<I_Value> mPrevText;
  uint32_t mLastReadReference = 0;

  // What `mPrevText` holds: nothing to rely on, the stored text of
  // `mPrevTextRecord` read at `mPrevTextReference` before a write, or the
  // text that record held before its last write.
  enum class PrevText : uint8_t { kNone, kLoaded, kReplaced };
  PrevText mPrevTextState = PrevText::kNone;
  uint32_t mPrevTextRecord = 0;
  uint32_t mPrevTextReference = 0;
};

class ZText final : public TextBlobField {
 public:
  explicit ZText(String name) : TextBlobField(std::move(name)) {}

  uint32_t get_Type() const override { return kTypeText; }
  String get_TypeString(const char*) const override { return String(u"Text"); }

 protected:
  smart_ptr<I_Value> MakeTextValue() const override;
};

}  // namespace tqr
