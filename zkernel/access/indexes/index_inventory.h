// The inventory of an index file. Each entry (u32 in the file's byte order,
// entry n - 1 for logical page n, see page_file.h) reads:
//   bits 0-29  physical page number (from 1)
//   bit  30    FirstBig: the page begins a run of pages holding one key
//   bit  31    Big: the page belongs to such a run (the first has both bits)
// A run is a FirstBig page followed by one or more Big pages without FirstBig.
#pragma once

#include <cstdint>

#include "zkernel/storage/records/page_file.h"

namespace tqr {

class Index_Imp;

class Index_Page_Inventory : public InventoryPage {
 public:
  static constexpr uint32_t kPhysicalMask = 0x3FFFFFFFu;
  static constexpr uint32_t kFirstBig = 0x40000000u;
  static constexpr uint32_t kBig = 0x80000000u;

  explicit Index_Page_Inventory(Index_Imp* index);

  // Throws the inventory-corrupted index error for an entry that names no
  // physical page of the file.
  uint32_t get_PhysicalPage(uint32_t logical) override;
  uint32_t FindLogicalPage(uint32_t physical) override;
  void put_PhysicalPage(uint32_t logical, uint32_t physical) override;
  uint32_t DecodePhysicalPage(uint32_t entry) override { return entry & kPhysicalMask; }
  void OnRemoveEntry(uint32_t logical) override;
  bool Diagnose_Content(I_OStream* stream, int32_t level) override;

  bool IsBig(uint32_t logical) { return (get_Entry(logical) & kBig) != 0; }
  bool IsFirstBig(uint32_t logical) { return (get_Entry(logical) & kFirstBig) != 0; }
  void put_Flags(uint32_t logical, uint32_t flags);
  // The first page of the run holding page n; 0 when none.
  uint32_t FirstPageOfRun(uint32_t logical);
  // The last page of the run that starts at n (n itself for a lone page).
  uint32_t LastPageOfRun(uint32_t logical);

 private:
  Index_Imp* mIndex;
};

}  // namespace tqr
