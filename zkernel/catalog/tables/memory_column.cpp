#include "zkernel/catalog/tables/memory_column.h"

#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_string.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

smart_ptr<I_Property> Find(smart_ptr<I_PropertyContainer> const& properties, const char16_t* name) {
  return properties ? properties->get_Property(name) : nullptr;
}

uint32_t LongOf(smart_ptr<I_PropertyContainer> const& properties, const char16_t* name, uint32_t fallback) {
  smart_ptr<I_Property> property = Find(properties, name);
  return property ? static_cast<uint32_t>(property->get_Long()) : fallback;
}

// Any value type but text.
class MemoryColumn final : public Field_Imp {
 public:
  explicit MemoryColumn(String name) : Field_Imp(std::move(name)) {}

  // A binary column is as long as its value's room: a raw value counts no
  // characters.
  uint32_t get_MaxLength() const override {
    StGlobalEngineLock lock;
    uint32_t const type = get_Type();
    if (mValue && (type == kTypeFixedBinary || type == kTypeVarBinary)) return mValue->get_Allocated();
    return Field_Imp::get_MaxLength();
  }

  void MarkBlobBytes() { mBlobBytes = true; }
  bool get_HoldsBlobBytes() const { return mBlobBytes; }

 protected:
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override {
    const uint16_t nullable = static_cast<uint16_t>(flags & internal::kValueNullable);
    smart_ptr<I_Value> value;
    switch (type) {
      case kTypeEnum8:
      case kTypeEnum16: {
        smart_ptr<I_Property> property = Find(properties, u"EnumType");
        smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
        auto* enumType =
            object ? static_cast<I_Type_Enumerated*>(object->QueryInterface(kIID_Type_Enumerated)) : nullptr;
        if (enumType) value = internal::CreateValue_Enum(smart_ptr<I_Type_Enumerated>(enumType), nullable);
        break;
      }
      case kTypeFixedBinary:
      case kTypeVarBinary: {
        uint32_t length = LongOf(properties, u"maxlen", 20);
        value = internal::CreateValue(type, nullable, &length);
        break;
      }
      case kTypeDate:
      case kTypeTime:
      case kTypeDateTime:
        // Written and read by the database's date format, as its tables' columns are.
        value = internal::CreateValue(type, nullable, get_DatabasePtr());
        break;
      case kTypeArray: {
        value = internal::CreateValue(type, nullable);
        if (auto* array =
                value ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_I_ValueArray)) : nullptr) {
          array->put_ItemsType(LongOf(properties, u"arrayitemtype", array->get_ItemsType()));
          array->put_DimSize(LongOf(properties, u"arrayitemcount", array->get_DimSize()));
        }
        break;
      }
      default:
        Field_Imp::InitValues(type, flags, properties);
        return;
    }
    if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, get_Name().c_str());
    mValue = value;
    mPrevValue = mValue->Clone(false);
  }

 private:
  bool mBlobBytes = false;
};

// The longest text a String or VarChar column holds. Their values keep room for
// the whole maximal length, so a column of longer texts (SPACE(n), LPAD to n, a
// long REPEAT) is a Text column, whose value takes the room of the text it holds.
constexpr uint32_t kMaxHeldUnits = 65535;

// String, VarChar, Text and JSON. Its texts compare as its table's do, or
// as those of the expression it shows when it takes their collation.
class MemoryTextColumn final : public FldStringField<Field_Imp, FieldLocalizable> {
 public:
  explicit MemoryTextColumn(String name) : FldStringField(std::move(name)) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static auto const kTable =
        FieldInterfaceItems(this, {{I_FldString::kInterfaceId, FaceOffset<I_FldString>(this)},
                                   {kIID_Localizable, FaceOffset<I_Localizable>(this)}});
    return kTable.data();
  }

  void AttachToTable(I_Unknown* table) override {
    FldStringField::AttachToTable(table);
    FollowTableLocale(table);
  }

  // String and VarChar values are of one class: the column keeps the type it
  // was made with.
  uint32_t get_Type() const override { return mType; }

  // The value keeps its text in UTF-16 units and a terminator; its size is
  // given in bytes. The column has no file to rebuild.
  bool put_MaxLength(uint32_t length) override {
    StGlobalEngineLock lock;
    // A Text value grows with the text it is given.
    if (mType == kTypeText || mType == kTypeJSON) return true;
    if (mValue->get_MaxChars() == length) return true;
    if (length > kMaxHeldUnits) {
      smart_ptr<I_Value> text = internal::CreateValue_Text(
          static_cast<uint16_t>(get_Nullable() ? internal::kValueNullable : 0), ValueLocale());
      text->Assign(*mValue);
      mValue = text;
      mType = kTypeText;
      mPrevValue = mValue->Clone(false);
      return true;
    }
    const bool allocated = mValue->put_Allocated((length + 1) * 2);
    mPrevValue = mValue->Clone(false);
    return allocated;
  }

 protected:
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override {
    mType = type;
    const uint16_t nullable = static_cast<uint16_t>(flags & internal::kValueNullable);
    smart_ptr<I_Value> value;
    switch (type) {
      case kTypeString:
      case kTypeVarChar: {
        const uint32_t length = LongOf(properties, u"maxlen", type == kTypeString ? 20 : 2044);
        if (length > kMaxHeldUnits) {
          mType = kTypeText;
          value = internal::CreateValue_Text(nullable, ValueLocale());
        } else if (type == kTypeString) {
          value = internal::CreateValue_String(nullable, static_cast<int32_t>(length), ValueLocale());
        } else {
          value = internal::CreateValue_VarChar(nullable, static_cast<int32_t>(length), ValueLocale());
        }
        break;
      }
      case kTypeJSON:
        value = internal::CreateValue_JSON(nullable, nullptr);
        break;
      default:
        value = internal::CreateValue_Text(nullable, ValueLocale());
        break;
    }
    if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, get_Name().c_str());
    mValue = value;
    mPrevValue = mValue->Clone(false);
  }

 private:
  uint32_t mType = kTypeText;
};

bool IsText(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar || type == kTypeText || type == kTypeJSON;
}

}  // namespace

void MarkMemoryColumnBlobBytes(I_Field& column) {
  if (auto* memory = dynamic_cast<MemoryColumn*>(&column); memory && memory->get_Type() == kTypeVarBinary)
    memory->MarkBlobBytes();
}

bool HoldsBlobBytes(I_Field const& field) {
  auto const* memory = dynamic_cast<MemoryColumn const*>(&field);
  return memory && memory->get_HoldsBlobBytes();
}

bool KeepsZerosOfStrings(I_Field const& field) {
  if (field.get_Type() != kTypeString) return false;
  if (auto const* varChar = dynamic_cast<ZVarChar const*>(&field)) return varChar->get_ShowsString();
  return dynamic_cast<MemoryTextColumn const*>(&field) != nullptr;
}

smart_ptr<I_Field> CreateMemoryColumn(const String& name, uint32_t type, I_Table* owner, uint16_t flags,
                                      smart_ptr<I_PropertyContainer> properties) {
  auto* table = owner ? static_cast<I_TableEx*>(owner->QueryInterface(kIID_TableEx)) : nullptr;
  if (!table) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, name.c_str());
  table->CheckFieldNameIsUnique(name);
  smart_ptr<Field_Imp> field;
  if (IsText(type))
    field = smart_ptr<Field_Imp>(new MemoryTextColumn(name));
  else
    field = smart_ptr<Field_Imp>(new MemoryColumn(name));
  try {
    field->FinishCreate(owner, type, flags, properties);
  } catch (...) {
    // A field that could not be completed must not stay in the buffer.
    if (Record_Imp* record = table->get_Record()) record->RemoveField(field.get());
    throw;
  }
  return smart_ptr<I_Field>(field.get());
}

}  // namespace tqr
