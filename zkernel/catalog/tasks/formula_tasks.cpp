#include "zkernel/catalog/tasks/formula_tasks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_record_walk.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/cache/predicate_field.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

smart_ptr<I_FieldEx> KernelField(smart_ptr<I_Field> const& field) {
  auto* kernel = field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
  if (!kernel) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a formula task needs a kernel field");
  return smart_ptr<I_FieldEx>(kernel);
}

// The field's index, made from the column when it is missing; null for a
// field without indexing.
I_Index* IndexOf(I_FieldEx& field) {
  if (!field.get_Indexed()) return nullptr;
  smart_ptr<I_FldStorage> storage = field.get_Storage();
  return storage ? storage->get_Index(true) : nullptr;
}

// Runs of about a page cache block are read and tested at once.
constexpr uint32_t kPageScanBytes = 65536;

// The types whose stored item is the value's own image, which the stored
// tests of the field predicates compare as the value itself does.
bool PageScanType(uint32_t type) {
  switch (type) {
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeFloat:
    case kTypeDouble:
      return true;
    default:
      return false;
  }
}

bool Stopped(I_Task const& task) {
  I_Task::EState const state = task.get_State();
  return state == I_Task::kFinished || state == I_Task::kCancelled;
}

// Sets the state to finished unless the run has ended otherwise, also when
// an exception leaves the run.
class FinishOnExit {
 public:
  explicit FinishOnExit(I_Task& task) : mTask(task) { mTask.put_State(I_Task::kRunning); }
  ~FinishOnExit() {
    if (mTask.get_State() == I_Task::kRunning) mTask.put_State(I_Task::kFinished);
  }
  FinishOnExit(FinishOnExit const&) = delete;
  FinishOnExit& operator=(FinishOnExit const&) = delete;

 private:
  I_Task& mTask;
};

// The record is written with the field marked dirty, and the mark is cleared
// afterwards whatever happens.
void WriteMarked(I_FieldEx& field, uint32_t recID, I_Value const& value) {
  struct ClearDirty {
    I_FieldEx& field;
    ~ClearDirty() { field.put_IsDirty(false); }
  } clear{field};
  field.put_IsDirty(true);
  if (I_Table* table = field.get_TablePtr())
    if (auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)))
      kernel->NoteDataChange();
  field.WriteValueFrom(recID, value);
}

void WarnCorruptedUnique(I_FieldEx& field, uint32_t recID, xException const& error) {
  if (gWarningsMode.Get() == 0) return;
  String text(u".");
  if (I_Table* table = field.get_TablePtr()) text += table->get_Name();
  text += u".";
  text += field.get_Name();
  text += u". RecID: ";
  text += String().setULLong(recID);
  if (char const* message = error.what(); message && *message) {
    text += u". Msg: ";
    text += String(message);
  }
  LogWarning("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.", text.c_str());
}

// Moves the record from its old value's key to its new value's. When the
// write or the new key fails, the old value and key are put back before the
// error goes on, so that the index never misses the record.
void ReplaceKeyed(I_FieldEx& field, I_Index& index, uint32_t recID, I_Value const& oldValue,
                  I_Value const& newValue) {
  try {
    index.RemoveKey(oldValue, recID);
  } catch (xException const& error) {
    if (error.get_ErrorCode() == ERR_INDEX_CORRUPTED && index.get_IsUniqueIndex())
      WarnCorruptedUnique(field, recID, error);
    throw;
  }
  bool written = false;
  try {
    WriteMarked(field, recID, newValue);
    written = true;
    index.InsertKey(newValue, recID);
  } catch (...) {
    if (written) WriteMarked(field, recID, oldValue);
    index.InsertKey(oldValue, recID);
    throw;
  }
}

// The kinds of value whose index can answer a record test at once.
bool TypeIndexAnswersTests(uint32_t type) {
  switch (type) {
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeRecID:
    case kTypeOID:
    case kTypeObjectPtr:
    case kTypeObjectsPtr:
    case kTypeSerial32:
    case kTypeSerial64:
      return true;
    default:
      return false;
  }
}

// An array set becomes a bit set over the table's records, so that the walk
// goes in ascending order and skips ids past the table's end.
smart_ptr<I_RowSet> RowsToVisit(I_FieldEx& field, smart_ptr<I_Set> records) {
  if (records && records->get_Kind() == kArraySetKind) {
    uint32_t physical = 0;
    if (I_Table* table = field.get_TablePtr())
      if (auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)))
        physical = kernel->get_PhysicalRecordCount();
    records = smart_ptr<I_Set>(new BitSet(physical, static_cast<ArraySet const&>(*records)));
  }
  return MakeNewRowSet(std::move(records));
}

double Fraction(uint32_t done, uint32_t total) {
  return total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
}

}  // namespace

// ---- ApplyFormula

ApplyFormula::ApplyFormula(smart_ptr<I_Field> field, I_RecordFormula& formula, smart_ptr<I_RowSet> records,
                           String name)
    : Task(std::move(name)), mField(KernelField(field)), mFormula(formula), mRecords(std::move(records)) {
  mFormula.put_Owner(this);
  if (!mRecords) return;
  mRecords->EnsureSortedSetForRead();
  mTotal = mRecords->get_Count();
  mIterator = mRecords->MakeNewIterator();
}

ApplyFormula::~ApplyFormula() {
  mFormula.put_Owner(nullptr);
}

double ApplyFormula::get_Completion() const {
  return Fraction(mDone, mTotal);
}

void ApplyFormula::Run() {
  FinishOnExit finish(*this);
  if (mField->get_IsMethod()) return;
  Walk(*mField, IndexOf(*mField));
}

void ApplyFormula::Walk(I_FieldEx& field, I_Index* index) {
  ID_TYPE recID = mTotal != 0 && mIterator ? mIterator->FirstItem() : 0;
  if (recID == 0) {
    field.put_IsDirty(false);
    return;
  }
  smart_ptr<I_Value> value = field.get_Value()->Clone(false);
  smart_ptr<I_Value> oldValue = index ? value->Clone(false) : nullptr;
  for (; recID != 0; recID = mIterator->NextItem()) {
    field.ReadValueInto(recID, *value);
    if (index) oldValue->Assign(*value);
    // Computed before the index is touched: a formula that fails leaves the
    // record and its key as they were.
    mFormula.Compute(recID, *value);
    if (index)
      ReplaceKeyed(field, *index, recID, *oldValue, *value);
    else
      WriteMarked(field, recID, *value);
    ++mDone;
    if (Stopped(*this)) break;
  }
}

// ---- UseFormula

UseFormula::UseFormula(smart_ptr<I_Field> field, I_RecordTest& test, smart_ptr<I_Set> records, uint32_t limit,
                       smart_ptr<I_Value> buffer, String name)
    : Task(std::move(name)),
      mField(KernelField(field)),
      mTest(test),
      mLimit(limit),
      mBuffer(std::move(buffer)) {
  mTest.put_Owner(this);
  mRecords = RowsToVisit(*mField, std::move(records));
  if (!mRecords) return;
  mTotal = mRecords->get_Count();
  mIterator = mRecords->MakeNewIterator();
}

UseFormula::~UseFormula() {
  mTest.put_Owner(nullptr);
}

double UseFormula::get_Completion() const {
  return Fraction(mDone, mTotal);
}

void UseFormula::Run() {
  FinishOnExit finish(*this);
  mDone = 0;
  mAccepted = 0;
  mTest.BeginWalk();
  if (mTotal != 0) Walk();
}

I_Index* UseFormula::IndexForTest() const {
  if (mField->get_IsMethod() || !TypeIndexAnswersTests(mField->get_Type())) return nullptr;
  return IndexOf(*mField);
}

void UseFormula::Walk() {
  ID_TYPE recID = mIterator ? mIterator->FirstItem() : 0;
  if (recID == 0) return;
  smart_ptr<I_Value> value = mBuffer ? mBuffer : mField->get_Value()->Clone(false);
  if (I_Index* index = IndexForTest()) {
    if (mTest.TestByIndex(*index, *mRecords, mLimit)) {
      mDone = mTotal;
      return;
    }
    if (mTest.get_TakesKeyOrder() && WalkByIndex(*index, *value)) return;
  }
  if (WalkByPages(*value)) return;
  for (; recID != 0; recID = mIterator->NextItem()) {
    mField->ReadValueInto(recID, *value);
    if (mTest.Test(recID, *value)) ++mAccepted;
    // A search that finds nothing has no other check on its way.
    if ((++mDone & 0x3FF) == 0) CheckCancellationInSearch();
    if (LimitReached() || Stopped(*this)) break;
  }
}

bool UseFormula::WalkByPages(I_Value& value) {
  if (mLimit != 0 || mField->get_IsMethod() || !PageScanType(mField->get_Type())) return false;
  Predicate_Field const* test = mTest.get_PageTest(mField->get_Type());
  smart_ptr<I_FldStorage> storage = test ? mField->get_Storage() : nullptr;
  I_LogicalFile* file = storage ? storage->get_DataFile() : nullptr;
  smart_ptr<I_Set> records = mRecords->get_Set();
  // A file of the other byte order holds images the test cannot read as they are.
  if (!file || file->get_NeedByteSwap() || !records) return false;
  uint32_t const itemSize = mField->get_Value()->get_StorageSize();
  if (itemSize == 0) return false;
  smart_ptr<I_Set> nulls = mField->get_Nullable() ? mField->FindNulls(nullptr, 0) : nullptr;
  uint64_t const stored = file->get_Length() / itemSize;
  uint32_t const perChunk = std::max<uint32_t>(1, kPageScanBytes / itemSize);
  std::vector<uint8_t> chunk(uint64_t{perChunk} * itemSize);
  std::vector<ID_TYPE> found;
  for (uint64_t first = 1; first <= stored && !Stopped(*this); first += perChunk) {
    CheckCancellationInSearch();
    auto const items = static_cast<uint32_t>(std::min<uint64_t>(perChunk, stored - first + 1));
    uint32_t const got =
        file->Read(reinterpret_cast<char*>(chunk.data()), (first - 1) * itemSize, items * itemSize);
    found.clear();
    test->EvaluateRange(chunk.data(), chunk.data() + got / itemSize * itemSize, itemSize,
                        static_cast<ID_TYPE>(first), records.get(), found);
    if (nulls && !nulls->get_IsEmpty())
      std::erase_if(found, [&nulls](ID_TYPE recID) { return nulls->Include(recID); });
    if (!found.empty()) mTest.AcceptFound(found.data(), found.data() + found.size());
    mAccepted += static_cast<uint32_t>(found.size());
  }
  // Records past the stored items, which a page holds none of: read as the
  // other walks read them. Ascending records hold them at their end alone.
  if (records->get_Kind() == kBitSetKind || records->get_IsSorted()) {
    std::vector<ID_TYPE> tail;
    for (ID_TYPE recID = mIterator->LastItem(); recID > stored; recID = mIterator->PrevItem())
      tail.push_back(recID);
    for (auto at = tail.rbegin(); at != tail.rend() && !Stopped(*this); ++at) {
      mField->ReadValueInto(*at, value);
      if (mTest.Test(*at, value)) ++mAccepted;
    }
  } else {
    for (ID_TYPE recID = mIterator->FirstItem(); recID != 0 && !Stopped(*this);
         recID = mIterator->NextItem()) {
      if (recID <= stored) continue;
      mField->ReadValueInto(recID, value);
      if (mTest.Test(recID, value)) ++mAccepted;
    }
  }
  mDone = mTotal;
  return true;
}

bool UseFormula::WalkByIndex(I_Index& index, I_Value& value) {
  smart_ptr<I_Set> records = mRecords->get_Set();
  if (!records) return false;
  smart_ptr<BitSet> visited =
      WalkIndexedRecords(index, *records, value, [&](uint32_t recID, I_Value const& key) {
        if (mTest.Test(recID, key)) ++mAccepted;
        if ((++mDone & 0x3FF) == 0) CheckCancellationInSearch();
        return !LimitReached() && !Stopped(*this);
      });
  if (!visited) return false;
  if (LimitReached() || Stopped(*this)) return true;
  // The records without a key: NULLs, which an index does not keep.
  for (ID_TYPE recID = mIterator->FirstItem(); recID != 0; recID = mIterator->NextItem()) {
    if (visited->Include(recID)) continue;
    mField->ReadValueInto(recID, value);
    if (mTest.Test(recID, value)) ++mAccepted;
    if ((++mDone & 0x3FF) == 0) CheckCancellationInSearch();
    if (LimitReached() || Stopped(*this)) break;
  }
  return true;
}

}  // namespace tqr
