#include "zkernel/sql/windows/window_store.h"

#include <atomic>
#include <cstring>

#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/file_record.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {
namespace {

constexpr uint16_t kTemporaryVolume = 4;
constexpr uint16_t kWindowFileTag = 10;

// The names of the temporary files: a number of their own per store (above
// every table id), the tag, and 0 for the slots, 1 for the texts.
smart_ptr<I_LogicalFile> MakeWindowFile(I_Table* table, uint32_t number, uint16_t index) {
  auto* own = dynamic_cast<Table*>(table);
  DbStorage* storage = own ? own->get_DbStorage() : nullptr;
  I_Volume* volume = storage ? storage->get_Volume(kTemporaryVolume) : nullptr;
  smart_ptr<LogicalFile_Imp> file;
  if (volume)
    file =
        new LogicalFile_Imp(volume->CreateEmbeddedFile(MakeInternalName(number, kWindowFileTag, index)), 1);
  else
    file = CreateLogicalFileOnRAM(1);
  file->Create();
  return smart_ptr<I_LogicalFile>(file.get());
}

uint32_t NextWindowFileNumber() {
  static std::atomic<uint32_t> gNext{0};
  return 0x80000000u | (gNext.fetch_add(1) & 0x7FFFFFFFu);
}

}  // namespace

WindowResultStore::WindowResultStore(uint32_t rowCount, I_Table* table, uint32_t fileThreshold)
    : mTable(table) {
  if (rowCount >= fileThreshold) {
    const uint32_t number = NextWindowFileNumber();
    mSlots = MakeWindowFile(table, number, 0);
  } else {
    mMemorySlots.assign(rowCount, 0);
  }
}

WindowResultStore::~WindowResultStore() {
  for (I_LogicalFile* file : {mSlots.get(), mTexts.get()}) {
    if (!file) continue;
    // A destructor cannot pass an error on: a file that cannot go now goes
    // with the temporary volume, which every close of the database deletes.
    try {
      if (file->get_IsOpen()) file->Close();
      file->ThrowOut();
    } catch (xException const&) {
    }
  }
}

void WindowResultStore::Take(Kind kind) {
  if (mKind == kUnset) mKind = kind;
  if (mKind != kind) throw xInternalError(ERR_INTERNAL_ERROR, "Window storage type can't be changed");
}

void WindowResultStore::PutBits(uint32_t row, uint64_t bits) {
  if (row == 0) return;
  if (mNull.size() < row) {
    // Grows with the rows written, whatever count the store was made for.
    mNull.resize(row, false);
    mWritten.resize(row, false);
  }
  mNull[row - 1] = false;
  mWritten[row - 1] = true;
  if (mSlots) {
    mSlots->Write_ullong(uint64_t{row - 1} * 8, bits);
    return;
  }
  if (mMemorySlots.size() < row) mMemorySlots.resize(row, 0);
  mMemorySlots[row - 1] = bits;
}

void WindowResultStore::PutULong(uint32_t row, uint32_t value) {
  Take(kULong);
  PutBits(row, value);
}

void WindowResultStore::PutLLong(uint32_t row, int64_t value) {
  Take(kLLong);
  PutBits(row, static_cast<uint64_t>(value));
}

void WindowResultStore::PutAmount(uint32_t row, int64_t amount) {
  Take(kAmount);
  PutBits(row, static_cast<uint64_t>(amount));
}

void WindowResultStore::PutULLong(uint32_t row, uint64_t value) {
  Take(kULLong);
  PutBits(row, value);
}

void WindowResultStore::PutDouble(uint32_t row, double value) {
  Take(kDouble);
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutBits(row, bits);
}

uint64_t WindowResultStore::AddText(String const& text) {
  Take(kString);
  if (!mSlots) {
    mMemoryTexts.push_back(text);
    return mMemoryTexts.size();
  }
  if (!mTexts) mTexts = MakeWindowFile(mTable, NextWindowFileNumber(), 1);
  const uint64_t offset = mTextsEnd;
  const auto length = static_cast<uint32_t>(text.length());
  mTexts->Write_ulong(offset, length);
  const auto bytes = static_cast<uint32_t>(length * sizeof(char16_t));
  // A short write would leave the row reading units that were never written.
  if (length > 0 && mTexts->Write(reinterpret_cast<char const*>(text.c_str()), offset + 4, bytes) != bytes)
    throw xInternalError(ERR_INTERNAL_ERROR, "Window storage writing String data");
  mTextsEnd = offset + 4 + uint64_t{length} * sizeof(char16_t);
  return offset + 1;
}

void WindowResultStore::PutText(uint32_t row, uint64_t reference) {
  Take(kString);
  PutBits(row, reference);
}

void WindowResultStore::SetNull(uint32_t row) {
  if (row == 0) return;
  if (mNull.size() < row) {
    mNull.resize(row, false);
    mWritten.resize(row, false);
  }
  mNull[row - 1] = true;
  mWritten[row - 1] = true;
}

bool WindowResultStore::Read(uint32_t row, uint64_t& bits) const {
  bits = 0;
  if (row == 0 || row > mWritten.size() || !mWritten[row - 1] || mNull[row - 1]) return false;
  if (mSlots) {
    bits = mSlots->Read_ullong(uint64_t{row - 1} * 8);
    return true;
  }
  bits = row <= mMemorySlots.size() ? mMemorySlots[row - 1] : 0;
  return true;
}

String WindowResultStore::ReadText(uint64_t reference) const {
  if (reference == 0) return String();
  if (!mSlots) return reference <= mMemoryTexts.size() ? mMemoryTexts[reference - 1] : String();
  if (!mTexts) return String();
  const uint64_t offset = reference - 1;
  const uint32_t length = mTexts->Read_ulong(offset);
  std::vector<char16_t> units(length);
  if (length > 0) mTexts->Read(reinterpret_cast<char*>(units.data()), offset + 4, length * sizeof(char16_t));
  return String(units.data(), static_cast<int32_t>(length));
}

}  // namespace tqr::zsql
