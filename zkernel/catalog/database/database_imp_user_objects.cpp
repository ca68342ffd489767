// The database's user types, index styles and user-defined aggregates:
// making and dropping aggregates, and loading all three kinds from the
// schema when the database opens.
#include <algorithm>
#include <limits>

#include "zkernel/catalog/aggregates/stored_aggregates.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/objects/stored_index_styles.h"
#include "zkernel/catalog/user_types/user_types.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

int32_t Clamped(uint64_t next) {
  return static_cast<int32_t>(std::min<uint64_t>(next, std::numeric_limits<int32_t>::max()));
}

}  // namespace

smart_ptr<I_UDF_Aggr> Database_imp::CreateUDF_Aggr(String const& name, String const& text,
                                                   smart_ptr<UDF_Aggr_Description> description) {
  StGlobalEngineLock lock;
  CheckUDF_AggrName(*this, name);
  ThrowIfReadOnly_();
  smart_ptr<UDF_Aggr> aggregate(new UDF_Aggr(*this, GetNextUDF_AggrID(), name, text, std::move(description)));
  smart_ptr<I_UDF_Aggr> face(aggregate.get());
  AddUDF_Aggr(face);
  if (get_IsOpen()) aggregate->SaveToSchema(0, 0);
  mStatistics->Increment(Db_Statistics::kCreateUDF_Aggr);
  return face;
}

void Database_imp::DropUDF_Aggr(smart_ptr<I_UDF_Aggr> aggregate) {
  StGlobalEngineLock lock;
  if (!aggregate || !mAggregates.Contains(aggregate.get())) return;
  ThrowIfReadOnly_();
  mAggregates.Remove(aggregate.get());
  auto* stored = dynamic_cast<UDF_Aggr*>(aggregate.get());
  if (stored) stored->NotifyConsumersOfRemoval(String());
  if (mSchema && stored && stored->get_SchemaID() > 0)
    mSchema->RemoveDefinition(*stored);
  else if (mSchema)
    mSchema->IncrementChangeCounter();
  mStatistics->Increment(Db_Statistics::kDropUDF_Aggr);
}

void Database_imp::LoadStoredTypesStylesAndAggregates_() {
  if (!mSchema) return;
  auto next = [this](ECounter counter) { return static_cast<uint64_t>(std::max(mNextIds[counter], 1)); };
  mNextIds[kType] = Clamped(
      LoadStoredTypes(*this, *mSchema, next(kType), [this](smart_ptr<I_Type> type) { AddType(type); }));
  mNextIds[kIndStyle] = Clamped(LoadStoredIndexStyles(
      *this, *mSchema, next(kIndStyle),
      [this](String const& name) -> IndexStyle* {
        for (uint32_t i = 1; i <= mIndexStyles.size(); ++i)
          if (auto* style = dynamic_cast<IndexStyle*>(mIndexStyles.At(i).get());
              style && style->get_ObjectName() == name)
            return style;
        return nullptr;
      },
      [this](smart_ptr<IndexStyle> style) { mIndexStyles.Add(smart_ptr<I_IndexStyle>(style.get())); }));
  mNextIds[kUDF_Aggr] = Clamped(LoadStoredUDF_Aggrs(
      *this, *mSchema, next(kUDF_Aggr), [this](smart_ptr<I_UDF_Aggr> aggregate) { AddUDF_Aggr(aggregate); }));
}

}  // namespace tqr
