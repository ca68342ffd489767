#include "zkernel/storage/files/logical_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zkernel/storage/volumes/i_volume.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/interfaces/exact_cast.h"

namespace tqr {

LogicalFile_Imp::LogicalFile_Imp(smart_ptr<I_File> file, uint32_t kind)
    : mFile(std::move(file)),
      mEmbedded(ExactCast<File_Embedded_OnFile>(mFile.get())),
      mIterator(MakeNewFileIterator(kind, mFile)) {}

LogicalFile_Imp::~LogicalFile_Imp() = default;

INTERFACE_ITEM const* LogicalFile_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_LogicalFile::kInterfaceId, FaceOffset<I_LogicalFile>(this)},
                                          {0, 0}};
  return kTable;
}

void LogicalFile_Imp::TakeByteOrder() {
  auto* embedded = static_cast<I_File_Embedded*>(mFile->QueryInterface(I_File_Embedded::kInterfaceId));
  if (!embedded) return;
  if (I_Volume* volume = embedded->get_Volume())
    mSwap = volume->get_NeedByteSwap();
  else
    mSwap = embedded->get_NeedByteSwap();
}

void LogicalFile_Imp::Create() {
  mFile->Create();
  TakeByteOrder();
}

void LogicalFile_Imp::Open() {
  mFile->Open();
  TakeByteOrder();
}

void LogicalFile_Imp::Close() {
  if (mIterator) {
    mIterator->Flush();
    mIterator->ReleasePage();
  }
  mFile->Close();
}

void LogicalFile_Imp::Flush() {
  if (mIterator) mIterator->Flush();
}

bool LogicalFile_Imp::get_IsEnciphered() const {
  if (mEmbedded) return mEmbedded->get_HasEncryptor();
  auto* embedded = static_cast<I_File_Embedded*>(mFile->QueryInterface(I_File_Embedded::kInterfaceId));
  return embedded && embedded->get_Encryptor(I_Encryptor::kEncrypt);
}

void LogicalFile_Imp::put_Length(uint64_t length, bool resize) {
  // An enciphered file's pages reach the disk in whole cipher blocks of 8
  // bytes. A cut inside a block leaves its kept bytes on the disk enciphered
  // together with bytes that are gone, which no read deciphers again, unless
  // their page goes back once more: they are read before the cut and written
  // after it, which sends the block back whole, zeros past the end.
  std::array<char, kCipherBlock> kept;
  uint64_t const keptAt = length / kCipherBlock * kCipherBlock;
  uint32_t keptCount = 0;
  if (resize && length % kCipherBlock != 0 && length < get_Length() && get_IsEnciphered()) {
    keptCount = static_cast<uint32_t>(length - keptAt);
    if (Read(kept.data(), keptAt, keptCount) != keptCount) keptCount = 0;
  }
  if (mIterator) mIterator->OnTruncate(length);
  mFile->put_Length(length, resize);
  if (keptCount != 0) Write(kept.data(), keptAt, keptCount);
}

uint64_t LogicalFile_Imp::get_Length() const {
  // The usual embedded file answers without a further dispatch.
  return mEmbedded ? mEmbedded->get_Length() : mFile->get_Length();
}

uint32_t LogicalFile_Imp::Read(char* buffer, uint64_t offset, uint32_t count) {
  return mIterator->ReadAt(offset, buffer, count);
}

uint32_t LogicalFile_Imp::Write(char const* buffer, uint64_t offset, uint32_t count) {
  return mIterator->WriteAt(offset, buffer, count);
}

void LogicalFile_Imp::FillBy(uint64_t offset, uint64_t count, uint8_t value) {
  // Made once: every column grows by one record at each insert.
  static std::array<char, 4096> const kZeros{};
  static std::array<char, 4096> const kOnes = [] {
    std::array<char, 4096> ones;
    ones.fill(static_cast<char>(0xFF));
    return ones;
  }();
  std::array<char, 4096> const& fill = value ? kOnes : kZeros;
  while (count > 0) {
    auto const chunk = static_cast<uint32_t>(std::min<uint64_t>(count, fill.size()));
    Write(fill.data(), offset, chunk);
    offset += chunk;
    count -= chunk;
  }
}

float LogicalFile_Imp::Read_float(uint64_t offset) {
  uint32_t const bits = ReadNumber<uint32_t>(offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double LogicalFile_Imp::Read_double(uint64_t offset) {
  uint64_t const bits = ReadNumber<uint64_t>(offset);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void LogicalFile_Imp::Write_float(uint64_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteNumber(offset, bits);
}

void LogicalFile_Imp::Write_double(uint64_t offset, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteNumber(offset, bits);
}

smart_ptr<LogicalFile_Imp> CreateLogicalFileOnRAM(uint32_t kind) {
  return smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(smart_ptr<I_File>(new File_RAM()), kind));
}

}  // namespace tqr
