// A source that offers the sorters values and nothing else: no index, key
// walk, sort map or files of its own, and never written through. Sources made
// for one build or one result (a column being indexed, a join column) derive
// from it and give the values; each says whether it is temporary.
#pragma once

#include <cstdint>

#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class ValuesOnlySortSource : public UnknownImpl<I_SortSource> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }

  bool get_Indexed() const override { return false; }
  bool EnsureIndex() override { return false; }
  void Reindex() override {}
  smart_ptr<I_KeyWalk> MakeKeyWalk() override { return nullptr; }
  uint64_t get_IndexChangeStamp() const override { return 0; }
  smart_ptr<I_SM> get_SortMap() const override { return nullptr; }
  void put_SortMap(smart_ptr<I_SM>) override {}
  int32_t get_StorageMode() const override { return 0; }
  bool get_IsReadOnly() const override { return true; }
  smart_ptr<I_LogicalFile> get_ColumnFile() const override { return nullptr; }
  smart_ptr<I_LogicalFile> MakeSortMapFile() override { return nullptr; }
};

}  // namespace tqr
