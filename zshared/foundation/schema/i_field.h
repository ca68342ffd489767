// A table's field as the foundation sees it: its description, its value for
// the current record and the setting of that value, its attributes, defaults,
// searches and maintenance. The kernel implements it; every operation of the
// kernel's fields takes the global engine lock for its whole run unless its
// comment says otherwise.
//
// The operations after put_Value came later than the first faces: their
// bodies here answer as a field that holds nothing would (no id, no flags,
// nothing found), and operations that must change or produce something throw
// xFeatureError, so the small field faces outside the kernel (cursor columns
// of other engines) need only what they use.
#pragma once

#include <cstdint>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;
class I_PropertyContainer;
class I_Table;
class I_IndexStyle;
class I_Location;
class I_OStream;
class I_Set;
class Range;
class String;

// Creation flags of I_Table::CreateField; the same word is a field's flags.
inline constexpr uint16_t kFieldFlagNullable = 0x0001;
inline constexpr uint16_t kFieldFlagIndexed = 0x0002;
inline constexpr uint16_t kFieldFlagUnique = 0x0004;
inline constexpr uint16_t kFieldFlagIndexByWords = 0x0008;
inline constexpr uint16_t kFieldFlagCompressed = 0x0010;
inline constexpr uint16_t kFieldFlagMethod = 0x0020;
inline constexpr uint16_t kFieldFlagIdentity = 0x0040;
inline constexpr uint16_t kFieldFlagRecIDMethod = 0x0080;
inline constexpr uint16_t kFieldFlagTemporary = 0x0100;
inline constexpr uint16_t kFieldFlagIndexHashed = 0x0200;

// How a field's current value is taken: for a record to add or to update.
enum EValueAccess : int32_t {
  kValueAccess_Undefined = 0,
  kValueAccess_ForAdd = 1,
  kValueAccess_ForUpdate = 2
};

class I_Field : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 601;

  // The value type code (23 BLOB and 25 Picture among them).
  virtual uint32_t get_Type() const = 0;
  // The field's own value object for the current record, not a copy.
  virtual smart_ptr<I_Value> get_Value() const = 0;

  virtual const String& get_Name() const = 0;
  virtual bool get_Nullable() const = 0;
  // True for a calculated field.
  virtual bool get_IsMethod() const = 0;
  virtual uint32_t get_MaxLength() const = 0;
  // True for a field whose value the table assigns.
  virtual bool get_Identity() const = 0;
  // The field's options; may be null.
  virtual smart_ptr<I_PropertyContainer> get_Properties() const = 0;
  // The current record's value is NULL.
  virtual bool get_IsNull() const = 0;
  // Converts the value into the field's current value.
  virtual void put_Value(smart_ptr<I_Value> value) = 0;

  // Completion of a constructed field: exactly one of the three runs once.
  // A column of the table: registered, given an id, its files made or opened.
  virtual void FinishCreate(I_Table* /*table*/, uint32_t /*type*/, uint16_t /*flags*/,
                            smart_ptr<I_PropertyContainer> /*properties*/) {
    NotSupported_("FinishCreate");
  }
  // A detached target for converted values: id 0xFFFF, no index.
  virtual void FinishConvert(I_Table* /*table*/, uint32_t /*type*/, uint16_t /*flags*/,
                             smart_ptr<I_PropertyContainer> /*properties*/) {
    NotSupported_("FinishConvert");
  }
  // A view of the source's column through its shared storage.
  virtual void InitCloned(I_Field* /*source*/, I_Table* /*table*/) { NotSupported_("InitCloned"); }

  virtual bool get_IndexHashed() const { return false; }
  virtual void put_IndexHashed(bool /*hashed*/) { NotSupported_("put_IndexHashed"); }
  // A new reference, or null without a default value.
  virtual smart_ptr<I_Value> get_DefaultValue() const { NotSupported_("get_DefaultValue"); }
  virtual void put_DefaultValue(smart_ptr<I_Value> /*value*/) { NotSupported_("put_DefaultValue"); }
  virtual String get_DefaultExpression() const { return String(); }
  virtual void put_DefaultExpression(const String& /*text*/) { NotSupported_("put_DefaultExpression"); }

  // The field's id within its table; 0 until attached.
  virtual uint16_t get_ID() const { return 0; }
  // Changes nothing: the id is the table's to give.
  virtual void put_ID(uint16_t /*id*/) {}
  // No reference added; null for the field's own default style.
  virtual I_IndexStyle* get_IndexStyle() const { return nullptr; }
  virtual void put_IndexStyle(I_IndexStyle* /*style*/) {}

  virtual bool get_IsTemporary() const { return false; }
  // The value buffer's answer to the new allocation.
  virtual bool put_MaxLength(uint32_t /*length*/) { NotSupported_("put_MaxLength"); }
  virtual String get_MethodText() const { return String(); }
  virtual void put_MethodText(const String& /*text*/) { NotSupported_("put_MethodText"); }
  virtual void put_Name(const String& /*name*/) { NotSupported_("put_Name"); }
  // The table's current record; 0 when none.
  virtual uint32_t get_RecID() const { return 0; }
  // Bytes held by the column's files.
  virtual uint64_t get_Size() const { return 0; }
  // A new reference; null while the field belongs to no table.
  virtual smart_ptr<I_Table> get_Table() const { NotSupported_("get_Table"); }
  // The type's name in the locale ("en_US" and the like).
  virtual String get_TypeString(const char* /*locale*/) const { return String(); }

  virtual void put_Nullable(bool /*nullable*/) { NotSupported_("put_Nullable"); }
  virtual bool get_Indexed() const { return false; }
  virtual void put_Indexed(bool /*indexed*/) { NotSupported_("put_Indexed"); }
  virtual bool get_Unique() const { return false; }
  virtual void put_Unique(bool /*unique*/) { NotSupported_("put_Unique"); }
  // Flags the field's class always has, and flags it can never have.
  virtual uint16_t get_FlagsAlwaysON() const { return 0; }
  virtual uint16_t get_FlagsAlwaysOFF() const { return 0; }

  virtual void put_IsNull(bool /*isNull*/, EValueAccess /*access*/) { NotSupported_("put_IsNull"); }
  virtual bool get_IsDirty() const { return false; }
  // Not locked. False also ends the change of the current record.
  virtual void put_IsDirty(bool /*dirty*/) {}
  // Of the field and the table that own the column this field shares; 0 when
  // the field owns its column.
  virtual uint16_t get_OriginalFieldID() const { return 0; }
  virtual int32_t get_OriginalTableID() const { return 0; }
  virtual bool get_IsDefaultExpressionCorrect() { return false; }
  virtual void CopyValueFrom(I_Field* /*other*/) { NotSupported_("CopyValueFrom"); }
  virtual void AssignDefault() { NotSupported_("AssignDefault"); }
  virtual void SetBlank(EValueAccess /*access*/) { NotSupported_("SetBlank"); }

  // Searches: the records of the selection (every record when null) whose
  // value meets the condition; null when none does, never an empty set. A
  // preference of 0 lets the field use its index; others scan.
  virtual smart_ptr<I_Set> FindLike(const I_Value& /*pattern*/, char16_t /*escape*/,
                                    smart_ptr<const I_Set> /*selection*/, int32_t /*preference*/) {
    NotSupported_("FindLike");
  }
  virtual smart_ptr<I_Set> FindILike(const I_Value& /*pattern*/, char16_t /*escape*/,
                                     smart_ptr<const I_Set> /*selection*/, int32_t /*preference*/) {
    NotSupported_("FindILike");
  }
  virtual smart_ptr<I_Set> FindRegEx(const I_Value& /*pattern*/, smart_ptr<const I_Set> /*selection*/,
                                     int32_t /*preference*/) {
    NotSupported_("FindRegEx");
  }
  // `count`, when given, receives the number of records holding the value.
  virtual bool ValueExists(const I_Value& /*value*/, smart_ptr<const I_Set> /*selection*/,
                           uint32_t* /*count*/, int32_t /*preference*/) {
    NotSupported_("ValueExists");
  }
  virtual smart_ptr<I_Set> FindValue(const I_Value& /*value*/, smart_ptr<const I_Set> /*selection*/,
                                     int32_t /*preference*/) {
    NotSupported_("FindValue");
  }
  virtual smart_ptr<I_Set> FindNotValue(const I_Value& /*value*/, smart_ptr<const I_Set> /*selection*/,
                                        int32_t /*preference*/) {
    NotSupported_("FindNotValue");
  }
  virtual smart_ptr<I_Set> FindValueAsArraySet(const I_Value& /*value*/, smart_ptr<const I_Set> /*selection*/,
                                               uint32_t /*count*/, int32_t /*preference*/) {
    NotSupported_("FindValueAsArraySet");
  }
  // The first record found, or 0.
  virtual uint32_t FindSingleValue(const I_Value& /*value*/, smart_ptr<const I_Set> /*selection*/,
                                   int32_t /*preference*/) {
    return 0;
  }
  virtual smart_ptr<I_Set> FindRange(const Range& /*range*/, smart_ptr<const I_Set> /*selection*/,
                                     int32_t /*preference*/) {
    NotSupported_("FindRange");
  }
  virtual smart_ptr<I_Set> FindRangeAsArraySet(const Range& /*range*/, smart_ptr<const I_Set> /*selection*/,
                                               int32_t /*preference*/) {
    NotSupported_("FindRangeAsArraySet");
  }
  virtual smart_ptr<I_Set> FindNulls(smart_ptr<const I_Set> /*selection*/, int32_t /*preference*/) {
    NotSupported_("FindNulls");
  }
  virtual smart_ptr<I_Set> FindNotNulls(smart_ptr<const I_Set> /*selection*/, int32_t /*preference*/) {
    NotSupported_("FindNotNulls");
  }
  // The records outside the selection whose value is not NULL.
  virtual smart_ptr<I_Set> InvertSelection(smart_ptr<const I_Set> /*selection*/) {
    NotSupported_("InvertSelection");
  }

  // One record per distinct value of the selection (every record when null):
  // the first of each group in value order; null for an empty table.
  virtual smart_ptr<I_Set> FindDistinct(smart_ptr<const I_Set> /*selection*/) {
    NotSupported_("FindDistinct");
  }

  // Maintenance of the column and its index.
  virtual void Defragment() {}
  virtual void Compact() {}
  virtual void Reindex() {}
  virtual void Repair() {}
  // True when no fault was found; `location` and `stream` may be null.
  virtual bool Diagnose(smart_ptr<I_Location> /*location*/, uint32_t /*level*/) { return true; }
  virtual bool Diagnose(I_OStream* /*stream*/, uint32_t /*level*/) { return true; }
  // The database goes away: the field lets go of its column.
  virtual void OnDatabaseDestroy() {}

 protected:
  [[noreturn]] void NotSupported_(const char* operation) const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, operation);
  }
};

}  // namespace tqr
