// The values a window function computed for every row of its result,
// addressed by the row's dense number (1 to n), each row a value or NULL.
//
// All rows hold one kind of value, fixed by the first write: 32-bit or
// 64-bit integers, unsigned 64-bit integers, doubles, amounts or texts; a write of
// another kind fails with xInternalError ("Window storage type can't be
// changed"). A text is kept once and referred to by every row that shows it,
// so the one text of a partition is not copied into each of its rows.
//
// Below kFileThreshold rows the values live in memory; from there in two
// temporary embedded files of the database's temporary volume (in memory
// when the database has none), named uniquely per store and thrown out with
// it. Layout of the files (numbers in the volume's byte order):
//   slots: row r at byte (r - 1) * 8, 8 bytes: the number (a double by its
//          bit pattern), or for a text its offset in the texts file + 1
//          (0: no text);
//   texts: at each offset a 4-byte count of UTF-16 units, then the units.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_LogicalFile;
class I_Table;
}  // namespace tqr

namespace tqr::zsql {

class WindowResultStore {
 public:
  static constexpr uint32_t kFileThreshold = 100000;
  // kAmount: amounts of money as their ten-thousandths.
  enum Kind : uint8_t {
    kUnset = 0,
    kULong = 1,
    kLLong = 2,
    kULLong = 3,
    kDouble = 4,
    kString = 5,
    kAmount = 6
  };

  // `table` gives the database whose temporary volume takes the files; the
  // threshold is a parameter only for tests.
  WindowResultStore(uint32_t rowCount, I_Table* table, uint32_t fileThreshold = kFileThreshold);
  ~WindowResultStore();
  WindowResultStore(WindowResultStore const&) = delete;
  WindowResultStore& operator=(WindowResultStore const&) = delete;

  bool get_InFiles() const { return static_cast<bool>(mSlots); }
  Kind get_Kind() const { return mKind; }

  void PutULong(uint32_t row, uint32_t value);
  void PutLLong(uint32_t row, int64_t value);
  void PutULLong(uint32_t row, uint64_t value);
  void PutDouble(uint32_t row, double value);
  void PutAmount(uint32_t row, int64_t amount);
  // A text kept once: the reference that PutText writes into rows.
  uint64_t AddText(String const& text);
  void PutText(uint32_t row, uint64_t reference);
  void SetNull(uint32_t row);

  // False for NULL and for a row never written; the raw 8 bytes otherwise.
  bool Read(uint32_t row, uint64_t& bits) const;
  String ReadText(uint64_t reference) const;

 private:
  void Take(Kind kind);
  void PutBits(uint32_t row, uint64_t bits);

  Kind mKind = kUnset;
  I_Table* mTable = nullptr;
  std::vector<bool> mNull;
  std::vector<bool> mWritten;
  // In memory.
  std::vector<uint64_t> mMemorySlots;
  std::vector<String> mMemoryTexts;
  // In files.
  smart_ptr<I_LogicalFile> mSlots;
  smart_ptr<I_LogicalFile> mTexts;
  uint64_t mTextsEnd = 0;
};

}  // namespace tqr::zsql
