#include "zkernel/access/indexes/index_inventory.h"

#include "zkernel/access/indexes/index_imp.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

Index_Page_Inventory::Index_Page_Inventory(Index_Imp* index) : InventoryPage(index), mIndex(index) {}

uint32_t Index_Page_Inventory::get_PhysicalPage(uint32_t logical) {
  uint32_t const physical = get_Entry(logical) & kPhysicalMask;
  if (physical == 0 || physical > mIndex->get_PhysicalPageCount() ||
      physical <= mIndex->get_InventoryPageCount())
    throw xIndexError(ERR_INDEX_PAGE_INVENTORY_CORRUPTED);
  return physical;
}

uint32_t Index_Page_Inventory::FindLogicalPage(uint32_t physical) {
  uint32_t const last = mIndex->get_LogicalPageCount();
  for (uint32_t k = 1; k <= last; ++k)
    if ((get_Entry(k) & kPhysicalMask) == physical) return k;
  return 0;
}

void Index_Page_Inventory::put_PhysicalPage(uint32_t logical, uint32_t physical) {
  uint32_t const flags = get_Entry(logical) & ~kPhysicalMask;
  InventoryPage::put_PhysicalPage(logical, flags | (physical & kPhysicalMask));
}

void Index_Page_Inventory::put_Flags(uint32_t logical, uint32_t flags) {
  uint32_t const physical = get_Entry(logical) & kPhysicalMask;
  InventoryPage::put_PhysicalPage(logical, physical | (flags & ~kPhysicalMask));
}

uint32_t Index_Page_Inventory::FirstPageOfRun(uint32_t logical) {
  for (uint32_t k = logical; k >= 1; --k) {
    uint32_t const entry = get_Entry(k);
    if (entry & kFirstBig) return k;
    if (!(entry & kBig)) return 0;
  }
  return 0;
}

uint32_t Index_Page_Inventory::LastPageOfRun(uint32_t logical) {
  uint32_t const count = mIndex->get_LogicalPageCount();
  uint32_t last = logical;
  while (last < count) {
    uint32_t const entry = get_Entry(last + 1);
    if (!(entry & kBig) || (entry & kFirstBig)) break;
    ++last;
  }
  return last;
}

void Index_Page_Inventory::OnRemoveEntry(uint32_t logical) {
  uint32_t const count = mIndex->get_LogicalPageCount() + 1;  // the page is gone from the file already
  if (logical == 0 || logical > count) return;
  uint32_t const entry = get_Entry(logical);
  if (entry & kFirstBig) {
    if (logical + 1 > count) return;
    uint32_t const next = get_Entry(logical + 1);
    if (!(next & kBig) || (next & kFirstBig)) return;
    bool const nextIsLast =
        logical + 2 > count || !(get_Entry(logical + 2) & kBig) || (get_Entry(logical + 2) & kFirstBig);
    put_Flags(logical + 1, nextIsLast ? 0 : kBig | kFirstBig);
    return;
  }
  if ((entry & kBig) && logical >= 2) {
    bool const isLast =
        logical + 1 > count || !(get_Entry(logical + 1) & kBig) || (get_Entry(logical + 1) & kFirstBig);
    if (isLast && (get_Entry(logical - 1) & kFirstBig)) put_Flags(logical - 1, 0);
  }
}

bool Index_Page_Inventory::Diagnose_Content(I_OStream* stream, int32_t level) {
  // The base check reads through get_PhysicalPage, which throws on damage;
  // a diagnosis reports instead.
  uint32_t const pages = mIndex->get_PhysicalPageCount();
  uint32_t const inventory = mIndex->get_InventoryPageCount();
  uint64_t expected = 0, sum = 0;
  for (uint64_t p = inventory + 1ull; p <= pages; ++p) expected += p;
  bool inRange = true;
  for (uint32_t k = 1; k <= mIndex->get_LogicalPageCount(); ++k) {
    uint32_t const physical = get_Entry(k) & kPhysicalMask;
    if (physical <= inventory || physical > pages) inRange = false;
    sum += physical;
  }
  bool sound = inRange && sum == expected;
  if (stream && level > kVerbose_Normal) {
    if (!inRange) stream->put("Inventory pages have wrong physical page number.");
    if (sum != expected) stream->put("Inventory pages have wrong sum of physical page numbers.");
  }
  bool notFirst = false, lastFirst = false, afterNotBig = false, afterFirst = false;
  uint32_t const count = mIndex->get_LogicalPageCount();
  bool open = false;
  for (uint32_t k = 1; k <= count; ++k) {
    uint32_t const entry = get_Entry(k);
    if (!(entry & kBig)) {
      open = false;
    } else if (!(entry & kFirstBig)) {
      if (!open) notFirst = true;
      open = true;
    } else {
      open = true;
      if (k == count) {
        lastFirst = true;
      } else {
        uint32_t const next = get_Entry(++k);
        if (!(next & kBig)) {
          afterNotBig = true;
          open = false;
        } else if (next & kFirstBig) {
          afterFirst = true;
        }
      }
    }
  }
  if (notFirst || lastFirst || afterNotBig || afterFirst) sound = false;
  if (stream && level > kVerbose_Normal) {
    if (sound) {
      stream->put("Index Inventory pages OK.\n");
    } else {
      stream->put("Index Inventory pages CORRUPTED. ");
      if (notFirst) stream->put("Some big page is not marked as first. \n");
      if (lastFirst) stream->put("First Big page is the last. But should be at least one more Big Page.\n");
      if (afterNotBig) stream->put("Page after a First Big page should be Big, but is not.\n");
      if (afterFirst) stream->put("Page after a First Big page also is a First Big page.\n");
    }
  }
  return sound;
}

}  // namespace tqr
