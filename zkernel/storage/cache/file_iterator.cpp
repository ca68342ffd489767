#include "zkernel/storage/cache/file_iterator.h"

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

#include "zkernel/storage/cache/formula_with_predicate.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/zasync.h"

namespace tqr {
namespace {

constexpr uint32_t kScanChunk = 524288;
constexpr uint32_t kScanPagesPerTask = 128;

}  // namespace

INTERFACE_ITEM const* FileIterator_imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_FileIterator::kInterfaceId, FaceOffset<I_FileIterator>(this)},
                                          {0, 0}};
  return kTable;
}

uint32_t FileIterator_imp::Read(void* buffer, uint32_t count) {
  uint32_t const got = mFile->Read(buffer, mPosition, count);
  if (got <= count) mPosition += got;
  return got;
}

uint32_t FileIterator_imp::Write(void const* buffer, uint32_t count) {
  uint32_t const written = mFile->Write(buffer, mPosition, count);
  mPosition += written;
  return written;
}

uint32_t FileIterator_imp::WriteAt(uint64_t position, void const* buffer, uint32_t count) {
  put_Position(position);
  return Write(buffer, count);
}

PageView FileIterator_imp::LockPage(EZAccessType) {
  return PageView();
}

void FileIterator_imp::ScanForward(FormulaWithPredicate& formula, ID_TYPE firstRecord,
                                   I_Set const* candidates, uint32_t itemSize) {
  ScanItems(*this, formula, firstRecord, candidates, itemSize, false);
}

bool CanScanInParallel(FormulaWithPredicate const& formula) {
  Predicate_Field const* predicate = &formula.get_Predicate();
  return gpThreadPool != nullptr && !dynamic_cast<Predicate_Field_Like_Value const*>(predicate) &&
         !dynamic_cast<Predicate_Field_RegEx_Value const*>(predicate);
}

void ScanItems(I_FileIterator& iterator, FormulaWithPredicate& formula, ID_TYPE firstRecord,
               I_Set const* candidates, uint32_t itemSize, bool parallel) {
  if (itemSize == 0 || firstRecord == 0) return;
  uint64_t const length = iterator.get_File()->get_Length();
  uint64_t position = uint64_t{firstRecord - 1} * itemSize;
  iterator.put_Position(position);
  // Whole items per chunk; an item larger than a chunk is a chunk of its own.
  uint32_t const perChunk = std::max<uint32_t>(1, std::min(kScanChunk, kScanPagesPerTask * 4096) / itemSize);
  Predicate_Field const& predicate = formula.get_Predicate();
  std::vector<std::future<std::vector<ID_TYPE>>> tasks;
  if (parallel) tasks.reserve(length / kScanChunk + 1);
  // Tasks borrow the predicate and the candidates: none may outlive this
  // call, however it ends.
  struct WaitForAll {
    std::vector<std::future<std::vector<ID_TYPE>>>& tasks;
    ~WaitForAll() {
      for (auto& task : tasks)
        if (task.valid()) task.wait();
    }
  } waitForAll{tasks};
  ID_TYPE record = firstRecord;
  while (position < length && (length - position) >= itemSize) {
    uint64_t const items = std::min<uint64_t>(perChunk, (length - position) / itemSize);
    uint32_t const bytes = static_cast<uint32_t>(items * itemSize);
    auto chunk = std::make_shared<std::vector<uint8_t>>(bytes);
    iterator.Read(chunk->data(), bytes);
    if (parallel) {
      tasks.push_back(zasync([chunk, itemSize, record, candidates, &predicate] {
        std::vector<ID_TYPE> matches;
        matches.reserve(chunk->size() / itemSize);
        predicate.EvaluateRange(chunk->data(), chunk->data() + chunk->size(), itemSize, record, candidates,
                                matches);
        return matches;
      }));
    } else {
      std::vector<ID_TYPE> matches;
      matches.reserve(std::min<uint64_t>(items, 4096));
      predicate.EvaluateRange(chunk->data(), chunk->data() + bytes, itemSize, record, candidates, matches);
      formula.AddRecords(matches);
    }
    position += bytes;
    record += static_cast<ID_TYPE>(items);
  }
  // Every task is waited for, so none outlives the predicate; the first
  // error then reaches the caller.
  std::exception_ptr error;
  for (auto& task : tasks) {
    try {
      std::vector<ID_TYPE> matches = task.get();
      if (!error) formula.AddRecords(matches);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace tqr
