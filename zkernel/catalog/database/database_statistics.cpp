#include "zkernel/catalog/database/database_statistics.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/function_info.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/murmur_hash.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

struct StatisticsField {
  char16_t const* mName;
  uint32_t mType;
};

constexpr StatisticsField kFields[] = {
    {u"fld_QueryDigest", kTypeULong}, {u"fld_QueryText", kTypeText},  {u"fld_Count", kTypeLong},
    {u"fld_Min_Time", kTypeULLong},   {u"fld_Max_Time", kTypeULLong}, {u"fld_Sum_Time", kTypeULLong},
};
constexpr uint16_t kFieldCount = 6;
constexpr uint32_t kTextSegment = 512;

constexpr uint16_t kDigest = 1;
constexpr uint16_t kText = 2;
constexpr uint16_t kCount = 3;
constexpr uint16_t kMinTime = 4;
constexpr uint16_t kMaxTime = 5;
constexpr uint16_t kSumTime = 6;

}  // namespace

uint32_t QueryDigest(String const& normalizedText) {
  char const* bytes = normalizedText.getBufferA();
  size_t const length =
      bytes ? std::min<size_t>(static_cast<size_t>(normalizedText.length()), std::strlen(bytes)) : 0;
  MurMurHash hash;
  hash.Add(bytes, static_cast<int32_t>(length));
  return hash.Calculate();
}

String FunctionCategoryName(uint32_t code) {
  return GetCategoryTitle(code);
}

void Database_imp::CreateStatisticsTable() {
  StGlobalEngineLock lock;
  smart_ptr<I_TableEx> made = CreateTableEx(String(gSysStatisticTableName), kTblSystem, kStorage_Default, 1);
  smart_ptr<I_Table> table(static_cast<I_Table*>(made.get()));
  for (uint16_t i = 0; i < kFieldCount; ++i) {
    smart_ptr<I_PropertyContainer> properties;
    if (kFields[i].mType == kTypeText) {
      properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
      properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(kTextSegment)));
    }
    table->CreateField(String(kFields[i].mName), kFields[i].mType, i == 0 ? kFieldFlagIndexed : 0,
                       properties);
  }
}

bool Database_imp::HasStatisticsTable() const {
  StGlobalEngineLock lock;
  StWarningsModeSaver quiet;
  I_Table* table = FindTable(String(gSysStatisticTableName));
  auto* kernel = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  if (!kernel || !kernel->get_IsSystem() || table->get_FieldCount() != kFieldCount) return false;
  for (uint16_t i = 0; i < kFieldCount; ++i) {
    smart_ptr<I_Field> field = table->get_Field(static_cast<uint16_t>(i + 1));
    if (!field || field->get_Name() != String(kFields[i].mName) || field->get_Type() != kFields[i].mType)
      return false;
  }
  return true;
}

bool Database_imp::get_IsMonitored() const {
  StGlobalEngineLock lock;
  return mStorage->get_IsOpen() && HasStatisticsTable();
}

bool Database_imp::get_IsMonitoredCached() {
  StGlobalEngineLock lock;
  if (mMonitoredState == kMonitoredUnknown)
    mMonitoredState = get_IsMonitored() ? kMonitoredYes : kMonitoredNo;
  return mMonitoredState == kMonitoredYes;
}

void Database_imp::put_IsMonitored(bool monitored) {
  StGlobalEngineLock lock;
  mMonitoredState = kMonitoredUnknown;
  if (!mStorage->get_IsOpen()) {
    Warn_("Db is closed, put_IsMonitored() call ignored.", get_Name());
    return;
  }
  smart_ptr<I_Table> table;
  {
    StWarningsModeSaver quiet;
    table = smart_ptr<I_Table>(FindTable(String(gSysStatisticTableName)));
  }
  bool const valid = table && HasStatisticsTable();
  if (table && !valid) {
    // Someone else's table of that name: neither dropped nor used.
    if (monitored && gWarningsMode.Get() != 0) {
      std::string const category =
          std::string("Table ") + String(gSysStatisticTableName).getBufferUtf8() +
          " exists, but it's type or structure is unexpected. Monitored property is OFF.";
      LogWarning(category.c_str(), get_Name().c_str(), true);
    }
    return;
  }
  // Switching on starts the counts afresh.
  if (valid) DropTable(table);
  table = nullptr;
  if (monitored) CreateStatisticsTable();
}

void Database_imp::RecordQueryStatistics(String const& queryText, uint64_t microseconds) {
  StGlobalEngineLock lock;
  auto* table = dynamic_cast<Table*>(FindTable(String(gSysStatisticTableName)));
  if (!table || table->get_FieldCount() != kFieldCount)
    throw xTableError(ERR_TABLE_NOT_FOUND, String(gSysStatisticTableName).c_str());
  smart_ptr<I_Field> fields[kFieldCount + 1];
  for (uint16_t i = 1; i <= kFieldCount; ++i) fields[i] = table->get_Field(i);

  String normalized(queryText);
  normalized.trim();
  normalized.toUpper();
  uint32_t const digest = QueryDigest(normalized);

  smart_ptr<I_Value> wanted = fields[kDigest]->get_Value()->Clone(false);
  wanted->put_ULong(digest);
  std::vector<uint32_t> const rows = Table::IDsOf(fields[kDigest]->FindValue(*wanted, nullptr, 0));
  uint32_t row = rows.size() == 1 ? rows.front() : 0;
  // Texts are compared only between rows of one digest.
  for (size_t i = 0; rows.size() > 1 && row == 0 && i < rows.size(); ++i) {
    if (!table->put_RecID(rows[i])) continue;
    String stored = fields[kText]->get_Value()->get_String();
    stored.trim();
    stored.toUpper();
    if (stored == normalized) row = rows[i];
  }

  if (row != 0 && table->put_RecID(row)) {
    I_Value& count = *fields[kCount]->get_Value();
    count.put_Long(count.get_Long() + 1);
    I_Value& least = *fields[kMinTime]->get_Value();
    I_Value& most = *fields[kMaxTime]->get_Value();
    if (microseconds < least.get_ULLong())
      least.put_ULLong(microseconds);
    else if (microseconds > most.get_ULLong())
      most.put_ULLong(microseconds);
    I_Value& sum = *fields[kSumTime]->get_Value();
    sum.put_ULLong(sum.get_ULLong() + microseconds);
    for (uint16_t i = kCount; i <= kSumTime; ++i) fields[i]->put_IsDirty(true);
    table->UpdateRecord(row);
    return;
  }
  table->SetBlank(kValueAccess_ForAdd);
  fields[kDigest]->get_Value()->put_ULong(digest);
  fields[kText]->get_Value()->put_String(queryText);
  fields[kCount]->get_Value()->put_Long(1);
  for (uint16_t i = kMinTime; i <= kSumTime; ++i) fields[i]->get_Value()->put_ULLong(microseconds);
  table->AddRecord();
}

}  // namespace tqr
