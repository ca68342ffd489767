// Simple tasks that walk a set of records of one field on the caller's
// thread (the caller holds the engine lock, as for any field operation):
// ApplyFormula writes a computed value into every record and keeps the
// field's index in step; UseFormula hands every record's value to a test,
// or, for a test with a stored form over a column of fixed-size numbers,
// tests the column's stored items a run of pages at a time.
//
// An error inside ApplyFormula's walk stops the walk and goes on to the
// caller. The record it broke on keeps its stored value and that value's key;
// the records before it keep their new values and keys. So a failing
// formula, write or key leaves an index that agrees with the stored values
// (an index found corrupted is reported as such and left to a reindex).
#pragma once

#include <cstdint>

#include "zkernel/catalog/tasks/kernel_task.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_FieldEx;
class I_Field;
class I_Index;
class I_Value;
class Predicate_Field;

// What ApplyFormula asks of the object that computes new values. The formula
// is borrowed: it outlives the task that runs it.
class I_RecordFormula {
 public:
  virtual ~I_RecordFormula() = default;
  // The task that runs the formula; null when that task goes away.
  virtual void put_Owner(I_Task* task) = 0;
  // `value` holds the record's stored value and receives its new value.
  virtual void Compute(uint32_t recID, I_Value& value) = 0;

 protected:
  I_RecordFormula() = default;
  I_RecordFormula(I_RecordFormula const&) = default;
  I_RecordFormula& operator=(I_RecordFormula const&) = default;
};

// What UseFormula asks of its per-record test. Borrowed as above.
class I_RecordTest {
 public:
  virtual ~I_RecordTest() = default;
  virtual void put_Owner(I_Task* task) = 0;
  // A walk begins; called once per run.
  virtual void BeginWalk() = 0;
  // True when the test accepts the record.
  virtual bool Test(uint32_t recID, I_Value const& value) = 0;
  // Where the field's index can answer the test for all the records at once,
  // it does so here and answers true; false leaves the records to Test.
  virtual bool TestByIndex(I_Index& /*index*/, I_RowSet const& /*records*/, uint32_t /*limit*/) {
    return false;
  }
  // Whether the test may take the records in the key order of the field's
  // index instead of in record order (its answers depend on each record's
  // value alone): the index then drives the walk and reads every distinct
  // value once; the records it holds no key for follow in record order.
  virtual bool get_TakesKeyOrder() const { return false; }
  // The test of stored items that a scan of the column's pages may run
  // instead of Test, for a column of the type: one that gives the answers
  // Test gives for every value that is not NULL, and never accepts a NULL.
  // Null when the test needs the values themselves.
  virtual Predicate_Field const* get_PageTest(uint32_t /*type*/) const { return nullptr; }
  // The records a page scan accepted, ascending.
  virtual void AcceptFound(ID_TYPE const* /*first*/, ID_TYPE const* /*last*/) {}

 protected:
  I_RecordTest() = default;
  I_RecordTest(I_RecordTest const&) = default;
  I_RecordTest& operator=(I_RecordTest const&) = default;
};

class ApplyFormula final : public Task {
 public:
  // A null record set is an empty one.
  ApplyFormula(smart_ptr<I_Field> field, I_RecordFormula& formula, smart_ptr<I_RowSet> records, String name);
  ~ApplyFormula() override;
  ApplyFormula(ApplyFormula const&) = delete;
  ApplyFormula& operator=(ApplyFormula const&) = delete;

  // Nothing to do for a calculated field. Errors go on to the caller; the
  // task is finished either way.
  void Run() override;
  // Done over total; 0 when there are no records.
  double get_Completion() const override;

  uint32_t get_Done() const { return mDone; }
  uint32_t get_Total() const { return mTotal; }

 private:
  void Walk(I_FieldEx& field, I_Index* index);
  bool GoOn() const;

  smart_ptr<I_FieldEx> mField;
  I_RecordFormula& mFormula;
  smart_ptr<I_RowSet> mRecords;
  smart_ptr<I_SetIterator> mIterator;
  uint32_t mDone = 0;
  uint32_t mTotal = 0;
};

class UseFormula final : public Task {
 public:
  // A limit of 0 puts no limit on the accepted records. An array set of
  // records is walked as a bit set, in ascending record order. A value buffer
  // of the field's type may be given; the task makes its own otherwise.
  UseFormula(smart_ptr<I_Field> field, I_RecordTest& test, smart_ptr<I_Set> records, uint32_t limit,
             smart_ptr<I_Value> buffer, String name);
  ~UseFormula() override;
  UseFormula(UseFormula const&) = delete;
  UseFormula& operator=(UseFormula const&) = delete;

  // Errors of the test or of reading go on to the caller; the task is
  // finished either way.
  void Run() override;
  double get_Completion() const override;

  uint32_t get_Done() const { return mDone; }
  uint32_t get_Total() const { return mTotal; }
  uint32_t get_Accepted() const { return mAccepted; }

 private:
  void Walk();
  // The walk driven by the index; false when the index cannot drive it.
  bool WalkByIndex(I_Index& index, I_Value& value);
  // The walk over the column's stored items, a run of pages at a time;
  // false when the test or the column has no stored form to test.
  bool WalkByPages(I_Value& value);
  bool LimitReached() const { return mLimit != 0 && mAccepted >= mLimit; }
  // The field's index when it can answer the test; null otherwise.
  I_Index* IndexForTest() const;

  smart_ptr<I_FieldEx> mField;
  I_RecordTest& mTest;
  smart_ptr<I_RowSet> mRecords;
  uint32_t mLimit;
  smart_ptr<I_Value> mBuffer;
  smart_ptr<I_SetIterator> mIterator;
  uint32_t mDone = 0;
  uint32_t mTotal = 0;
  uint32_t mAccepted = 0;
};

}  // namespace tqr
