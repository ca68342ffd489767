#include "zkernel/catalog/binary_links/binary_link_with_order.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

// The list's items in its order, each once.
std::vector<uint32_t> OrderedItems(I_Set const* list) {
  std::vector<uint32_t> items;
  if (!list) return items;
  std::unordered_set<uint32_t> seen;
  smart_ptr<I_SetIterator> walk = list->MakeNewIterator();
  if (!walk) return items;
  for (bool more = walk->First(); more; more = walk->Next())
    if (seen.insert(**walk).second) items.push_back(**walk);
  return items;
}

bool Contains(std::vector<uint32_t> const& items, uint32_t item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

void Binary_Link_Imp::LinkToOrderedList(Side side, uint32_t x, I_Set const* list) {
  StGlobalEngineLock engine;
  CheckWritable();
  CheckOpen();
  Side const otherSide = side == Side::kLeft ? Side::kRight : Side::kLeft;
  auto* ordered = dynamic_cast<LinkIndex*>(&StorageOf(side));
  if (!ordered || !ordered->get_IsOrdered())
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Binary_Link::LinkToOrderedList");
  BinaryLinkSide& other = StorageOf(otherSide);
  TableOf(side)->CheckRecordExists(x);
  std::vector<uint32_t> const wanted = OrderedItems(list);
  for (uint32_t item : wanted) TableOf(otherSide)->CheckRecordExists(item);
  // A partner whose side links one record at most must be free; one already
  // linked, even to x, is refused, and nothing is written.
  if (KeepsColumn(otherSide))
    for (uint32_t item : wanted)
      if (other.Count(item) != 0)
        throw xLinkError(ERR_LINK_POWER_VIOLATION, get_LinkName().c_str(), DecimalText(item).c_str());

  std::vector<uint32_t> const old = PartnersOf(side, x);
  struct Change {
    uint32_t partner;
    bool added;
  };
  std::vector<Change> done;
  ordered->put_Order(x, wanted);
  try {
    // Partners the list leaves out are unlinked on the other side too, so
    // that both sides keep describing the same pairs.
    for (uint32_t partner : old)
      if (!Contains(wanted, partner)) {
        other.Remove(partner, x);
        done.push_back({partner, false});
      }
    for (uint32_t partner : wanted)
      if (!Contains(old, partner)) {
        other.Add(partner, x);
        done.push_back({partner, true});
      }
  } catch (xException const&) {
    for (auto undo = done.rbegin(); undo != done.rend(); ++undo)
      undo->added ? other.Remove(undo->partner, x) : other.Add(undo->partner, x);
    ordered->put_Order(x, old);
    throw;
  }
  if (ChangeJournal* journal = ChangeJournal::Current()) {
    std::vector<std::pair<uint32_t, bool>> changes;
    for (Change const& change : done) changes.emplace_back(change.partner, change.added);
    journal->Note(get_Database().get(), [link = smart_ptr<Binary_Link_Imp>(this), side, otherSide, x, old,
                                         changes = std::move(changes)] {
      StGlobalEngineLock lock;
      auto* index = dynamic_cast<LinkIndex*>(&link->StorageOf(side));
      if (!index) return;
      BinaryLinkSide& partners = link->StorageOf(otherSide);
      for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        it->second ? partners.Remove(it->first, x) : partners.Add(it->first, x);
      index->put_Order(x, old);
    });
  }
}

// ---- the classes

namespace {

BinaryLinkSettings Ordered(BinaryLinkSettings settings) {
  settings.mWithOrder = true;
  return settings;
}

}  // namespace

Binary_Link_1M_WithOrder::Binary_Link_1M_WithOrder(BinaryLinkSettings settings)
    : UnknownJoined(Ordered(std::move(settings))) {}

Binary_Link_M1_WithOrder::Binary_Link_M1_WithOrder(BinaryLinkSettings settings)
    : UnknownJoined(Ordered(std::move(settings))) {}

Binary_Link_MM_WithOrder::Binary_Link_MM_WithOrder(BinaryLinkSettings settings)
    : UnknownJoined(Ordered(std::move(settings))) {}

namespace {

// One table per class, built on the first call (the offsets hold for the
// complete object).
template <class Class>
INTERFACE_ITEM const* OrderedLinkTable(Class const* self) {
  static INTERFACE_ITEM const kTable[] = {{kIID_Link, FaceOffset<I_Link>(self)},
                                          {kIID_Link2, FaceOffset<I_Link2>(self)},
                                          {kIID_Link2_WithOrder, FaceOffset<I_Link2_WithOrder>(self)},
                                          {kIID_SchemaStorable, FaceOffset<I_SchemaStorable>(self)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(self)},
                                          {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(self)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(self)},
                                          {0, 0}};
  return kTable;
}

}  // namespace

INTERFACE_ITEM const* Binary_Link_1M_WithOrder::GetInterfaceTable() const {
  return OrderedLinkTable(this);
}

INTERFACE_ITEM const* Binary_Link_M1_WithOrder::GetInterfaceTable() const {
  return OrderedLinkTable(this);
}

INTERFACE_ITEM const* Binary_Link_MM_WithOrder::GetInterfaceTable() const {
  return OrderedLinkTable(this);
}

int32_t Binary_Link_1M_WithOrder::IndexKindOf(bool left) const {
  return left ? kIndexKind_NonUniqueWithOrder : kIndexKind_NonUnique;
}

int32_t Binary_Link_M1_WithOrder::IndexKindOf(bool left) const {
  return left ? kIndexKind_NonUnique : kIndexKind_NonUniqueWithOrder;
}

int32_t Binary_Link_MM_WithOrder::IndexKindOf(bool left) const {
  return left ? kIndexKind_NonUniqueWithOrder : kIndexKind_NonUnique;
}

void Binary_Link_1M_WithOrder::LinkRecords_RecToOrderedSet(uint32_t x, I_Set const* list) {
  LinkToOrderedList(Side::kLeft, x, list);
}

void Binary_Link_M1_WithOrder::LinkRecords_RecToOrderedSet(uint32_t x, I_Set const* list) {
  LinkToOrderedList(Side::kRight, x, list);
}

void Binary_Link_MM_WithOrder::LinkRecords_RecToOrderedSet(uint32_t x, I_Set const* list) {
  LinkToOrderedList(Side::kLeft, x, list);
}

}  // namespace tqr
