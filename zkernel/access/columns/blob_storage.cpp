#include "zkernel/access/columns/blob_storage.h"

#include <algorithm>
#include <string>

#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

std::string SegmentFileOwnerName(I_FldStorageOwner& field) {
  String name = field.get_TableName();
  name += ".";
  name += field.get_Name();
  return name.getBufferUtf8();
}

bool BLOBStorage::get_Exists() const {
  StGlobalEngineLock engine;
  return mValuesFile && mValuesFile->get_IsOpen() && FldStorage::get_Exists();
}

void BLOBStorage::InitDataFile() {
  if (!IsStored() || mDataFile || !mTableStorage || !mField) return;
  // The segment numbers are not encrypted; the chains are.
  if (smart_ptr<I_File> file =
          mTableStorage->MakeFile(kFileColumn, mField->get_ID(), kStorage_Default, false, IsTemporary()))
    mDataFile = smart_ptr<I_LogicalFile>(new LogicalFile_Imp(file, 1));
  if (mValuesFile) return;
  smart_ptr<I_File> file =
      mTableStorage->MakeFile(kFileSegments, mField->get_ID(), kStorage_Default, false, IsTemporary());
  if (!file) return;
  mField->ApplyEncryptionToFile(file.get());
  mValuesFile = smart_ptr<I_LogicalFile>(
      new SegmentFile(file, mField->get_SegmentSize(), SegmentFileOwnerName(*mField)));
}

void BLOBStorage::RekeyDataFile() {
  FldStorage::RekeyDataFile();
  if (mDataFile) RekeyFile(mValuesFile.get(), kFileSegments);
}

std::vector<I_LogicalFile*> BLOBStorage::get_CipheredFiles() const {
  // The segment numbers stay clear; the chains follow the key.
  std::vector<I_LogicalFile*> files{mValuesFile.get()};
  if (mIndex) files.push_back(mIndex->get_LogicalFile());
  return files;
}

void BLOBStorage::Close() {
  StGlobalEngineLock engine;
  if (mField && get_SegmentFile() && get_SegmentFile()->get_IsOpen()) mField->ReleaseBeforeClose();
  FldStorage::Close();
}

uint32_t BLOBStorage::get_FirstSegment(uint32_t recID) {
  if (!mDataFile || recID == 0 || uint64_t{recID} * 4 > mDataFile->get_Length()) return 0;
  return mDataFile->Read_ulong(uint64_t{recID - 1} * 4);
}

bool BLOBStorage::get_HoldsRecord(uint32_t recID) const {
  return mDataFile && recID != 0 && uint64_t{recID} * 4 <= mDataFile->get_Length();
}

void BLOBStorage::SetRecordCount(uint32_t count) {
  uint32_t oldCount =
      mNullMap ? static_cast<uint32_t>(std::min<uint64_t>(mNullMap->get_Length() * 8, UINT32_MAX)) : 0;
  if (mDataFile && mValuesFile) {
    uint64_t const length = mDataFile->get_Length();
    uint64_t const wanted = uint64_t{count} * 4;
    oldCount = static_cast<uint32_t>(length / 4);
    if (length > wanted) {
      if (mTableStorage && mField) {
        // The chains go first: one that cannot be freed stops the cut
        // before any segment number is lost.
        uint32_t const physical = mField->get_TablePhysicalRecordCount();
        uint32_t const last = std::min(physical, oldCount);
        auto freeChain = [this](uint32_t recID) {
          if (uint32_t const first = get_FirstSegment(recID)) get_SegmentFile()->DeleteRecord(first);
        };
        if (count == 0) {
          get_SegmentFile()->RemoveAll();
        } else if (last <= count || last - count <= std::max(physical / 64, 64u)) {
          // A cut of a few records, as each deletion at a table's end makes,
          // asks for each instead of copying the map of all the records.
          for (uint32_t recID = count + 1; recID != 0 && recID <= last; ++recID)
            if (mField->get_TableRecordExists(recID)) freeChain(recID);
        } else if (smart_ptr<BitSet> records = mField->SelectAllTableRecords()) {
          uint32_t const upTo = std::min<uint32_t>(records->get_MaxValue(), oldCount);
          for (uint32_t recID = count + 1; recID != 0 && recID <= upTo; ++recID)
            if (records->Include(recID)) freeChain(recID);
        }
      }
      mDataFile->put_Length(wanted, true);
    } else if (length < wanted) {
      mDataFile->FillBy(length, wanted - length, 0);
    }
  }
  if (mNullMap) ResizeNullMap(oldCount, count, false);
}

}  // namespace tqr
