// Test support: a database that only offers a date and time format, which
// the test changes at will; it can report its own destruction.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/date/date_format.h"

namespace tqr::test {

class FormatDatabase final : public UnknownImpl<I_Database> {
 public:
  explicit FormatDatabase(bool* destroyed = nullptr) : mDestroyed(destroyed) {}
  ~FormatDatabase() override {
    if (mDestroyed) *mDestroyed = true;
  }
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{401, 0}, {0, 0}};
    return kTable;
  }

  smart_ptr<I_Type> CreateType(const String&, uint32_t) override { return nullptr; }
  void DropType(smart_ptr<I_Type>) override {}
  bool get_IsOpen() const override { return true; }
  void Close() override {}
  bool get_IsRemote() const override { return false; }
  const String& get_Name() const override { return String::sEmpty(); }
  smart_ptr<I_Location> get_Location() const override { return nullptr; }
  DTFormat* get_DTFormat() const override { return &mFormat; }
  uint32_t get_TypeCount() const override { return 0; }
  smart_ptr<I_Type> get_Type(uint32_t) const override { return nullptr; }
  const ArrayOfTables* get_Tables() const override { return nullptr; }
  const ArrayOfLinks* get_Links() const override { return nullptr; }
  const ArrayOfKeyValues* get_KeyValues() const override { return nullptr; }
  const ArrayOfIndexStyles* get_IndexStyles() const override { return nullptr; }
  smart_ptr<I_Table> CreateTable(const String&, ETableKind, EStorageType, uint32_t) override {
    return nullptr;
  }
  void DropTable(smart_ptr<I_Table>) override {}

  mutable DTFormat mFormat;

 private:
  bool* mDestroyed;
};

}  // namespace tqr::test
