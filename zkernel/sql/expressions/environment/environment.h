// The context in which expressions are prepared and variables are found: the
// database they run against, the statement's bind values and location, the
// tables that field names may refer to (in join order), the trigger whose
// body is prepared, the variables declared at this level, the parameter
// definitions that qualified names may denote, the environment one level up,
// and the schema objects that what is prepared uses. The owner (a statement,
// or the compilation of a calculated field) makes it and keeps the database
// and the parent alive for its life.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

class I_Collator;
class I_Goods;
class I_Trigger;

class Environment {
 public:
  using BindValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
  using ParameterDefs = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;

  // The database is not kept counted; the bind values and the location are.
  Environment(smart_ptr<I_Database> database, smart_ptr<BindValues> bindValues,
              smart_ptr<I_Location> location);
  // Shares the bind values, variables and parameter definitions; the tables
  // and the used schema objects are copied into lists of its own; the record
  // set and the SQL layer's scratch bytes start empty.
  Environment(Environment const& other);
  Environment& operator=(Environment const&) = delete;
  virtual ~Environment();

  // Also takes the database's collator; null keeps the collator as it was.
  void SetDatabase(I_Database* database);
  I_Database* get_Database() const { return mDatabase; }
  // Not owned; null without a database that has one. Most statements never
  // ask, so the database is asked on the first call, not when it is set.
  I_Collator* get_Collator() const {
    if (mCollatorSource) TakeCollator();
    return mCollator;
  }

  BindValues* get_BindValues() const { return mBindValues.get(); }
  I_Location* get_Location() const { return mLocation.get(); }
  I_RowSet* get_RecordSet() const { return mRecordSet.get(); }
  void put_RecordSet(smart_ptr<I_RowSet> records) { mRecordSet = std::move(records); }

  // The tables that expressions may name; a 1-based position is a join
  // position. The owner appends to it.
  ArrayOfTableOrAlias& get_Tables() const { return *mTables; }

  // Not counted; null outside a trigger body.
  I_Trigger* get_RunningTrigger() const { return mRunningTrigger; }
  void put_RunningTrigger(I_Trigger* trigger) { mRunningTrigger = trigger; }

  ParameterDefs* get_Variables() const { return mVariables.get(); }
  void put_Variables(smart_ptr<ParameterDefs> variables) { mVariables = std::move(variables); }
  ParameterDefs* get_ParameterDefs() const { return mParameterDefs.get(); }
  void put_ParameterDefs(smart_ptr<ParameterDefs> definitions) { mParameterDefs = std::move(definitions); }
  // Set when a qualified name resolved to one of the parameter definitions.
  bool get_ParameterUsed() const { return mParameterUsed; }
  void put_ParameterUsed(bool used) { mParameterUsed = used; }

  // Not counted; null at the outermost level.
  Environment* get_Parent() const { return mParent; }
  void put_Parent(Environment* parent) { mParent = parent; }

  // The SQL layer's flag travels with copies; its three scratch bytes start
  // at 0 in every new or copied environment.
  uint8_t get_SqlFlag() const { return mSqlFlag; }
  void put_SqlFlag(uint8_t flag) { mSqlFlag = flag; }
  std::array<uint8_t, 3>& get_SqlScratch() { return mSqlScratch; }
  std::array<uint8_t, 3> const& get_SqlScratch() const { return mSqlScratch; }

  // A column that a USING or NATURAL join made one: the tables at the two
  // positions both have it, and the join's kind (EJoinType) says which
  // side's value a row keeps. An unqualified name of it means the joined
  // column, not either table's.
  struct JoinedColumn {
    String mName;
    uint32_t mLeft = 0;
    uint32_t mRight = 0;
    int32_t mType = 0;
  };
  // The same name between the same two positions is entered once.
  void AddJoinedColumn(JoinedColumn column);
  std::vector<JoinedColumn> const& get_JoinedColumns() const { return mJoinedColumns; }

  // The schema objects used by what was prepared here, not counted, in the
  // order they were added. `onlyWhenMissing` skips an object already listed.
  // Every statement makes its list and drops it: the block is the pool's.
  using GoodsList = std::vector<I_Goods*, PooledAllocator<I_Goods*>>;
  void AddGoodsUsed(I_Goods* goods, bool onlyWhenMissing);
  GoodsList const& get_GoodsUsed() const { return mGoodsUsed; }

 private:
  static constexpr size_t kInitialRoom = 10;
  // Most statements name a few tables: their list needs no heap block.
  using TablesWithRoom = ArrayOfSmartPtrsWithRoom<smart_ptr<TableOrAlias>, kInitialRoom>;

  void TakeCollator() const;

  I_Database* mDatabase = nullptr;
  smart_ptr<BindValues> mBindValues;
  smart_ptr<I_RowSet> mRecordSet;
  smart_ptr<I_Location> mLocation;
  smart_ptr<ArrayOfTableOrAlias> mTables;
  mutable I_Collator* mCollator = nullptr;
  // The database whose collator is to be taken when first asked for.
  mutable I_Database* mCollatorSource = nullptr;
  I_Trigger* mRunningTrigger = nullptr;
  smart_ptr<ParameterDefs> mVariables;
  smart_ptr<ParameterDefs> mParameterDefs;
  bool mParameterUsed = false;
  Environment* mParent = nullptr;
  uint8_t mSqlFlag = 0;
  std::array<uint8_t, 3> mSqlScratch{};
  GoodsList mGoodsUsed;
  std::vector<JoinedColumn> mJoinedColumns;
};

}  // namespace tqr
