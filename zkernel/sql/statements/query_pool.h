// The query-plan pool of an SQL database: the walked statements of texts run
// with bind values, kept so that the same text run again with new binds
// clones its statement trees instead of scanning, parsing and walking it.
// Texts are keys exactly as written: two texts that differ in a letter's
// case are two plans, since a literal's case is part of what runs. A plan
// serves only while the database's schema is as it was when the plan was
// stored: any schema change empties the pool. The oldest plan goes first
// when the pool is full. Every read and write happens under the global
// engine lock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

// One stored text: an environment per statement with its text, database
// and tree producer, no node and no binds.
struct SqlPlan {
  String mText;
  SqlEnvironmentList mEnvironments;
};

class QueryPool final : public UnknownImpl<I_QueryPlans> {
 public:
  static constexpr uint32_t kDefaultMaxSize = 20;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Empties the pool.
  void Clear() override;
  // At least 1 (0 is xDataSQLError ERR_INVALID_PARAMETER_VALUE and changes
  // nothing); the oldest plans stay when the pool shrinks.
  void put_MaxSize(uint32_t size);
  uint32_t get_MaxSize() const { return mMaxSize; }
  uint32_t get_Count() const { return static_cast<uint32_t>(mPlans.size()); }

  // The plan of the text while the schema stamp is the one its plans were
  // stored under; a different stamp empties the pool first.
  SqlPlan const* Find(String const& text, uint64_t schemaStamp);
  // Stores the plan under the stamp, evicting the oldest when full.
  void Store(std::unique_ptr<SqlPlan> plan, uint64_t schemaStamp);
  void RemoveOldest();

 private:
  void CheckStamp(uint64_t schemaStamp);

  std::deque<std::unique_ptr<SqlPlan>> mPlans;
  std::unordered_map<std::u16string, SqlPlan*> mIndex;
  uint32_t mMaxSize = kDefaultMaxSize;
  uint64_t mSchemaStamp = 0;
};

// The database's pool, made in its slot on first use.
QueryPool& QueryPoolOf(I_SqlDatabaseEx& database);

// The pool's part in one run of a text. Made before the text is parsed: it
// finds the plan of a text run with binds (found: the caller runs clones of
// the plan's statements and does not parse) or says that the statements may
// be stored (candidate: the caller keeps tree copies while it parses). When
// the run ends without failure, a new list is stored.
//
// The list of the run's environments starts in `room`'s block and gives it
// back emptied when the run ends: a caller that runs one text after another
// keeps one block for all of them.
class StQueryPoolPlan {
 public:
  StQueryPoolPlan(I_SqlDatabaseEx* database, String const& text, smart_ptr<Environment::BindValues> binds,
                  smart_ptr<I_Location> location, SqlEnvironmentList& room);
  ~StQueryPoolPlan();
  StQueryPoolPlan(StQueryPoolPlan const&) = delete;
  StQueryPoolPlan& operator=(StQueryPoolPlan const&) = delete;

  bool get_Candidate() const { return mCandidate; }
  bool get_Found() const { return mFound; }
  SqlEnvironmentList& get_Environments() { return mEnvironments; }
  // The run failed: nothing is stored.
  void DoNotCache() { mDoNotCache = true; }

 private:
  uint64_t SchemaStamp() const;
  bool ShouldStore() const;

  I_SqlDatabaseEx* mDatabase;
  String const& mText;
  smart_ptr<Environment::BindValues> mBinds;
  bool mCandidate = false;
  bool mFound = false;
  bool mDoNotCache = false;
  QueryPool* mPool = nullptr;
  SqlEnvironmentList mEnvironments;
  SqlEnvironmentList& mRoom;
};

}  // namespace tqr::zsql
