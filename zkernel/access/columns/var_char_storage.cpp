#include "zkernel/access/columns/var_char_storage.h"

#include <algorithm>

#include "zkernel/access/columns/blob_storage.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

// The data file becomes a VarChar file over the same volume file, and the
// companion file it keeps its first record ids in becomes the values file.
VarCharFile* MakeVarCharFiles(TableStorage_Imp& table, I_FldStorageOwner& field, bool temporary,
                              smart_ptr<I_LogicalFile>& dataFile, smart_ptr<I_LogicalFile>& valuesFile) {
  smart_ptr<VarCharFile> file(new VarCharFile(dataFile->get_FileStorage()));
  file->put_FieldInfo(field.get_ID(), field.get_Name().getBufferUtf8());
  dataFile = smart_ptr<I_LogicalFile>(file.get());
  if (smart_ptr<I_File> companion =
          table.MakeFile(kFileVarCharCompanion, field.get_ID(), kStorage_Default, false, temporary)) {
    smart_ptr<LogicalFile_Imp> ref(new LogicalFile_Imp(companion, 1));
    file->put_RefFile(ref);
    valuesFile = smart_ptr<I_LogicalFile>(ref.get());
  }
  return file.get();
}

uint32_t MapBits(FileOfBits const* map) {
  return map ? static_cast<uint32_t>(std::min<uint64_t>(map->get_Length() * 8, UINT32_MAX)) : 0;
}

}  // namespace

VarCharTableView MakeVarCharTableView(I_FldStorageOwner& field) {
  VarCharTableView view;
  smart_ptr<BitSet> records = field.SelectAllTableRecords();
  view.mRecordExists = [records](uint32_t recID) {
    return records && recID != 0 && recID <= records->get_MaxValue() && records->Include(recID);
  };
  view.mPhysicalRecordCount = field.get_TablePhysicalRecordCount();
  return view;
}

// ---------------------------------------------------------------------------

bool VarCharStorage::get_Exists() const {
  StGlobalEngineLock engine;
  return mValuesFile && mValuesFile->get_IsOpen() && FldStorage::get_Exists();
}

void VarCharStorage::Close() {
  StGlobalEngineLock engine;
  mVarCharFile = nullptr;
  FldStorage::Close();
}

void VarCharStorage::InitDataFile() {
  FldStorage::InitDataFile();
  if (!IsStored() || !mDataFile || mVarCharFile || !mTableStorage || !mField) return;
  mVarCharFile = MakeVarCharFiles(*mTableStorage, *mField, IsTemporary(), mDataFile, mValuesFile);
}

void VarCharStorage::RekeyDataFile() {
  FldStorage::RekeyDataFile();
  if (mDataFile) RekeyFile(mValuesFile.get(), kFileVarCharCompanion);
}

void VarCharStorage::AdoptFiles(FldStorage& other) {
  FldStorage::AdoptFiles(other);
  mVarCharFile = dynamic_cast<VarCharFile*>(mDataFile.get());
}

void VarCharStorage::SetRecordCount(uint32_t count) {
  ResizeVarChars(count, true);
}

void VarCharStorage::GrowForNewRecord(uint32_t count, bool nullMark) {
  uint32_t oldCount = MapBits(mNullMap.get());
  if (mVarCharFile) oldCount = mVarCharFile->SetRecordCount(count);
  if (!mNullMap) return;
  // The added record's own write sets its NULL mark next (a failed one
  // regrows the column): only the null map's length is the growth's.
  if (oldCount + 1 == count) {
    mNullMap->Resize(count, nullMark);
    return;
  }
  ResizeNullMap(oldCount, count, nullMark);
}

void VarCharStorage::GrowForWrittenRecord(uint32_t count, bool nullMark) {
  // The record added after the last one gets its value from its write,
  // which appends it to the last page or, where that has no room, to a new
  // one: an empty item put there first would only be replaced, or split off
  // to a page of its own.
  if (mVarCharFile && count > 1 && mVarCharFile->HeldLastEndsWith(count - 1)) {
    if (mNullMap) mNullMap->Resize(count, nullMark);
    return;
  }
  GrowForNewRecord(count, nullMark);
}

void VarCharStorage::ResizeVarChars(uint32_t count, bool nullMark) {
  uint32_t oldCount = MapBits(mNullMap.get());
  // The pages tell their old count as they change: asking first would load
  // the last page once more for every record added.
  if (mVarCharFile) oldCount = mVarCharFile->SetRecordCount(count);
  if (mNullMap) ResizeNullMap(oldCount, count, nullMark);
}

void VarCharStorage::ReplaceVarCharFile(smart_ptr<VarCharFile> file) {
  // The old files go whether open or not: a file an older layout lacked is
  // only a name here.
  CloseAndThrowOut(mDataFile.get());
  CloseAndThrowOut(mValuesFile.get());
  mVarCharFile = file.get();
  mDataFile = smart_ptr<I_LogicalFile>(file.get());
  // The companion moves with its file: left behind, the column would open
  // an old or missing ref file next time.
  mValuesFile = smart_ptr<I_LogicalFile>(file->get_RefFile());
  if (mField) file->put_FieldInfo(mField->get_ID(), mField->get_Name().getBufferUtf8());
  // The files were made under a name of their own; they take the column's.
  RekeyDataFile();
}

void VarCharStorage::ClearDeletedValues(uint32_t maxLength) {
  if (mVarCharFile && mField) mVarCharFile->ClearDeletedValues(MakeVarCharTableView(*mField), maxLength);
}

bool VarCharStorage::Diagnose(I_OStream* stream, int32_t level, uint32_t maxLength) {
  if (!mVarCharFile) return true;
  if (!mField) return mVarCharFile->Diagnose(stream, level, nullptr, maxLength);
  VarCharTableView const view = MakeVarCharTableView(*mField);
  return mVarCharFile->Diagnose(stream, level, &view, maxLength);
}

// ---------------------------------------------------------------------------

bool BinaryExStorage::get_Exists() const {
  StGlobalEngineLock engine;
  return mValuesFile && mValuesFile->get_IsOpen() && mExtraFile && mExtraFile->get_IsOpen() &&
         FldStorage::get_Exists();
}

void BinaryExStorage::Close() {
  StGlobalEngineLock engine;
  mVarCharFile = nullptr;
  mSegmentFile = nullptr;
  FldStorage::Close();
}

void BinaryExStorage::InitDataFile() {
  FldStorage::InitDataFile();
  if (!IsStored() || !mDataFile || !mTableStorage || !mField) return;
  if (!mVarCharFile)
    mVarCharFile = MakeVarCharFiles(*mTableStorage, *mField, IsTemporary(), mDataFile, mValuesFile);
  if (mSegmentFile) return;
  smart_ptr<I_File> file =
      mTableStorage->MakeFile(kFileSegments, mField->get_ID(), kStorage_Default, false, IsTemporary());
  if (!file) return;
  mField->ApplyEncryptionToFile(file.get());
  smart_ptr<SegmentFile> segments(new SegmentFile(file, mSegmentSize, SegmentFileOwnerName(*mField)));
  mSegmentFile = segments.get();
  mExtraFile = smart_ptr<I_LogicalFile>(segments.get());
}

std::vector<I_LogicalFile*> BinaryExStorage::get_CipheredFiles() const {
  std::vector<I_LogicalFile*> files = FldStorage::get_CipheredFiles();
  files.push_back(mExtraFile.get());
  return files;
}

void BinaryExStorage::RekeyDataFile() {
  FldStorage::RekeyDataFile();
  if (!mDataFile) return;
  RekeyFile(mValuesFile.get(), kFileVarCharCompanion);
  RekeyFile(mExtraFile.get(), kFileSegments);
}

void BinaryExStorage::AdoptFiles(FldStorage& other) {
  FldStorage::AdoptFiles(other);
  mVarCharFile = dynamic_cast<VarCharFile*>(mDataFile.get());
  mSegmentFile = dynamic_cast<SegmentFile*>(mExtraFile.get());
}

void BinaryExStorage::SetRecordCount(uint32_t count) {
  uint32_t oldCount = MapBits(mNullMap.get());
  if (mVarCharFile) oldCount = mVarCharFile->get_RecordCount();
  // The chains of the records cut off are freed while their entries, which
  // name the chains, still exist; the VarChar file is cut afterwards.
  if (mSegmentFile && mField && count < mField->get_TablePhysicalRecordCount()) {
    if (count == 0) {
      mSegmentFile->RemoveAll();
    } else if (smart_ptr<BitSet> records = mField->SelectAllTableRecords()) {
      uint32_t const last = records->get_MaxValue();
      for (uint32_t recID = count + 1; recID != 0 && recID <= last; ++recID)
        if (records->Include(recID))
          if (uint32_t const first = mField->get_RecordSegment(recID)) mSegmentFile->DeleteRecord(first);
    }
  }
  if (mVarCharFile) mVarCharFile->SetRecordCount(count);
  if (mNullMap) ResizeNullMap(oldCount, count, true);
}

}  // namespace tqr
