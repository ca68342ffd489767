// The searching formulas: the per-record tests that a UseFormula task runs
// over one field's records, each with a field predicate deciding which
// records match. They collect the matches into a set (all of them, or up to
// a limit), or count them and keep the first. A formula is reused across
// walks: each walk starts from an empty result. Runs handed over as already
// matching (AcceptBatch, AcceptRecord) are taken without a test.
//
// A formula is driven from one thread at a time; only its predicate's
// stored-form test may run on several.
#pragma once

#include <cstdint>

#include "zkernel/catalog/tasks/formula_tasks.h"
#include "zkernel/sql/predicates/field/field_predicates.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class PredicateFormula : public I_RecordTest {
 public:
  // Without a predicate every value is accepted.
  explicit PredicateFormula(FieldPredicatePtr predicate) : mPredicate(std::move(predicate)) {}

  void put_Owner(I_Task* task) override { mTask = task; }
  void BeginWalk() override {}
  // Whether the walk may leave the NULL records out.
  virtual bool get_SkipsNulls() const { return !mPredicate || mPredicate->get_RejectsNull(); }
  bool TestValue(I_Value const& value) const { return !mPredicate || mPredicate->TestValue(value); }
  // A sorted run of ids, all matching.
  virtual void AcceptBatch(ID_TYPE const* first, ID_TYPE const* last);
  virtual void AcceptRecord(ID_TYPE /*recID*/) {}

  Predicate_FieldEx const* get_Predicate() const { return mPredicate.get(); }

 protected:
  // The walk stops after the current record.
  void EndTask() {
    if (mTask) mTask->put_State(I_Task::kFinished);
  }

 private:
  FieldPredicatePtr mPredicate;
  I_Task* mTask = nullptr;
};

// Every match, into the set given.
class SearchByFormula final : public PredicateFormula {
 public:
  SearchByFormula(FieldPredicatePtr predicate, smart_ptr<I_Set> result, bool skipNulls)
      : PredicateFormula(std::move(predicate)), mResult(std::move(result)), mSkipNulls(skipNulls) {}

  void BeginWalk() override { mResult->Clear(); }
  bool get_SkipsNulls() const override { return mSkipNulls || PredicateFormula::get_SkipsNulls(); }
  bool Test(uint32_t recID, I_Value const& value) override;
  void AcceptRecord(ID_TYPE recID) override { mResult->Append(recID); }
  Predicate_Field const* get_PageTest(uint32_t type) const override;
  void AcceptFound(ID_TYPE const* first, ID_TYPE const* last) override { AcceptBatch(first, last); }

  // The matches; null when there are none.
  smart_ptr<I_Set> get_Found() const { return mResult->get_IsEmpty() ? nullptr : mResult; }

 private:
  smart_ptr<I_Set> mResult;
  bool mSkipNulls;
};

// Every match that is not NULL, in a sorted list of ids.
class SearchByFormulaArraySet : public PredicateFormula {
 public:
  SearchByFormulaArraySet(smart_ptr<ArraySet> result, FieldPredicatePtr predicate)
      : PredicateFormula(std::move(predicate)), mResult(std::move(result)) {}

  void BeginWalk() override { mResult->Clear(); }
  bool Test(uint32_t recID, I_Value const& value) override;
  void AcceptBatch(ID_TYPE const* first, ID_TYPE const* last) override;
  void AcceptRecord(ID_TYPE recID) override { mResult->Append(recID); }

  smart_ptr<ArraySet> const& get_Found() const { return mResult; }

 protected:
  smart_ptr<ArraySet> mResult;
};

// Into a sorted list as the array set (a NULL that the predicate accepts is
// taken too), ending the walk once `limit` records matched one by one; runs
// taken whole are not cut to the limit. A limit of 0 sets none.
class SearchByFormulaLimit final : public SearchByFormulaArraySet {
 public:
  SearchByFormulaLimit(smart_ptr<ArraySet> result, FieldPredicatePtr predicate, uint32_t limit)
      : SearchByFormulaArraySet(std::move(result), std::move(predicate)), mLimit(limit) {}

  bool Test(uint32_t recID, I_Value const& value) override;

 private:
  uint32_t mLimit;
};

// Counts the matches. Without count-all the first match ends the walk: the
// count is then 0 or 1, and the first match's id is kept.
class ValueExistsCount final : public PredicateFormula {
 public:
  ValueExistsCount(FieldPredicatePtr predicate, bool countAll)
      : PredicateFormula(std::move(predicate)), mCountAll(countAll) {}

  void BeginWalk() override {
    mCount = 0;
    mFirst = 0;
  }
  bool Test(uint32_t recID, I_Value const& value) override;
  void AcceptRecord(ID_TYPE recID) override;

  uint32_t get_Count() const { return mCount; }
  ID_TYPE get_FirstMatch() const { return mFirst; }

 private:
  bool mCountAll;
  uint32_t mCount = 0;
  ID_TYPE mFirst = 0;
};

}  // namespace tqr
