#include "zkernel/sql/joins/pair_joiner.h"

#include <cmath>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/links/link2ex_imp.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/joins/join_key.h"
#include "zkernel/sql/joins/join_rows.h"
#include "zkernel/sql/joins/pair_matches.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/system/clocks.h"

namespace tqr {

std::atomic<EJoinAlgorithm> gJoinAlgorithm{EJoinAlgorithm::kChoose};

namespace {

uint32_t CountOf(smart_ptr<I_RowSet> const& rows) {
  return rows ? rows->get_Count() : 0;
}

bool IsNumericKey(uint32_t type) {
  switch (type) {
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeMedium:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeRecID:
    case kTypeObjectPtr:
      return true;
    default:
      return false;
  }
}

// Record ids and pointers are record numbers.
uint32_t MergeKeyType(uint32_t type) {
  return type == kTypeRecID || type == kTypeObjectPtr ? kTypeULong : type;
}

// One side of a merge: the side's records in key order with their keys. A
// walk with an index behind it yields the index's entries; a walk without
// one (the records' own ids are the keys) yields the side's rows in order.
class KeyStream {
 public:
  KeyStream(smart_ptr<I_IndexIterator> walk, smart_ptr<I_RowSet> rows, smart_ptr<I_Value> recordKey)
      : mWalk(std::move(walk)), mRows(std::move(rows)) {
    if (mWalk && mWalk->get_Index()) {
      mKey = mWalk->get_Value()->Clone(false);
      mRecord = mWalk->First();
    } else {
      mByRecords = true;
      mKey = std::move(recordKey);
      mRowWalk = mRows ? mRows->MakeNewIterator() : nullptr;
      mRecord = mRowWalk && mRowWalk->First() ? **mRowWalk : 0;
    }
    Settle();
  }

  bool get_Valid() const { return mRecord != 0; }
  uint32_t get_Record() const { return mRecord; }
  I_Value const& get_Key() const { return *mKey; }
  void Next() {
    if (mByRecords)
      mRecord = mRowWalk->Next() ? **mRowWalk : 0;
    else
      mRecord = mWalk->Next(nullptr);
    Settle();
  }

 private:
  // Skips entries whose record is not in the rows and entries with a NULL
  // key (a NULL is linked to nothing); loads the key of the entry reached.
  void Settle() {
    for (; mRecord != 0; mRecord = mWalk->Next(nullptr)) {
      if (mByRecords) {
        mKey->put_ULong(mRecord);
        return;
      }
      if (!mRows || !mRows->Include(mRecord)) continue;
      mWalk->ReadValue(*mKey);
      if (!mKey->get_IsNull()) return;
    }
  }

  smart_ptr<I_IndexIterator> mWalk;
  smart_ptr<I_RowSet> mRows;
  smart_ptr<I_SetIterator> mRowWalk;
  smart_ptr<I_Value> mKey;
  uint32_t mRecord = 0;
  bool mByRecords = false;
};

}  // namespace

PairJoiner::PairJoiner(JoinPair& pair) : mPair(pair) {}

void PairJoiner::Prepare() {
  mResult = smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(2));
  bool exchange = CountOf(mPair.mFirst.mRecords) > CountOf(mPair.mSecond.mRecords);
  // A key searches the indexed side: the other one drives the loop.
  if (JoinKey const* key = mPair.mKey.get()) {
    bool const intoFirst = key->FindsInto(mPair.mFirst);
    if (intoFirst != key->FindsInto(mPair.mSecond)) exchange = intoFirst;
  }
  if (exchange) {
    mPair.Exchange();
    mSwapped = true;
  }
}

void PairJoiner::Append(uint32_t left, uint32_t right) {
  // A cross product grows by millions of rows with no other check on the way.
  CheckCancellationPeriodically();
  if (mSwapped)
    mResult->AppendPair(right, left);
  else
    mResult->AppendPair(left, right);
}

JoinRows PairJoiner::Run(Node_Explain* explain) {
  Prepare();
  smart_ptr<I_RowSet> const& left = mPair.mFirst.mRecords;
  smart_ptr<I_RowSet> const& right = mPair.mSecond.mRecords;
  EJoinType const type = mPair.mType;
  if (type == kJoin_Cross) {
    CrossJoin(explain);
  } else if (type == kJoin_Inner || IsOuterJoin(type)) {
    if (left && right) {
      bool merged = ChooseAlgorithm() == 2 && IndexMerge(explain);
      if (!merged) NestedLoops(explain);
    } else if (left && PreservesLeft()) {
      EveryRecordWithNull(true);
    } else if (right && PreservesRight()) {
      EveryRecordWithNull(false);
    }
    if (PreservesLeft()) ExcludedRecords(true);
    if (PreservesRight()) ExcludedRecords(false);
  }
  if (IsOuterJoin(type)) {
    if (mPair.mFirst.mAlias) MarkJoined(*mPair.mFirst.mAlias);
    if (mPair.mSecond.mAlias) MarkJoined(*mPair.mSecond.mAlias);
  }
  JoinOperand const& callerFirst = mSwapped ? mPair.mSecond : mPair.mFirst;
  JoinOperand const& callerSecond = mSwapped ? mPair.mFirst : mPair.mSecond;
  return JoinRows{mResult, {callerFirst.mAlias, callerSecond.mAlias}};
}

int32_t PairJoiner::ChooseAlgorithm() {
  EJoinAlgorithm const forced = gJoinAlgorithm.load();
  if (forced == EJoinAlgorithm::kNestedLoops) return 1;
  auto* two = dynamic_cast<Link2Ex_Imp*>(mPair.mLink.get());
  if (!two || mPair.mFirst.mTable.get() == mPair.mSecond.mTable.get()) return 1;
  ELinkKind const kind = two->get_Kind();
  if (kind == kLink_BinaryLink) return ChooseBinaryLinkWalk(*two, forced);
  if (kind != kLink_ObjectPtr && kind != kLink_RdbLink) return 1;
  mLeftKey = two->MakeLinkIterator(mPair.mFirst.mTable.get(), 1);
  mRightKey = two->MakeLinkIterator(mPair.mSecond.mTable.get(), 2);
  if (!mLeftKey || !mRightKey) return 1;
  // A merge compares keys as numbers; both walks must yield them.
  if (!IsNumericKey(mLeftKey->get_Value()->get_Type()) || !IsNumericKey(mRightKey->get_Value()->get_Type()))
    return 1;
  if (!mLeftKey->get_Index() && !mRightKey->get_Index()) return 1;
  // The merge compares the keys in one walk's type and follows both walks'
  // orders: the other walk's keys must keep their values and order in it (a
  // ULLONG walk read as LLONG keys would put 2^63 before 0 and meet -1 at
  // 2^64 - 1).
  {
    uint32_t const leftType = MergeKeyType(mLeftKey->get_Value()->get_Type());
    uint32_t const rightType = MergeKeyType(mRightKey->get_Value()->get_Type());
    bool const rightByRecords = !mRightKey->get_Index();
    if (rightByRecords ? !JoinKeyConvertsExactly(rightType, leftType)
                       : !JoinKeyConvertsExactly(leftType, rightType))
      return 1;
  }
  if (forced == EJoinAlgorithm::kIndexMerge) return 2;
  uint32_t const leftCount = CountOf(mPair.mFirst.mRecords);
  if (Index_Imp* index = mLeftKey->get_Index()) {
    // The field of a one-field index decides whether its index may be merged.
    if (index->get_FieldCount() == 1)
      if (auto const* field = dynamic_cast<Field_Imp const*>(index->get_Field(1));
          field && !field->IndexMayServe(index, "Index-merge join"))
        return 1;
    // One seek per left record against one walk over the index.
    return leftCount < index->get_RecordCount() ? 1 : 2;
  }
  // The left records' own ids are their keys: a seek costs about log2 of
  // the right index's size.
  if (kind != kLink_ObjectPtr) return 2;
  Index_Imp* right = mRightKey->get_Index();
  uint32_t const n = right ? right->get_RecordCount() : 0;
  if (n == 0) return 1;
  static double const kLn2 = std::log(2.0);
  auto const s = static_cast<uint32_t>(std::log(static_cast<double>(n)) / kLn2 + 1.0);
  return n / s < leftCount ? 2 : 1;
}

int32_t PairJoiner::ChooseBinaryLinkWalk(Link2Ex_Imp& link, EJoinAlgorithm forced) {
  I_Table* leftTable = mPair.mFirst.mTable.get();
  // A one-to-one link read from its second table: a look-up per record is
  // a single column read.
  if (link.get_Table(1).get() == mPair.mSecond.mTable.get() && link.get_LeftType() == kLinkSide_One &&
      link.get_RightType() == kLinkSide_One)
    return 1;
  mLeftKey = link.MakeLinkIterator(leftTable, 1);
  if (!mLeftKey) return 1;
  mBinaryWalk = true;
  if (forced == EJoinAlgorithm::kIndexMerge) return 2;
  // One walk over the pairs the left table keeps, against a look-up per
  // left record.
  Index_Imp* index = mLeftKey->get_Index();
  auto* leftEx = dynamic_cast<I_TableEx*>(leftTable);
  uint32_t const pairs = index ? index->get_RecordCount() : (leftEx ? leftEx->get_PhysicalRecordCount() : 0);
  return CountOf(mPair.mFirst.mRecords) < pairs ? 1 : 2;
}

void PairJoiner::BinaryLinkWalk(Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> const& leftRows = mPair.mFirst.mRecords;
  smart_ptr<I_RowSet> const& rightRows = mPair.mSecond.mRecords;
  // A side that links one partner per record keeps a column (the walk's
  // entries are the own records, their values the partners); one that
  // links many keeps an index keyed by the own record, whose entries are
  // the partners.
  bool const byColumn = !mLeftKey->get_Index();
  smart_ptr<I_Value> held = mLeftKey->get_Value()->Clone(false);
  uint32_t remaining = leftRows->get_Count();
  RecordMarks leftMatched, rightMatched;
  for (uint32_t at = mLeftKey->First(); at != 0 && remaining != 0; at = mLeftKey->Next(nullptr)) {
    mLeftKey->ReadValue(*held);
    uint32_t const other = held->get_IsNull() ? 0 : held->get_ULong();
    uint32_t const own = byColumn ? at : other, partner = byColumn ? other : at;
    if (own == 0 || !leftRows->Include(own)) continue;
    // A column holds each own record once: the walk may stop once every
    // left record was met.
    if (byColumn) --remaining;
    if (partner == 0 || !rightRows->Include(partner)) continue;
    Append(own, partner);
    leftMatched.Mark(own);
    rightMatched.Mark(partner);
  }
  ExtendUnmatched(leftMatched, rightMatched);
  FinishJoinEntry(entry.get(), mPair.BuildExplainString() + String(u"(Sort Merge)"),
                  mResult->get_RecordCount());
}

void PairJoiner::ExtendUnmatched(RecordMarks const& leftMatched, RecordMarks const& rightMatched) {
  // Preserved records without a match, also those no key walk holds.
  auto extend = [&](smart_ptr<I_RowSet> const& rows, RecordMarks const& marks, bool leftSide) {
    smart_ptr<I_SetIterator> walk = rows->MakeNewIterator();
    if (!walk) return;
    for (bool more = walk->First(); more; more = walk->Next())
      if (!marks.Has(**walk)) leftSide ? Append(**walk, 0) : Append(0, **walk);
  };
  if (PreservesLeft()) extend(mPair.mFirst.mRecords, leftMatched, true);
  if (PreservesRight()) extend(mPair.mSecond.mRecords, rightMatched, false);
}

void PairJoiner::NestedLoops(Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> const& leftRows = mPair.mFirst.mRecords;
  smart_ptr<I_RowSet> const& rightRows = mPair.mSecond.mRecords;
  PairMatches matches(mPair);
  bool const keepRight = PreservesRight();
  RecordMarks matched;
  smart_ptr<I_SetIterator> walk = leftRows->MakeNewIterator();
  if (walk) {
    for (ID_TYPE r = walk->FirstItem(); r != 0; r = walk->NextItem()) {
      bool any = false;
      if (smart_ptr<I_Set> found = matches.Of(r))
        ForEachRecord(*found, [&](ID_TYPE s) {
          if (!rightRows->Include(s)) return;
          Append(r, s);
          if (keepRight) matched.Mark(s);
          any = true;
        });
      if (!any && PreservesLeft()) Append(r, 0);
    }
  }
  if (PreservesRight()) {
    smart_ptr<I_SetIterator> rights = rightRows->MakeNewIterator();
    if (rights)
      for (bool more = rights->First(); more; more = rights->Next())
        if (!matched.Has(**rights)) Append(0, **rights);
  }
  FinishJoinEntry(entry.get(),
                  mPair.BuildExplainString() +
                      String(matches.get_ByIndex() ? u"(Index Nested Loops)" : u"(Nested Loops)"),
                  mResult->get_RecordCount());
}

bool PairJoiner::IndexMerge(Node_Explain* explain) {
  if (mBinaryWalk && mLeftKey) {
    BinaryLinkWalk(explain);
    return true;
  }
  if (!mLeftKey || !mRightKey) return false;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> const& leftRows = mPair.mFirst.mRecords;
  smart_ptr<I_RowSet> const& rightRows = mPair.mSecond.mRecords;
  // Keys compare in the right walk's type, or the left's when the right
  // side is walked by its records.
  bool const rightByRecords = !mRightKey->get_Index();
  smart_ptr<I_Value> common = (rightByRecords ? mLeftKey : mRightKey)->get_Value()->Clone(false);
  KeyStream left(mLeftKey, leftRows, common->Clone(false));
  KeyStream right(mRightKey, rightRows, common->Clone(false));
  smart_ptr<I_Value> leftKey = common->Clone(false);
  smart_ptr<I_Value> runKey = common->Clone(false);
  RecordMarks leftMatched, rightMatched;
  std::vector<uint32_t> run;
  while (left.get_Valid() && right.get_Valid()) {
    leftKey->Assign(left.get_Key());
    int const order = leftKey->Compare(right.get_Key());
    if (order < 0) {
      left.Next();
      continue;
    }
    if (order > 0) {
      right.Next();
      continue;
    }
    // The run of right records of this key, paired with every left record
    // of the same key.
    runKey->Assign(right.get_Key());
    run.clear();
    while (right.get_Valid() && runKey->Compare(right.get_Key()) == 0) {
      run.push_back(right.get_Record());
      right.Next();
    }
    while (left.get_Valid()) {
      leftKey->Assign(left.get_Key());
      if (leftKey->Compare(*runKey) != 0) break;
      for (uint32_t s : run) {
        Append(left.get_Record(), s);
        rightMatched.Mark(s);
      }
      leftMatched.Mark(left.get_Record());
      left.Next();
    }
  }
  ExtendUnmatched(leftMatched, rightMatched);
  FinishJoinEntry(entry.get(), mPair.BuildExplainString() + String(u"(Sort Merge)"),
                  mResult->get_RecordCount());
  return true;
}

void PairJoiner::CrossJoin(Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> const& leftRows = mPair.mFirst.mRecords;
  smart_ptr<I_RowSet> const& rightRows = mPair.mSecond.mRecords;
  smart_ptr<I_SetIterator> lefts = leftRows ? leftRows->MakeNewIterator() : nullptr;
  smart_ptr<I_SetIterator> rights = rightRows ? rightRows->MakeNewIterator() : nullptr;
  if (lefts && rights)
    for (bool more = lefts->First(); more; more = lefts->Next())
      for (bool next = rights->First(); next; next = rights->Next()) Append(**lefts, **rights);
  FinishJoinEntry(entry.get(), mPair.BuildExplainString(), mResult->get_RecordCount());
}

void PairJoiner::EveryRecordWithNull(bool leftSide) {
  smart_ptr<I_RowSet> const& rows = leftSide ? mPair.mFirst.mRecords : mPair.mSecond.mRecords;
  smart_ptr<I_SetIterator> walk = rows ? rows->MakeNewIterator() : nullptr;
  if (!walk) return;
  for (bool more = walk->First(); more; more = walk->Next()) leftSide ? Append(**walk, 0) : Append(0, **walk);
}

void PairJoiner::ExcludedRecords(bool leftSide) {
  JoinOperand const& operand = leftSide ? mPair.mFirst : mPair.mSecond;
  for (uint32_t r : ExcludedByRestriction(operand)) leftSide ? Append(r, 0) : Append(0, r);
}

}  // namespace tqr
