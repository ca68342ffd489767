// A data source descriptor tells a consumer where its data comes from: a
// kind and, for kind 1, a native SQL database, with an ordered list of named
// parameters (a name may repeat; a value may be null). It is written into a
// packet for the server and never read back from one.
//
// Wire form written by To, each item one packet parameter, the whole counting
// as one parameter of the packet:
//   u16    kind
//   u32    for kind 1 only: the id under which the server knows the database
//          (its remote-object face, id 301; 0 when it has none)
//   u32    parameter count
//   per parameter: String name, u32 value type, u32 value length, bool
//          nullable, bool NULL, then, when the value is not NULL, the
//          value's own packet form.
// A null value goes as type 0, length 0, nullable and NULL.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_sql_database.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr::zsql {

class DataSourceDesc : public UnknownImpl<I_Serializable> {
 public:
  DataSourceDesc() : DataSourceDesc(kDataSource_None) {}
  explicit DataSourceDesc(EDataSourceType kind);
  DataSourceDesc(const DataSourceDesc&) = delete;
  DataSourceDesc& operator=(const DataSourceDesc&) = delete;
  ~DataSourceDesc() override = default;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  EDataSourceType get_Type() const { return mKind; }
  void put_Type(EDataSourceType kind) { mKind = kind; }
  smart_ptr<I_SqlDatabase> get_DidorudeDi() const { return mDatabase; }
  void put_DidorudeDi(smart_ptr<I_SqlDatabase> db) { mDatabase = std::move(db); }

  uint32_t get_ParamCount() const { return mNames->get_Count(); }
  // Appends, whatever the name or the value.
  void put_Param(String name, smart_ptr<I_Value> value);
  // Positions count from 1 up to get_ParamCount; not checked.
  const String& get_ParamName(uint32_t position) const { return mNames->get_ItemAt(position); }
  smart_ptr<const I_Value> get_ParamValue(uint32_t position) const;
  // The first parameter of exactly this name (case counts); null when none.
  smart_ptr<const I_Value> get_ParamValue(const String& name) const;

  // Reads nothing: a descriptor only travels to the server.
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

 private:
  EDataSourceType mKind;
  smart_ptr<ArrayOfClasses<String>> mNames;
  smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> mValues;
  smart_ptr<I_SqlDatabase> mDatabase;
};

// A descriptor of kind 1 for db with the cursor options as the UShort
// parameters "ECursorLocation", "ELockType" and "ECursorDirection".
smart_ptr<DataSourceDesc> CreateDataSource_Zarquine(smart_ptr<I_SqlDatabase> db, ECursorLocation location,
                                                    ELockType locks, ECursorDirection direction);

}  // namespace tqr::zsql
