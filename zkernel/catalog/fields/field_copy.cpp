#include "zkernel/catalog/fields/field_copy.h"

#include <string>
#include <string_view>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/approximate/literal_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

I_FieldEx& KernelField(I_Field& field) {
  auto* ex = static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
  if (!ex)
    throw xFieldError(ERR_FIELD_WRONG_TYPE, field.get_Name().c_str(), field.get_TypeString(nullptr).c_str());
  return *ex;
}

I_FldBlob& BlobFace(I_Field& field) {
  auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
  if (!blob)
    throw xFieldError(ERR_FIELD_WRONG_TYPE, field.get_Name().c_str(), field.get_TypeString(nullptr).c_str());
  return *blob;
}

I_TableEx* KernelTableOf(I_FieldEx& field) {
  I_Table* table = field.get_TablePtr();
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

// Runs one conversion; a value that does not convert is reported with the
// field and the record, every other error passes as it is.
template <class Convert>
void ConvertForRecord(I_Field& target, uint32_t recID, Convert convert) {
  try {
    convert();
  } catch (xValueError const& error) {
    throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, target.get_Name().c_str(), DecimalText(recID).c_str(),
                      error.get_ErrorString().c_str());
  }
}

// The whole data of the record the BLOB face holds, in `buffer`; the buffer
// only grows, so a copy of many records allocates once per new largest size.
uint32_t ReadWholeData(I_FldBlob const& blob, std::vector<char>& buffer) {
  uint32_t const size = blob.get_DataSize();
  // One more byte keeps the text that values parse terminated.
  if (buffer.size() < static_cast<size_t>(size) + 1) buffer.assign(static_cast<size_t>(size) + 1, '\0');
  uint32_t const read = size == 0 ? 0 : blob.ReadData(buffer.data(), size);
  buffer[read] = '\0';
  return read;
}

// The value converted into the target's type. An enumeration becomes text
// as its identifier: the converters know no enumeration type and would give
// the identifier's number. A VARIANT converts as the value it holds, which
// sizes a text target: the VARIANT gives no size, and the text kept only as
// many characters as the record copied before had.
void AssignConverted(I_Value& target, I_Value const& source) {
  if (auto const* variant = static_cast<I_ValueVariant const*>(source.QueryInterface(kIID_I_ValueVariant));
      variant && !source.get_IsNull())
    if (smart_ptr<I_Value> const content = variant->get_VariantValue(); content && !content->get_IsNull())
      return AssignConverted(target, *content);
  bool const toText = target.get_Category() == VALUE_CATEGORY::String && !source.get_IsNull();
  if (toText && source.get_Category() == VALUE_CATEGORY::Enum) {
    target.put_String(source.get_String());
    return;
  }
  // A real becomes the text its column reads as, which a CAST, an UPDATE and
  // an INSERT give, where the converters print six significant digits
  // (2.14748E+09) and the rest of the stored number would be lost.
  if (toText && source.get_Category() == VALUE_CATEGORY::Real) {
    String text;
    target.put_String(LiteralTextOfReal(source, text) ? text : source.get_String());
    return;
  }
  target.Assign(source);
}

// A pointer to a record its target table lacks points nowhere.
void DropDanglingPointer(I_Field& target, I_Value& value) {
  auto* pointer = static_cast<I_FldObjectPtr*>(target.QueryInterface(I_FldObjectPtr::kInterfaceId));
  if (!pointer || value.get_IsNull()) return;
  uint32_t const recID = value.get_ULong();
  if (recID == 0) return;
  smart_ptr<I_Table> linked = pointer->get_Target();
  // A column converted by ALTER TABLE gets its target only after its values
  // have moved; setting the target then drops the pointers it lacks.
  if (!linked) return;
  auto* linkedEx = static_cast<I_TableEx*>(linked->QueryInterface(kIID_TableEx));
  if (!linkedEx || !linkedEx->get_RecordExists(recID)) value.put_IsNull(true);
}

class FieldCopier {
 public:
  FieldCopier(I_Field& target, I_Field& source)
      : mTarget(target),
        mSource(source),
        mTargetEx(KernelField(target)),
        mSourceEx(KernelField(source)),
        mTable(KernelTableOf(mSourceEx)) {}

  void Run() {
    bool const fromData = IsBlobLikeType(mSource.get_Type());
    bool const toData = IsBlobLikeType(mTarget.get_Type());
    uint32_t const last = mTable ? mTable->get_PhysicalRecordCount() : 0;
    // The column changes underneath its index, which is made again after
    // the copy, also when the copy fails part way.
    smart_ptr<I_FldStorage> storage = mTargetEx.get_Storage();
    bool const indexed = storage && storage->get_Index(false);
    try {
      for (uint32_t recID = 1; recID <= last; ++recID) {
        bool const exists = mTable->get_RecordExists(recID);
        if (toData)
          StoreData(recID, exists, fromData);
        else
          StoreValue(recID, exists, fromData);
        mTarget.put_IsDirty(false);
      }
    } catch (...) {
      if (indexed) mTarget.Reindex();
      throw;
    }
    if (indexed) mTarget.Reindex();
    // The table's current record shows the values it holds now.
    if (uint32_t const current = mTable ? mTable->get_RecID() : 0; current != 0) {
      mSourceEx.ReadValue(current);
      mTargetEx.ReadValue(current);
    }
  }

 private:
  // A value target: the record's value converted, NULL for a record that
  // does not exist.
  void StoreValue(uint32_t recID, bool exists, bool fromData) {
    smart_ptr<I_Value> value = mTarget.get_Value()->Clone(false);
    value->put_IsNull(true);
    if (exists && !fromData) {
      smart_ptr<I_Value> read = mSource.get_Value()->Clone(false);
      mSourceEx.ReadValueInto(recID, *read);
      ConvertForRecord(mTarget, recID, [&] { AssignConverted(*value, *read); });
      // An empty binary is a value, as an INSERT of x'' stores it: a binary
      // value given one of its own type's takes it for NULL.
      if (!read->get_IsNull() && read->get_Category() == VALUE_CATEGORY::Binary &&
          value->get_Category() == VALUE_CATEGORY::Binary && read->begin() == read->end())
        value->put_IsNull(false);
      DropDanglingPointer(mTarget, *value);
    } else if (exists && mTarget.get_Type() != kTypeObjectPtr) {
      mSourceEx.ReadValue(recID);
      if (!mSource.get_IsNull()) {
        uint32_t const size = ReadWholeData(BlobFace(mSource), mBuffer);
        ConvertForRecord(mTarget, recID, [&] { value->put_String(mBuffer.data(), mBuffer.data() + size); });
      }
    }
    mTargetEx.WriteValueFrom(recID, *value);
  }

  // A data target: the record's chain is replaced through the field's own
  // change protocol (load, new data or none, store), which frees the chain
  // the record held before.
  void StoreData(uint32_t recID, bool exists, bool fromData) {
    I_FldBlob& blob = BlobFace(mTarget);
    mTargetEx.ReadValue(recID);
    bool written = false;
    if (exists && fromData) {
      mSourceEx.ReadValue(recID);
      if (!mSource.get_IsNull()) {
        uint32_t const size = ReadWholeData(BlobFace(mSource), mBuffer);
        blob.WriteData(mBuffer.data(), size);
        written = true;
      }
    } else if (exists) {
      smart_ptr<I_Value> read = mSource.get_Value()->Clone(false);
      mSourceEx.ReadValueInto(recID, *read);
      if (!read->get_IsNull()) {
        std::string const bytes = DataBytesOf(*read);
        blob.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        written = true;
      }
    }
    if (!written) DeleteCurrentData();
    mTargetEx.WriteValue(recID);
  }

  void DeleteCurrentData() {
    auto* blob = static_cast<I_FldBlobEx*>(mTarget.QueryInterface(I_FldBlobEx::kInterfaceId));
    if (!blob)
      throw xFieldError(ERR_FIELD_WRONG_TYPE, mTarget.get_Name().c_str(),
                        mTarget.get_TypeString(nullptr).c_str());
    blob->DeleteData();
  }

  I_Field& mTarget;
  I_Field& mSource;
  I_FieldEx& mTargetEx;
  I_FieldEx& mSourceEx;
  I_TableEx* mTable;
  std::vector<char> mBuffer;
};

}  // namespace

std::string DataBytesOf(I_Value const& value) {
  if (value.get_Category() == VALUE_CATEGORY::Binary) return std::string(value.begin(), value.end());
  // The 8-bit form of a text ends at its first zero unit, and a text read
  // from a BLOB holds one for each zero byte: the runs between them are
  // converted one by one and the zeros kept.
  String const text = value.get_String();
  std::u16string_view const units = text.view();
  if (units.find(u'\0') == std::u16string_view::npos) return std::string(text.getBufferA());
  std::string bytes;
  for (size_t start = 0;;) {
    size_t const zero = units.find(u'\0', start);
    std::u16string_view const run =
        units.substr(start, zero == std::u16string_view::npos ? zero : zero - start);
    if (!run.empty()) bytes += String(run.data(), static_cast<int>(run.size())).getBufferA();
    if (zero == std::u16string_view::npos) return bytes;
    bytes += '\0';
    start = zero + 1;
  }
}

void WriteCurrentData(I_Field& target, I_Value const* value) {
  I_FldBlob& blob = BlobFace(target);
  if (!value || value->get_IsNull()) {
    if (!target.get_Nullable()) {
      smart_ptr<I_Table> table = target.get_Table();
      throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, target.get_Name().c_str(),
                             table ? table->get_Name().c_str() : u"");
    }
    target.put_IsNull(true, kValueAccess_ForUpdate);
    return;
  }
  if (value->get_Category() == VALUE_CATEGORY::Binary) {
    // The bytes go in as the value holds them: no copy on the way.
    blob.WriteData(value->begin(), static_cast<uint32_t>(value->end() - value->begin()));
    return;
  }
  std::string const bytes = DataBytesOf(*value);
  blob.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void CopyCurrentData(I_Field& target, I_Field& source) {
  std::vector<char> buffer;
  uint32_t const size = ReadWholeData(BlobFace(source), buffer);
  BlobFace(target).WriteData(buffer.data(), size);
}

bool ReadRecordData(I_Field& field, uint32_t recID, std::vector<char>& buffer, uint32_t& size) {
  KernelField(field).ReadValue(recID);
  if (field.get_IsNull()) return false;
  size = ReadWholeData(BlobFace(field), buffer);
  return true;
}

bool IsBlobLikeType(uint32_t type) {
  return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

void CopyFieldValues(I_Field& target, I_Field& source) {
  FieldCopier(target, source).Run();
}

void SetFieldValuesNull(I_Field& field) {
  I_TableEx* table = KernelTableOf(KernelField(field));
  if (!table) return;
  std::vector<uint32_t> records;
  for (uint32_t recID = 1, last = table->get_PhysicalRecordCount(); recID <= last; ++recID)
    if (table->get_RecordExists(recID)) records.push_back(recID);
  smart_ptr<I_Value> null = field.get_Value()->Clone(false);
  null->put_IsNull(true);
  WriteFieldValue(field, records, *null);
}

void WriteFieldValue(I_Field& field, std::vector<uint32_t> const& records, I_Value const& value) {
  I_FieldEx& ex = KernelField(field);
  I_TableEx* table = KernelTableOf(ex);
  if (!table) return;
  smart_ptr<I_FldStorage> storage = ex.get_Storage();
  // An index that exists follows each record; one made later is filled
  // from the column.
  bool const indexed = storage && storage->get_Index(false) != nullptr;
  if (records.empty()) return;
  // Converted once, before any record changes: a value that does not
  // convert leaves every record and its index key as they were.
  smart_ptr<I_Value> converted = field.get_Value()->Clone(false);
  if (!value.get_IsNull() && IsBlobLikeType(field.get_Type()))
    throw xFieldError(ERR_FIELD_WRONG_TYPE, field.get_Name().c_str(), field.get_TypeString(nullptr).c_str());
  ConvertForRecord(field, records.front(), [&] { AssignConverted(*converted, value); });
  for (uint32_t recID : records) {
    if (!table->get_RecordExists(recID)) continue;
    ex.ReadValue(recID);
    if (indexed) ex.RemoveFromIndex(recID, false);
    if (converted->get_IsNull())
      field.put_IsNull(true, kValueAccess_ForUpdate);
    else
      ex.get_ValueForUpdate(kValueAccess_ForUpdate)->Assign(*converted);
    ex.WriteValue(recID);
    if (indexed) ex.InsertIntoIndex(recID, false);
    field.put_IsDirty(false);
  }
  if (uint32_t const current = table->get_RecID(); current != 0) ex.ReadValue(current);
}

}  // namespace tqr
