// A field for the record buffer's tests: it keeps a name, an index, a change
// mark and a join column, and writes every value operation the buffer asks
// of it into a shared log ("read a 3", "blank b", ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

using Log = std::vector<std::string>;

class ScriptedField final : public Counted<FieldStubOf<I_FieldEx>> {
 public:
  ScriptedField(char16_t const* name, Log* log, uint16_t index = 0, uint32_t type = 0)
      : mName(name), mLog(log), mIndex(index), mType(type) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_FieldEx>(this)},
                                            {I_Field::kInterfaceId, FaceOffset<I_Field>(this)},
                                            {I_FieldEx::kInterfaceId, FaceOffset<I_FieldEx>(this)},
                                            {0, 0}};
    return kTable;
  }

  uint32_t get_Type() const override { return mType; }
  smart_ptr<I_Value> get_Value() const override { return nullptr; }
  String const& get_Name() const override { return mName; }
  bool get_IsMethod() const override { return mMethod; }
  bool get_IsDirty() const override { return mDirty; }
  void put_IsDirty(bool dirty) override {
    mDirty = dirty;
    if (!dirty) Note("clean");
  }
  void SetBlank(EValueAccess) override { Note("blank"); }
  void put_IsNull(bool isNull, EValueAccess) override {
    if (isNull) Note("null");
  }
  uint16_t get_FieldIndex() const override { return mIndex; }
  void put_FieldIndex(uint16_t index) override { mIndex = index; }
  int32_t get_JoinColumnIndex() const override { return mJoinColumn; }
  smart_ptr<I_FieldEx> get_StorageOwner() const override { return smart_ptr<I_FieldEx>(mOwner); }

  uint32_t ReadValue(uint32_t recID) override {
    Note("read", recID);
    if (mFailRead) TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "damaged value");
    return 0;
  }
  void ReadSavedValue(uint32_t recID) override { Note("saved", recID); }
  void WriteValue(uint32_t recID) override {
    Note("write", recID);
    if (mFailWrite) TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "disk full");
  }
  void GrowToTable() override { Note("truncate"); }

  String mName;
  Log* mLog;
  uint16_t mIndex;
  uint32_t mType;
  bool mDirty = false;
  bool mMethod = false;
  bool mFailRead = false;
  bool mFailWrite = false;
  int32_t mJoinColumn = 0;
  I_FieldEx* mOwner = nullptr;

 private:
  void Note(char const* what, uint32_t recID = 0) const {
    std::string line = std::string(what) + " " + mName.getBufferUtf8();
    if (recID != 0) line += " " + std::to_string(recID);
    mLog->push_back(line);
  }
};

}  // namespace tqr::test
