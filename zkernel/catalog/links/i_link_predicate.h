// The condition of a link on a predicate, as far as the link needs it: the
// two tables whose fields it names and its value for one pair of records.
// The SQL layer's expression nodes answer it through an adapter;
// LinkPredicateFunction wraps a plain callable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class I_LinkPredicate : public I_Unknown {
 public:
  // The tables of the pair's left and right record (no reference added).
  virtual I_Table* get_LeftTable() const = 0;
  virtual I_Table* get_RightTable() const = 0;
  // The condition for the pair taken as the current records: true, false,
  // or none for NULL.
  virtual std::optional<bool> Evaluate(LinkPair const& pair) = 0;

 protected:
  I_LinkPredicate() = default;
  ~I_LinkPredicate() override = default;
};

// A predicate over a callable. The tables are back-pointers: the predicate
// does not keep them alive.
class LinkPredicateFunction final : public UnknownImpl<I_LinkPredicate> {
 public:
  using Condition = std::function<std::optional<bool>(LinkPair const& pair)>;

  LinkPredicateFunction(I_Table* left, I_Table* right, Condition condition)
      : mLeft(left), mRight(right), mCondition(std::move(condition)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  I_Table* get_LeftTable() const override { return mLeft; }
  I_Table* get_RightTable() const override { return mRight; }
  std::optional<bool> Evaluate(LinkPair const& pair) override { return mCondition(pair); }

 private:
  I_Table* mLeft;
  I_Table* mRight;
  Condition mCondition;
};

}  // namespace tqr
