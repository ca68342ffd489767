// The kernel's side of an SQL database (interface id 455): what the parser
// facade, the statements and the cursors ask of the database they run on.
// Cursors register themselves and take a number, the facade keeps its plans
// in the database's query pool, and every SQL call opens its cancellation
// scope on the database's request. The registry operations take the engine
// lock; the numbers, the pool and the request rely on the caller holding it.
#pragma once

#include <cstdint>

#include "zkernel/base/context/cancellation.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr {
class I_DatabaseEx;
}

namespace tqr::zsql {

// The facade's plans of texts already parsed, as the database holds them:
// it only empties them when it closes.
class I_QueryPlans : public I_Unknown {
 public:
  virtual void Clear() = 0;
};

class I_SqlDatabaseEx : public I_SqlDatabase {
 public:
  static constexpr uint32_t kInterfaceId = 455;

  // The database object names are resolved against; no reference added.
  virtual I_DatabaseEx* get_DatabaseObject() const = 0;
  // The same object's native face, as get_BaseDatabase.
  virtual smart_ptr<I_Database> get_Database() const = 0;

  // The query pool: the switch (the database property "EnableQueryPool")
  // and the slot the facade keeps its plans in, empty at first.
  virtual bool get_EnableQueryPool() const = 0;
  virtual void put_EnableQueryPool(bool enable) = 0;
  virtual smart_ptr<I_QueryPlans>& get_QueryPool() = 0;

  // The open cursors, listed without a reference.
  virtual void AddCursor(I_Cursor* cursor) = 0;
  // Nothing for a cursor not listed.
  virtual void RemoveCursor(I_Cursor* cursor) = 0;
  // The lowest free number from 1, now taken; 0 when all 65535 are.
  virtual uint16_t TakeCursorNumber() = 0;
  virtual void ReturnCursorNumber(uint16_t number) = 0;

  virtual CancellationState::LocalRequest& get_CancellationRequest() = 0;
};

}  // namespace tqr::zsql
