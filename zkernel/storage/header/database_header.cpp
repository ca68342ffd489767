#include "zkernel/storage/header/database_header.h"

#include <algorithm>
#include <cstring>

#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {
namespace {

constexpr char kMagic[4] = {'Z', 'A', 'R', 'Q'};
constexpr uint32_t kFirstField = 4;
constexpr uint32_t kFieldsEnd = 16;

uint16_t Decode(uint8_t const* at, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>(at[0] << 8 | at[1]) : static_cast<uint16_t>(at[1] << 8 | at[0]);
}

void Encode(uint8_t* at, uint16_t value, bool bigEndian) {
  uint8_t const high = static_cast<uint8_t>(value >> 8);
  uint8_t const low = static_cast<uint8_t>(value & 0xFF);
  at[0] = bigEndian ? high : low;
  at[1] = bigEndian ? low : high;
}

String PathOf(I_File* file) {
  smart_ptr<I_Location> location = file->get_Location();
  return location ? location->get_Path() : String();
}

}  // namespace

DatabaseHeader::DatabaseHeader() {
  std::memcpy(mRecord, kMagic, sizeof kMagic);
  SetField(kUnnamedAt, 32);
  SetField(kVersionAt, kCurrentVersion);
  SetField(kSchemaVersionAt, 1);
  SetField(kModeAt, kDsc_Dat_Blb_Ind);
}

INTERFACE_ITEM const* DatabaseHeader::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_VolumeHeaderCustom, FaceOffset<I_VolumeHeaderCustom>(this)},
                                         {0, 0}};
  return table;
}

uint16_t DatabaseHeader::Field(uint32_t at) const {
  uint16_t value;
  std::memcpy(&value, mRecord + at, sizeof value);
  return value;
}

void DatabaseHeader::SetField(uint32_t at, uint16_t value) {
  std::memcpy(mRecord + at, &value, sizeof value);
}

void DatabaseHeader::Read(I_File* file, bool swap) {
  SetField(kVersionAt, 0);
  uint8_t disk[kSize];
  if (file->Read(disk, kFileOffset, kSize) != kSize || std::memcmp(disk, kMagic, sizeof kMagic) != 0)
    throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, PathOf(file).c_str());
  std::memcpy(mRecord, disk, kSize);
  for (uint32_t at = kFirstField; at < kFieldsEnd; at += 2) SetField(at, Decode(disk + at, swap));
  if (Field(kKeyCheckLengthAt) == 0) SetField(kEncryptedAt, 0);
  mIsDirty = false;
}

void DatabaseHeader::Write(I_File* file, bool swap) {
  if (mIsDirty) {
    uint8_t disk[kSize];
    std::memcpy(disk, mRecord, kSize);
    for (uint32_t at = kFirstField; at < kFieldsEnd; at += 2) Encode(disk + at, Field(at), swap);
    file->Write(disk, kFileOffset, kSize);
  }
  mIsDirty = false;
}

std::string_view DatabaseHeader::get_KeyCheckText() const {
  uint32_t const length = std::min<uint32_t>(Field(kKeyCheckLengthAt), kMaxKeyCheckLength);
  return std::string_view(reinterpret_cast<char const*>(mRecord + kKeyCheckAt), length);
}

void DatabaseHeader::put_StructureEncryption(I_Encryptor const* encryptor) {
  std::memset(mRecord + kKeyCheckAt, 0, kMaxKeyCheckLength);
  if (encryptor) {
    uint32_t const length = std::min<uint32_t>(encryptor->get_BlockSize(), kMaxKeyCheckLength);
    char const* check = encryptor->get_CheckString();
    std::memcpy(mRecord + kKeyCheckAt, check, std::min<size_t>(length, std::strlen(check)));
    SetField(kEncryptedAt, 1);
    SetField(kKeyCheckLengthAt, static_cast<uint16_t>(length));
  } else {
    SetField(kEncryptedAt, 0);
    SetField(kKeyCheckLengthAt, 0);
  }
  mIsDirty = true;
}

}  // namespace tqr
