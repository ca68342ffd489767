// The table's exchange operations: the selection of the other records with
// its EXPLAIN entry, the dump through the database, and the export and import
// through the registered exporters and importers (zkernel/maintenance/exchange).
#include <algorithm>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/maintenance/exchange/exchange.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/system/clocks.h"

namespace tqr {

// ---- the table's operations

namespace {

// The triggers of the table stay silent for the scope; each gets back the
// state it had, so that one switched off before stays off.
class StTriggersOff {
 public:
  explicit StTriggersOff(std::vector<smart_ptr<I_Trigger>> triggers) : mTriggers(std::move(triggers)) {
    for (smart_ptr<I_Trigger> const& trigger : mTriggers) mActive.push_back(trigger->get_IsActive());
    for (smart_ptr<I_Trigger> const& trigger : mTriggers) trigger->put_IsActive(false);
  }
  ~StTriggersOff() {
    for (size_t i = 0; i < mTriggers.size(); ++i) mTriggers[i]->put_IsActive(mActive[i]);
  }
  StTriggersOff(StTriggersOff const&) = delete;
  StTriggersOff& operator=(StTriggersOff const&) = delete;

 private:
  std::vector<smart_ptr<I_Trigger>> mTriggers;
  std::vector<bool> mActive;
};

// The query-option lists of the import for its scope; the lists that were
// installed before come back afterwards.
class StQueryLists {
 public:
  StQueryLists(smart_ptr<StringList> warnings, smart_ptr<StringList> outputs)
      : mWarnings(gWarnings), mTunes(gTunes), mOutputs(gOutputs) {
    InitQueryOptions(std::move(warnings), mTunes, std::move(outputs));
  }
  ~StQueryLists() { InitQueryOptions(mWarnings, mTunes, mOutputs); }
  StQueryLists(StQueryLists const&) = delete;
  StQueryLists& operator=(StQueryLists const&) = delete;

 private:
  smart_ptr<StringList> mWarnings;
  smart_ptr<StringList> mTunes;
  smart_ptr<StringList> mOutputs;
};

}  // namespace

smart_ptr<I_RowSet> Table::InvertSelectionExplained(smart_ptr<I_Set> const& set,
                                                    Node_Explain* explain) const {
  StGlobalEngineLock lock;
  smart_ptr<Node_Explain> entry = explain ? explain->AddChild() : nullptr;
  if (entry) {
    entry->mKind = String(u"Table");
    entry->mSubject = mName;
    entry->mStartTime = GetTimeStamp_Milliseconds();
  }
  smart_ptr<I_RowSet> result = InvertSelection(set);
  if (entry) {
    entry->mEndTime = GetTimeStamp_Milliseconds();
    entry->mAction = String(u"InvertSelection");
    smart_ptr<I_Set> rows = result ? result->get_Set() : nullptr;
    entry->mRows = rows ? rows->get_Count() : 0;
    entry->mHasRows = true;
  }
  return result;
}

void Table::Dump(smart_ptr<I_Location> location, uint8_t format, EDumpData content, bool formatFlag,
                 OS_Type lineEnds, char const* encoding) {
  StGlobalEngineLock lock;
  if (!mDatabase) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Dump: the table has no database");
  mDatabase->DumpTable(smart_ptr<I_Table>(this), std::move(location), format, content, formatFlag, lineEnds,
                       encoding);
}

std::vector<smart_ptr<I_Trigger>> Table::TriggersOfSlots() const {
  std::vector<smart_ptr<I_Trigger>> triggers;
  for (smart_ptr<I_Trigger> const& slot : mTriggerSlots)
    if (slot && std::find(triggers.begin(), triggers.end(), slot) == triggers.end()) triggers.push_back(slot);
  return triggers;
}

void Table::LoadDump(smart_ptr<I_Location> location, uint8_t format, char const* encoding) {
  StGlobalEngineLock lock;
  if (!mDatabase) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "LoadDump: the table has no database");
  StTriggersOff silent(TriggersOfSlots());
  mDatabase->LoadTableDump(smart_ptr<I_Table>(this), std::move(location), format, encoding);
}

uint32_t Table::Export(uint32_t format, smart_ptr<I_Location> location,
                       smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  return ::tqr::Export(smart_ptr<I_Table>(this), std::move(location), properties.get(), format);
}

smart_ptr<ImportResult> Table::Import(uint16_t options, uint32_t format, smart_ptr<I_Location> location,
                                      smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) {
  StGlobalEngineLock lock;
  smart_ptr<ImportResult> result(new ImportResult(options));
  auto* disk = location
                   ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
                   : nullptr;
  if (!disk) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Import: no disk location");
  // A path outside the caller's folders is refused before anything says
  // whether it exists.
  CheckCallerPath(location.get());
  CheckLocationExists(disk);
  // Refused whole rather than line by line.
  CheckChangePreconditions();
  // The caller's container stays as it was: the limit goes into a copy.
  smart_ptr<PropertyContainer> options2(new PropertyContainer());
  for (uint32_t i = 1; properties && i <= properties->get_Count(); ++i)
    if (smart_ptr<I_Property> property = properties->get_Property(i)) options2->Add(property->Clone());
  options2->Add(smart_ptr<I_Property>(new Prop_MaxRecordsToImport(maxRecords)));
  StQueryLists lists(result->get_Warnings(), result->get_Outputs());
  StTriggersOff silent(TriggersOfSlots());
  result->put_AsULong(::tqr::Import(smart_ptr<I_Table>(this), location, options2.get(), format));
  return result;
}

uint32_t Table::Import(uint32_t format, smart_ptr<I_Location> location,
                       smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) {
  return Import(0, format, std::move(location), std::move(properties), maxRecords)->get_AsULong();
}

}  // namespace tqr
