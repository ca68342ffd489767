#include "zkernel/sql/statements/query_pool.h"

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {
namespace {

std::u16string KeyOf(String const& text) {
  return std::u16string(text.view());
}

}  // namespace

INTERFACE_ITEM const* QueryPool::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
  return kTable;
}

void QueryPool::Clear() {
  mIndex.clear();
  while (!mPlans.empty()) mPlans.pop_front();
}

void QueryPool::RemoveOldest() {
  if (mPlans.empty()) return;
  mIndex.erase(KeyOf(mPlans.front()->mText));
  mPlans.pop_front();
}

void QueryPool::put_MaxSize(uint32_t size) {
  if (size == 0) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  while (mPlans.size() > size) {
    mIndex.erase(KeyOf(mPlans.back()->mText));
    mPlans.pop_back();
  }
  mMaxSize = size;
}

void QueryPool::CheckStamp(uint64_t schemaStamp) {
  if (schemaStamp == mSchemaStamp) return;
  // The schema changed since the plans were walked: the names they resolved
  // and the functions they bound may be gone.
  Clear();
  mSchemaStamp = schemaStamp;
}

SqlPlan const* QueryPool::Find(String const& text, uint64_t schemaStamp) {
  CheckStamp(schemaStamp);
  auto found = mIndex.find(KeyOf(text));
  return found == mIndex.end() ? nullptr : found->second;
}

void QueryPool::Store(std::unique_ptr<SqlPlan> plan, uint64_t schemaStamp) {
  CheckStamp(schemaStamp);
  if (mIndex.count(KeyOf(plan->mText)) != 0) return;
  if (mPlans.size() >= mMaxSize) RemoveOldest();
  mIndex.emplace(KeyOf(plan->mText), plan.get());
  mPlans.push_back(std::move(plan));
}

QueryPool& QueryPoolOf(I_SqlDatabaseEx& database) {
  smart_ptr<I_QueryPlans>& slot = database.get_QueryPool();
  if (!slot) slot = new QueryPool();
  return static_cast<QueryPool&>(*slot);
}

StQueryPoolPlan::StQueryPoolPlan(I_SqlDatabaseEx* database, String const& text,
                                 smart_ptr<Environment::BindValues> binds, smart_ptr<I_Location> location,
                                 SqlEnvironmentList& room)
    : mDatabase(database), mText(text), mRoom(room) {
  // A run nested in one that holds the block finds the room without one.
  mEnvironments.swap(mRoom);
  if (binds && binds->get_Count() > 0) mBinds = std::move(binds);
  StGlobalEngineLock lock;
  if (!mDatabase || !mDatabase->get_EnableQueryPool()) return;
  mPool = &QueryPoolOf(*mDatabase);
  if (!mBinds) return;
  mCandidate = true;
  SqlPlan const* plan = mPool->Find(mText, SchemaStamp());
  if (!plan) return;
  if (I_DatabaseEx* object = mDatabase->get_DatabaseObject())
    if (Statistics* statistics = object->get_Statistics()) statistics->Increment(Db_Statistics::kPoolUsage);
  mFound = true;
  mEnvironments = SqlEnvironment::CloneEnvironments(plan->mEnvironments, mBinds, std::move(location), 3);
}

uint64_t StQueryPoolPlan::SchemaStamp() const {
  I_DatabaseEx* object = mDatabase ? mDatabase->get_DatabaseObject() : nullptr;
  return object ? object->get_SchemaChangesCounter(true) : 0;
}

StQueryPoolPlan::~StQueryPoolPlan() {
  StGlobalEngineLock lock;
  if (ShouldStore()) {
    try {
      auto plan = std::make_unique<SqlPlan>();
      plan->mText = mText;
      plan->mEnvironments = SqlEnvironment::CloneEnvironments(mEnvironments, nullptr, nullptr, 1);
      mPool->Store(std::move(plan), SchemaStamp());
    } catch (...) {  // a plan that cannot be stored is one not pooled: the run itself succeeded
    }
  }
  // The statements and what they left go while the lock is held.
  mEnvironments.clear();
  mRoom.swap(mEnvironments);
}

bool StQueryPoolPlan::ShouldStore() const {
  if (!mDatabase || !mDatabase->get_EnableQueryPool() || mDoNotCache || !mBinds || !mPool || mFound)
    return false;
  if (mEnvironments.empty()) return false;
  // A text that moved to another database (USE) keeps statements of that
  // database, which this pool cannot keep alive.
  for (std::unique_ptr<SqlEnvironment> const& environment : mEnvironments)
    if (environment->mSqlDatabase != mDatabase || !environment->mProducer) return false;
  return true;
}

}  // namespace tqr::zsql
