// How two operands of a join are joined: the kind and either an ON
// condition, an ON link (JOIN ... ON link name, or a JOIN with neither ON
// nor USING: the only link between the two tables), USING columns or
// NATURAL, or a link given directly by the join code of a comma list.
//
// Preparation turns that into what the kernel join needs: the two operands
// (entries of the statement's table list), the link between them and the
// direction along it. The join equalities of an ON condition are its
// top-level conjuncts that compare a field of the operand being joined with
// a field of one before it; those between the same two operands make one
// link: an ObjectPtr field's link, or an existing link on values over
// exactly those fields when one of them is unique. Else a single equality
// of two fields that an index of either serves becomes a join key, which
// the join answers through that index (no link); any other gets a
// temporary link on values ("_LNK_" and digits), whose indexes are built
// when a join runs over it and dropped when the statement that ran the join
// ends.
// What is left of the ON condition goes to the operands' own restrictions
// (a conjunct that reads one of the two alone, where nothing joined before
// can NULL-extend it), to an outer join's match conditions (a conjunct on
// one table of either side otherwise), or stays as the residual condition
// on joined rows (an inner join only).
//
// The kind of a written join is relative to the written order (LEFT keeps
// the operands before the JOIN word); the kind of a comma list's
// join clause is relative to its own sides ("a *= b" keeps a).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/joins/join_key.h"
#include "zkernel/sql/joins/join_pair.h"
#include "zkernel/sql/tables/node_table_ref.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Link;
class Link_On_Values_2;
class WhereCondition;
}  // namespace tqr

namespace tqr::zsql {

class Node_JoinSpec final : public Node_TableRef {
 public:
  enum class EForm : int32_t { kOnCondition, kOnLink, kUsing, kNatural, kGiven };

  // A written ON condition (or, with explicitOn false, a comparison of a
  // comma list's WHERE that is itself the join equality).
  Node_JoinSpec(EJoinType type, smart_ptr<I_ENode> condition, bool explicitOn);
  // ON a link by name (empty: the only link between the two tables), with
  // the direction: 1 ParentDirection, -1 ChildDirection, 0 none.
  static smart_ptr<Node_JoinSpec> MakeOnLink(EJoinType type, String linkName, int32_t direction);
  static smart_ptr<Node_JoinSpec> MakeUsing(EJoinType type, std::vector<String> columns);
  static smart_ptr<Node_JoinSpec> MakeNatural(EJoinType type);
  // A link between two operands that the join code found.
  Node_JoinSpec(EJoinType type, smart_ptr<I_Link> link, smart_ptr<TableOrAlias> left,
                smart_ptr<TableOrAlias> right, uint32_t leftPosition, uint32_t rightPosition);
  ~Node_JoinSpec() override;

  smart_ptr<I_Node> Clone() const override;
  // "Node_JoinSpec", then "mType = " and the kind, then the condition.
  void Print(I_OStream& stream) override;
  // A comma list's join clause: the condition is the join equality.
  void PreprocessSql(SqlEnvironment& environment) override;
  // A comma list's comparisons of the same two tables (one outer
  // comparison, or equalities), which become one link.
  void PrepareFromComparisons(SqlEnvironment& environment,
                              std::vector<smart_ptr<I_ENode>> const& comparisons);
  // A written one, joining the operands `right` (positions in the table
  // list, in order: one table, or the tables of a join in parentheses) to
  // the operands before it (`before`). A condition on one table of `right`
  // alone restricts that table's records before the join only when
  // `rightRestrictable` (no join inside `right` may NULL-extend it).
  void PrepareInChain(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                      std::vector<uint32_t> const& right, bool rightRestrictable);

  EForm get_Form() const { return mForm; }
  String const& get_LinkName() const { return mLinkName; }
  int32_t get_LinkDirection() const { return mLinkDirection; }
  std::vector<String> const& get_Columns() const { return mColumns; }
  // Kinds of written joins follow the written order.
  bool get_FollowsWrittenOrder() const { return mForm != EForm::kGiven && mExplicitOn; }
  // A temporary link on values (a join clause's, or MERGE's) indexes its
  // fields in both tables only while a join runs over it, or the statement
  // run that ran the join (StRunLinks): a statement kept after its run (in
  // a block, a text or a cursor's declaration) keeps no index that would
  // stop those columns from being changed or dropped. Nothing for any other
  // link. Open answers whether it opened the link now.
  bool OpenTemporaryLink();
  void CloseTemporaryLink();
  // The link on values that opens: the join's link, or the one that finds
  // the candidates of its link on a predicate.
  Link_On_Values_2* get_TemporaryValueLink() const;

  EJoinType mType;
  smart_ptr<I_ENode> mCondition;
  smart_ptr<I_ENode> mResidualCondition;
  bool mExplicitOn;
  ERecursionDirection mDirection = kFromParentToChild;
  smart_ptr<I_Link> mLink;
  // In place of a link: the equality an existing index answers.
  std::shared_ptr<JoinKey const> mKey;
  smart_ptr<TableOrAlias> mLeftOperand;
  smart_ptr<TableOrAlias> mRightOperand;
  uint32_t mLeftPosition = 0;
  uint32_t mRightPosition = 0;
  bool mSelfLink = false;
  // The fields the link was made over (left side, right side), for the
  // duplicate test of comma lists.
  std::vector<I_Field*> mLeftFields;
  std::vector<I_Field*> mRightFields;
  // An outer join's conditions on one table of either side that cannot
  // narrow that table's records beforehand: they decide which rows may
  // match (MatchRestriction).
  struct MatchCondition {
    uint32_t mPosition = 0;
    smart_ptr<I_ENode> mCondition;
    bool mNullPasses = false;
    std::shared_ptr<WhereCondition> mWhere;
  };
  std::vector<MatchCondition> mMatchConditions;

 private:
  Node_JoinSpec(Node_JoinSpec const& other);
  void ResolveOnLink(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                     std::vector<uint32_t> const& right);
  // USING and NATURAL: the equalities of the named (or all common) columns.
  void BuildColumnCondition(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                            std::vector<uint32_t> const& right);
  void ResolveOnCondition(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                          std::vector<uint32_t> const& right);
  // Makes the link over the equalities (all between the same two operands).
  void SetupJoinEqualities(SqlEnvironment& environment, std::vector<smart_ptr<I_ENode>> const& equalities);
  void DistributeCondition(SqlEnvironment& environment);
  void AddResidualCondition(smart_ptr<I_ENode> condition);

  EForm mForm = EForm::kOnCondition;
  // The first of a chain: both its operands are the aliases' own records.
  bool mFirstInChain = true;
  // The tables of the left side.
  std::vector<uint32_t> mLeftSide;
  // The tables of the right side, and whether a condition on one of them
  // alone may restrict its records before the join.
  std::vector<uint32_t> mRightSide;
  bool mRightRestrictable = true;
  String mLinkName;
  int32_t mLinkDirection = 0;
  std::vector<String> mColumns;
  // The temporary link this join clause made.
  smart_ptr<I_Link> mTemporaryLink;
  smart_ptr<Link_On_Values_2> mCandidateLink;
};

// The temporary links of join clauses open for one run of a join; those it
// opened go to the statement run, or close when the join has run outside
// of one.
class StJoinLinksOpen {
 public:
  explicit StJoinLinksOpen(std::vector<smart_ptr<Node_JoinSpec>> specs);
  ~StJoinLinksOpen();
  StJoinLinksOpen(StJoinLinksOpen const&) = delete;
  StJoinLinksOpen& operator=(StJoinLinksOpen const&) = delete;

  // Closes every link, each also after another failed; the first failure
  // is thrown.
  void Close();

 private:
  void CloseQuietly();

  // The clauses whose links this closes.
  std::vector<smart_ptr<Node_JoinSpec>> mSpecs;
};

// A temporary link on a condition between the tables at two positions of
// the environment's table list (the first is the link's left table, the
// second its right one): a record of each is linked where the condition,
// read over that pair with every other table's record NULL, is true; an
// unknown answer links nothing. Named and numbered as temporary links on
// values are ("_LNK_" and digits, MakeTemporaryLinkOnPredicate); neither the
// tables nor the database list it, so it goes with its last holder.
smart_ptr<I_Link> CreateTempPredicateLink(SqlEnvironment& environment, uint32_t leftPosition,
                                          uint32_t rightPosition, smart_ptr<I_ENode> condition);

// The AND of two conditions, either may be null: an AND gains the other as
// its last argument(s).
smart_ptr<I_ENode> AndConditions(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);

// Whether every field is one of its table's own: a pseudo-field (RecID,
// OID) has no values an index on values could hold.
bool AllTableFields(std::vector<smart_ptr<I_Field>> const& fields);

// A comparison of a field of one table with a field of another (kinds 6 to
// 9): a join equality candidate.
bool IsTwoTableFieldComparison(I_ENode* node);
// An inner equality of two tables' fields of which one keeps BLOB-like
// data: no join link or index matches the data, so the rows it joins are
// tested by evaluating it.
bool IsBlobDataEquality(I_ENode* node);

// Whether no row whose tables are all NULL records satisfies the condition
// (told with every table of the statement's `tableCount` NULL).
bool RejectsNullRows(I_ENode& condition, uint32_t tableCount);

}  // namespace tqr::zsql
