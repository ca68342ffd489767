#include "zkernel/sql/expressions/environment/environment.h"

#include <algorithm>
#include <utility>

#include "zkernel/base/context/pooled_blocks.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

Environment::Environment(smart_ptr<I_Database> database, smart_ptr<BindValues> bindValues,
                         smart_ptr<I_Location> location)
    : mBindValues(std::move(bindValues)),
      mLocation(std::move(location)),
      mTables(new Pooled<TablesWithRoom>(kInitialRoom)) {
  mGoodsUsed.reserve(kInitialRoom);
  SetDatabase(database.get());
}

Environment::Environment(Environment const& other)
    : mBindValues(other.mBindValues),
      mLocation(other.mLocation),
      mTables(new Pooled<TablesWithRoom>(std::max<uint32_t>(other.mTables->get_Count(), kInitialRoom))),
      mRunningTrigger(other.mRunningTrigger),
      mVariables(other.mVariables),
      mParameterDefs(other.mParameterDefs),
      mParameterUsed(other.mParameterUsed),
      mParent(other.mParent),
      mSqlFlag(other.mSqlFlag),
      mGoodsUsed(other.mGoodsUsed),
      mJoinedColumns(other.mJoinedColumns) {
  for (uint32_t i = 1; i <= other.mTables->get_Count(); ++i) mTables->AddItem(other.mTables->get_ItemAt(i));
  mGoodsUsed.reserve(kInitialRoom);
  SetDatabase(other.mDatabase);
}

Environment::~Environment() = default;

void Environment::AddJoinedColumn(JoinedColumn column) {
  for (JoinedColumn& known : mJoinedColumns)
    if (known.mLeft == column.mLeft && known.mRight == column.mRight &&
        known.mName.caseCompare(column.mName) == 0) {
      known.mType = column.mType;
      return;
    }
  mJoinedColumns.push_back(std::move(column));
}

void Environment::SetDatabase(I_Database* database) {
  // The database that goes may not outlive this call, and a database without
  // a collator keeps the one before: what it would have given is taken now.
  if (mCollatorSource && mCollatorSource != database) TakeCollator();
  mDatabase = database;
  if (database) mCollatorSource = database;
}

void Environment::TakeCollator() const {
  I_Database* const database = std::exchange(mCollatorSource, nullptr);
  if (auto* localizable = static_cast<I_Localizable*>(database->QueryInterface(kIID_Localizable)))
    mCollator = localizable->get_Collator();
}

void Environment::AddGoodsUsed(I_Goods* goods, bool onlyWhenMissing) {
  if (onlyWhenMissing && std::find(mGoodsUsed.begin(), mGoodsUsed.end(), goods) != mGoodsUsed.end()) return;
  mGoodsUsed.push_back(goods);
}

}  // namespace tqr
