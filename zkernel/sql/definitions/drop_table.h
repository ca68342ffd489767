// DROP TABLE [IF EXISTS] name [CASCADE | RESTRICT]. With RESTRICT a link
// the table owns refuses the drop; with CASCADE (the default) the foreign
// keys of other tables built on such a link go with the table.
//
// Those foreign keys are taken out only once nothing the kernel checks
// before a drop (a read-only database, an open cursor, an object built on
// the table) would refuse it, so that a refused drop leaves them in place.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

// What Database::DropTable refuses before it changes anything, asked first
// by the statements that must not have changed anything by then.
void CheckTableDroppable(I_Database& database, I_Table& table);

class Node_DropTable final : public SqlNode {
 public:
  static constexpr int32_t kCascade = 0;
  static constexpr int32_t kRestrict = 1;

  Node_DropTable(String name, int32_t behaviour, bool ifExists);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String const& get_Name() const { return mName; }
  int32_t get_Behaviour() const { return mBehaviour; }
  bool get_IfExists() const { return mIfExists; }

 private:
  Node_DropTable(Node_DropTable const& other);

  smart_ptr<I_Table> FindTable(SqlEnvironment& environment) const;
  // RESTRICT's refusal, and CASCADE's foreign keys of other tables.
  void CollectLinkedConstraints(I_Table& table);

  String mName;
  int32_t mBehaviour;
  std::vector<smart_ptr<I_Constraint>> mConstraints;
  bool mIfExists;
};

}  // namespace tqr::zsql
