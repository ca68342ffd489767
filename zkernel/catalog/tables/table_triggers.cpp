// The trigger slots of a table. A slot is named by one event (insert, update,
// delete), a time (before, after) and a level (row, statement); a trigger
// whose events hold several of the three bits sits in one slot per bit. The
// record changes fire the slots (a row-level slot once per record with its
// id, a statement-level one once per operation with 0); which slots are
// occupied also decides the path of the set-wise update and whether a table
// may be truncated. The callers hold the engine lock.
#include <utility>
#include <vector>

#include "zkernel/base/context/restore_value.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// The use under which a table records its triggers as used objects.
constexpr int32_t kTriggerUse = 4;

constexpr uint16_t kSlotEvents[] = {kTriggerEvent_Insert, kTriggerEvent_Update, kTriggerEvent_Delete};

// The slots in the order EnableTriggers visits them: by event, then time
// (before first), then level (row first).
int SlotOf(uint16_t event, TriggeredTime time, bool forEachRow) {
  int eventIndex = -1;
  for (int i = 0; i < 3; ++i)
    if (kSlotEvents[i] == event) eventIndex = i;
  if (eventIndex < 0) return -1;
  if (time != kTriggeredTime_Before && time != kTriggeredTime_After) return -1;
  return eventIndex * 4 + (time == kTriggeredTime_After ? 2 : 0) + (forEachRow ? 0 : 1);
}

char16_t const* SlotText(uint16_t event, TriggeredTime time) {
  bool const before = time == kTriggeredTime_Before;
  switch (event) {
    case kTriggerEvent_Insert:
      return before ? u"Before insert" : u"After insert";
    case kTriggerEvent_Update:
      return before ? u"Before update" : u"After update";
    default:
      return before ? u"Before delete" : u"After delete";
  }
}

// The record buffer's current record and each field's state in it.
class KeptCurrentRecord {
 public:
  explicit KeptCurrentRecord(smart_ptr<Record_Imp> record) : mRecord(std::move(record)) {
    if (!mRecord) return;
    mRecID = mRecord->get_RecID();
    ArrayOfFields const& fields = mRecord->get_Fields();
    mFields.reserve(fields.get_Count());
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
      if (auto* field = dynamic_cast<Field_Imp*>(fields.get_ItemAt(i).get()))
        mFields.push_back({smart_ptr<Field_Imp>(field), field->KeepBufferState()});
  }
  // `reload` loads the record again as it is stored now, when the body
  // changed it: only the fields the caller changed then come back, the
  // values kept of the others may name a chain the body's change freed.
  template <class Reload>
  void PutBack(Reload const& reload) const {
    if (!mRecord) return;
    bool const reloaded = mRecID != 0 && reload(mRecID);
    mRecord->put_RecID(mRecID);
    for (Kept const& kept : mFields)
      if (!reloaded || kept.state.dirty) kept.field->PutBackBufferState(kept.state);
  }
  // Also when the body fails: a BLOB's change is held apart meanwhile. The
  // body's error is then the one that passes: a read of the record that
  // fails after it leaves the record as kept.
  template <class Fire, class Reload>
  static void Around(smart_ptr<Record_Imp> record, Fire const& fire, Reload const& reload) {
    KeptCurrentRecord const kept(std::move(record));
    try {
      fire();
    } catch (...) {
      kept.PutBack([&reload](uint32_t recID) {
        try {
          return reload(recID);
        } catch (xException const&) {  // the body's error passes; the kept values stand
          return false;
        }
      });
      throw;
    }
    kept.PutBack(reload);
  }

 private:
  struct Kept {
    // Held: the body may drop the field.
    smart_ptr<Field_Imp> field;
    Field_Imp::BufferState state;
  };
  // Held: the body may make the table let its buffer go.
  smart_ptr<Record_Imp> mRecord;
  uint32_t mRecID = 0;
  std::vector<Kept> mFields;
};

}  // namespace

smart_ptr<I_Trigger> Table::get_Trigger(uint16_t event, TriggeredTime time, bool forEachRow) const {
  int const slot = SlotOf(event, time, forEachRow);
  return slot < 0 ? nullptr : mTriggerSlots[static_cast<size_t>(slot)];
}

bool Table::get_HasTrigger(uint16_t event, TriggeredTime time, bool forEachRow) const {
  if (mOccupiedSlots == 0) return false;
  int const slot = SlotOf(event, time, forEachRow);
  return slot >= 0 && mTriggerSlots[static_cast<size_t>(slot)];
}

uint32_t Table::get_TriggerCount() const {
  return mOccupiedSlots;
}

void Table::CheckTrigger(I_Trigger& trigger) const {
  TriggeredTime const time = trigger.get_TriggeredTime();
  if (time == kTriggeredTime_Unknown)
    throw xTriggerError(ERR_TRIGGER_TIME, trigger.get_Name().c_str(), u"Unknown");
  if (time == kTriggeredTime_InsteadOf)
    throw xTriggerError(ERR_TRIGGER_TIME, trigger.get_Name().c_str(), u"Instead of");
  if (time != kTriggeredTime_Before && time != kTriggeredTime_After) return;
  uint16_t const events = trigger.get_TriggeredEvents();
  bool const row = trigger.get_IsForEachRow();
  for (uint16_t event : {kTriggerEvent_Insert, kTriggerEvent_Update, kTriggerEvent_Delete})
    if ((events & event) && get_Trigger(event, time, row))
      throw xTriggerError(ERR_TRIGGER_EXISTS, trigger.get_Name().c_str(), SlotText(event, time),
                          mName.c_str());
  CheckTriggerEvents(events, kEventsUnsupportedByTablesAndViews, trigger.get_Name());
}

void Table::PutTriggerSlots(smart_ptr<I_Trigger> const& trigger, bool set) {
  if (!trigger) return;
  TriggeredTime const time = trigger->get_TriggeredTime();
  uint16_t const events = trigger->get_TriggeredEvents();
  bool const row = trigger->get_IsForEachRow();
  for (uint16_t event : kSlotEvents) {
    if (!(events & event)) continue;
    int const slot = SlotOf(event, time, row);
    if (slot >= 0) mTriggerSlots[static_cast<size_t>(slot)] = set ? trigger : nullptr;
  }
  mOccupiedSlots = 0;
  for (smart_ptr<I_Trigger> const& held : mTriggerSlots)
    if (held) ++mOccupiedSlots;
}

void Table::AddTrigger(smart_ptr<I_Trigger> trigger) {
  if (!trigger) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no trigger");
  PutTriggerSlots(trigger, true);
  RegisterUsed(smart_ptr<I_Unknown>(trigger.get()), kTriggerUse);
}

void Table::RemoveTrigger(I_Trigger* trigger) {
  if (!trigger) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no trigger");
  // The slots and the used list may hold the last references.
  smart_ptr<I_Trigger> const held(trigger);
  PutTriggerSlots(held, false);
  Consumer_Imp::OnUsedRemoved(trigger, String());
  if (auto* goods = static_cast<I_Goods*>(trigger->QueryInterface(I_Goods::kInterfaceId)))
    goods->RemoveConsumer(this);
}

void Table::EnableTriggers(bool on) {
  for (smart_ptr<I_Trigger> const& slot : mTriggerSlots)
    if (slot) slot->put_IsActive(on);
}

void Table::FireTrigger(uint16_t event, TriggeredTime time, bool forEachRow, uint32_t recID) {
  // Most slots are empty: they are told without taking a reference.
  if (!get_HasTrigger(event, time, forEachRow)) return;
  smart_ptr<I_Trigger> const trigger = get_Trigger(event, time, forEachRow);
  if (!trigger->get_IsActive()) return;
  if (forEachRow) {
    FireRowTrigger(*trigger, time, event, recID, true);
    return;
  }
  if (time == kTriggeredTime_After) {
    FireOverStoredRecord(*trigger, recID, true);
    return;
  }
  // The body may change this table, which loads other records into the
  // record buffer: the caller's record (the one it is about to add, say)
  // comes back after it.
  FireKeepingCurrentRecord(*trigger, event, recID, true);
}

void Table::FireRowTrigger(I_Trigger& trigger, TriggeredTime time, uint16_t event, uint32_t recID,
                           bool recompile) {
  if (time == kTriggeredTime_After) {
    FireOverStoredRecord(trigger, recID, recompile);
    return;
  }
  if (event == kTriggerEvent_Delete) {
    // The body may change this table, which loads other records into the
    // record buffer: the caller's current record comes back after it.
    FireKeepingCurrentRecord(trigger, event, recID, recompile);
    return;
  }
  StRestoreValue<I_Trigger*> const preparing(mPreparingRow, &trigger);
  trigger.Fire(recID, recompile);
}

void Table::FireKeepingCurrentRecord(I_Trigger& trigger, uint16_t event, uint32_t recID, bool recompile) {
  // A record to update is a stored one with the caller's changes; one to
  // add is the caller's values alone, changed or not, and one to delete
  // keeps the old values its row triggers read.
  uint64_t const changes = mDataChanges;
  KeptCurrentRecord::Around(
      mRecord, [&] { trigger.Fire(recID, recompile); },
      [&](uint32_t current) {
        return event == kTriggerEvent_Update && mDataChanges != changes && put_RecIDFields(current, nullptr);
      });
}

void Table::FireOverStoredRecord(I_Trigger& trigger, uint32_t recID, bool recompile) {
  // Values kept from before the body would be stale once it changed the
  // record, and a BLOB's would name the chain its change freed. Only a
  // body that changed the table or moved the buffer costs a read.
  uint32_t const current = mRecord ? mRecord->get_RecID() : 0;
  uint64_t const changes = mDataChanges;
  auto const stored = [&] {
    if (!mRecord || (mDataChanges == changes && mRecord->get_RecID() == current)) return;
    // A record the body deleted leaves none current, as its deletion does.
    if (!put_RecIDFields(current, nullptr)) mRecord->put_RecID(0);
  };
  try {
    trigger.Fire(recID, recompile);
  } catch (...) {
    try {
      stored();
    } catch (xException const&) {  // the body's error passes; a record not read again is none current
      mRecord->put_RecID(0);
    }
    throw;
  }
  stored();
}

}  // namespace tqr
