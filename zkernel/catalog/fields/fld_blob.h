// The BLOB field (value type 23) and the base of the fields whose data live
// outside the column: the record's column slot holds only the first segment
// of a chain in the column's segment file (0: NULL), and the bytes live in
// that chain, optionally as one zlib stream.
//
// Stored form of one record's data (chain headers: segment_file.h):
//   uncompressed field: the chain holds the bytes unchanged; the chain's
//     record length is the data size; the owner length is not read.
//   compressed field: the chain holds one zlib stream (RFC 1950, deflate
//     level 9, no framing of ours) of the whole data; the record length is
//     the stream's length, the owner length the uncompressed size.
//   Empty data (0 bytes) have no chain: the reference stays 0 (NULL). A
//     chain of no bytes (a result table's empty text, fld_text.h) reads as
//     empty data that are not NULL.
//
// Change protocol for the table's current record: the previous value keeps
// the reference read from storage while a change is pending, the current
// value the chain written during the change. WriteValue commits; the chain
// read before is no longer the record's, but RestorePrevious can put it back
// when the record's write fails later: a stored form below kStreamedSize is
// kept in memory and the chain freed at once; a larger chain stays in the
// file, unfreed and in no record, until the write is over (the table marks
// the field clean) or the field's next change or read. ReadValue abandons
// (the chain written is freed). A chain is never shared by two records.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/compression/compressor.h"
#include "zshared/foundation/schema/i_fld_blob.h"

namespace tqr {

class I_File;
class I_Location;
class BLOBStorage;
class SegmentFile;

class I_FldBlobEx : public I_FldBlob {
 public:
  static constexpr uint32_t kInterfaceId = 656;

  virtual bool get_Compressed() const = 0;
  // Converts every record's data; refused on a read-only database.
  virtual void put_Compressed(bool on) = 0;
  // Cuts or pads (with zero bytes) the current data to `size` bytes.
  virtual void put_DataSize(uint32_t size) = 0;
  virtual uint32_t get_FirstSegment() const = 0;
  virtual uint32_t get_BlobSegmentSize() const = 0;
  // Only before the segment file exists; never below 128.
  virtual void put_SegmentSize(uint32_t size) = 0;
  virtual void DeleteData() = 0;
  // The interface's own compaction: true when the segment file has no
  // deleted segments (its deleted list is empty); it changes nothing. The
  // field's Compact is the one that frees chains and shortens the file.
  virtual bool BlobCompact() const = 0;
  virtual void put_RawMode(bool raw) = 0;
  virtual bool get_RawMode() const = 0;
  // Reads the record's reference as the current value and answers it.
  virtual uint32_t ReadFirstSegment(uint32_t recID) = 0;
  // The stored form: the chain's bytes as they are (compressed or not).
  virtual uint32_t get_StoredSize() const = 0;
  virtual uint32_t ReadStoredData(char* buffer, uint32_t size) const = 0;
  virtual void WriteStoredData(char const* buffer, uint32_t size, uint32_t uncompressedLength) = 0;
  // The current data from and to a disk file named by the caller; the path
  // passes the caller-path check before the file system is touched.
  // Throws xOSFileError ERR_OS_FILE_BUSY when the file opens read-only.
  virtual void WriteDataFromFile(smart_ptr<I_Location> location) = 0;
  // Creates (or empties) the file and writes the current data into it.
  virtual void ReadDataToFile(smart_ptr<I_Location> location) = 0;
};

// The current record's data of a BLOB-like field as a new binary value
// (VarBinary; NULL without data), read once into the value's buffer.
smart_ptr<I_Value> CurrentBlobDataValue(I_Field& field);

// The segment size of a BLOB-like field; 0 for another field.
uint32_t BlobSegmentSizeOf(I_Field const& field);

class ZBlob : public UnknownJoined<Field_Imp, I_FldBlobEx> {
 public:
  static constexpr uint32_t kMinSegmentSize = 128;
  static constexpr int16_t kCompressionLevel = 9;
  static constexpr uint32_t kCompressionBuffer = 32768;
  // From this size on, data move between a chain and a compressor or a disk
  // file in pieces of the work buffer, never as one buffer of the chain.
  static constexpr uint32_t kStreamedSize = 0x2000000;

  explicit ZBlob(String name, uint32_t segmentSize = 1024);
  ~ZBlob() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Completion.
  void FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                    smart_ptr<I_PropertyContainer> properties) override;
  void FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                     smart_ptr<I_PropertyContainer> properties) override;
  void InitCloned(I_Field* source, I_Table* table) override;

  // I_FldBlob / I_FldBlobEx.
  uint32_t get_DataSize() const override;
  uint32_t ReadData(char* buffer, uint32_t size) const override;
  void WriteData(char const* buffer, uint32_t size) override;
  bool get_Compressed() const override;
  void put_Compressed(bool on) override;
  void put_DataSize(uint32_t size) override;
  uint32_t get_FirstSegment() const override;
  uint32_t get_BlobSegmentSize() const override;
  void put_SegmentSize(uint32_t size) override;
  void DeleteData() override;
  bool BlobCompact() const override;
  void put_RawMode(bool raw) override { mRawMode = raw; }
  bool get_RawMode() const override { return mRawMode; }
  uint32_t ReadFirstSegment(uint32_t recID) override;
  uint32_t get_StoredSize() const override;
  uint32_t ReadStoredData(char* buffer, uint32_t size) const override;
  void WriteStoredData(char const* buffer, uint32_t size, uint32_t uncompressedLength) override;
  void WriteDataFromFile(smart_ptr<I_Location> location) override;
  void ReadDataToFile(smart_ptr<I_Location> location) override;

  // Field_Imp.
  void put_DefaultValue(smart_ptr<I_Value>) override {}
  void put_DefaultExpression(const String&) override {}
  uint32_t get_Type() const override { return 23; }
  String get_TypeString(const char* locale) const override;
  uint16_t get_FlagsAlwaysON() const override { return kFieldFlagNullable; }
  uint16_t get_FlagsAlwaysOFF() const override { return 0x036E; }
  void put_IsNull(bool isNull, EValueAccess access) override;
  void CopyValueFrom(I_Field* other) override;
  void AssignDefault() override;
  void Defragment() override;
  // Frees chains no record refers to, then shortens the file by the deleted
  // segments at its end.
  void Compact() override;
  bool DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) override;
  // References beyond the file or not at a chain's start become NULL.
  void RepairData(bool force) override;
  smart_ptr<I_Set> FindNullsEx(smart_ptr<const I_Set> selection, int32_t preference,
                               Node_Explain* explain) override;
  smart_ptr<I_Set> FindNotNullsEx(smart_ptr<const I_Set> selection, int32_t preference,
                                  Node_Explain* explain) override;
  void OnDatabaseDestroy() override;
  // Clean: the record's write is over, and a chain kept for its rollback goes.
  void put_IsDirty(bool dirty) override;
  void OpenStorage(bool forCreate) override;
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;
  void SetCurrentNull() override;
  void GrowToTable() override;
  void GrowForNewRecord(uint32_t) override { GrowToTable(); }
  // Puts back the data the record held before its change: the chain a
  // failed write replaced is written again, or a change not yet written
  // is dropped.
  void RestorePrevious(uint32_t recID) override;
  // The chain a change wrote is the kept state's until it comes back: a
  // load of another record meanwhile would free it as abandoned.
  BufferState KeepBufferState() override;
  void AppendNull(uint32_t recID) override;
  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override;
  void InitValuesFrom(I_Field* source, smart_ptr<I_PropertyContainer> properties) override;
  void RebuildValues() override {}
  void CreateStorage(uint16_t flags) override;
  void CreateStorageMaster() override;
  uint32_t get_SegmentSize() const override { return mSegmentSize; }
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  // "segmentSize" sets the segment size while the segment file is not made.
  void ApplyProperties(smart_ptr<I_PropertyContainer> properties) override;
  // Besides the common flags: "Segment" (the segment size) and "Compressed".
  void SaveFlagsToSchema() override;
  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;

  // The segment file of the column (null before the storage is open).
  SegmentFile* get_SegmentFile() const;
  // The column's storage as its class (null when it has none).
  BLOBStorage* get_BlobStorage() const;

  // The data behind a reference this field gave as a record's value
  // (ReadValueInto), read without making that record current: the size of
  // the data and their first `size` bytes (the count copied). 0 is NULL.
  uint32_t get_DataSizeAt(uint32_t reference) const;
  uint32_t ReadLeadingDataAt(uint32_t reference, char* buffer, uint32_t size) const;
  // The whole data behind such a reference into a binary value (NULL for
  // 0), read straight into the value's buffer: one copy of a large BLOB.
  // A value of another kind takes NULL.
  void ReadDataAtInto(uint32_t reference, I_Value& target) const;
  // The record's data into a binary value, the record not made current.
  void ReadRecordDataInto(uint32_t recID, I_Value& target);

  // ---- columns of the formats before 577 (fld_blob_upgrade.cpp)
  // Those formats kept an encrypted column's segment numbers enciphered by
  // the field's pair and its chains clear; now the numbers are clear and the
  // chains enciphered. Both files are rewritten so, journaled. Without the
  // field's pair: xEncryptionError ERR_ENCRYPTION_ERROR.
  void ReencryptForUpgrade();
  // The chains only, from clear into the pair given (the long-text column of
  // the schema, whose other files its table enciphers as they were).
  void EncipherChainsForUpgrade(smart_ptr<I_Encryptor> const& encryptor,
                                smart_ptr<I_Encryptor> const& decryptor);
  // Until they are enciphered, the chains are read and written clear.
  void ReadChainsClearForUpgrade();
  // A chain kept for undoing the last write goes with the column's closing:
  // no rollback can reach it afterwards, and it would stay in no record.
  void ReleaseBeforeClose() override { ForgetReplaced(); }

 protected:
  // A field of a stored structure is not made again from the schema: the
  // compression it was stored with comes back here.
  void LoadDefinition() override;

  // The current reference (0 for NULL).
  uint32_t CurrentReference() const;
  void SetCurrentReference(uint32_t reference);
  // The unlocked bodies.
  uint32_t DataSize_() const;
  uint32_t ReadData_(char* buffer, uint32_t size) const;
  uint32_t DataSizeAt_(uint32_t reference) const;
  uint32_t ReadDataAt_(uint32_t reference, char* buffer, uint32_t size) const;
  void WriteData_(char const* buffer, uint32_t size);
  // A chain of no bytes, where WriteData_ of none leaves the reference 0:
  // it reads back as empty data that are not NULL.
  void WriteEmptyChain_();
  // Before new data: keeps the reference read from storage for the pending
  // change (or frees a chain written during it) and clears the reference.
  void PrepareChainForWrite();
  // The whole data of the chain at `reference` (none for 0), uncompressed.
  std::vector<char> ReadDataAt(uint32_t reference) const;
  // The record's stored reference, read without touching the current value.
  uint32_t ReadReference(uint32_t recID);
  // WriteValue of a record whose stored reference the caller has just read.
  void WriteValueOver(uint32_t recID, uint32_t stored);
  // Whether a write keeps the data it replaces for RestorePrevious; a kind
  // that restores its value its own way says no.
  virtual bool get_KeepsReplacedData() const { return true; }
  // The record's data replaced by `size` bytes (none: NULL), stored as the
  // field stores data; the new chain is stored before the old one is freed.
  // The current value is left as it was.
  void ReplaceRecordData(uint32_t recID, char const* data, uint32_t size);

 private:
  uint32_t WriteChain(char const* data, uint32_t size, I_Compressor* compressor);
  void ReadCompressed(char* buffer, uint32_t size, uint32_t reference) const;
  // A compressed write whose stream goes to the chain piece by piece.
  uint32_t WriteCompressedStreamed(char const* data, uint32_t size, I_Compressor& compressor);
  // An uncompressed chain from `size` bytes of an open disk file.
  uint32_t WriteChainFromFile(I_File& source, uint32_t size);
  void ReadChainToFile(I_File& target, uint32_t size, uint32_t reference) const;
  std::vector<char> ReadStored(uint32_t reference) const;
  // Releases the reference kept for the pending change (WriteValue step).
  void ReleaseSaved();
  void WriteReference(uint32_t recID, uint32_t reference);
  void ConvertAll(bool compress);
  void ConvertRecord(uint32_t recID, I_Compressor* from, I_Compressor* to);
  void FreeChain(uint32_t reference);

  // What the last write of `mReplacedRecord` replaced, so that a failed
  // record write can put it back: nothing (the record was NULL), the stored
  // form of a chain in memory, or a chain too large to hold, kept unfreed in
  // the file. Forgetting frees a kept chain.
  void ForgetReplaced();
  uint32_t mReplacedRecord = 0;
  // The reference the write stored in place of the replaced data.
  uint32_t mReplacedWith = 0;
  std::vector<char> mReplacedBytes;
  uint32_t mReplacedOwnerLength = 0;
  // The kept chain (0: none) and its record length, which tells it still
  // stands where it was left when it is freed.
  uint32_t mReplacedChain = 0;
  uint32_t mReplacedChainLength = 0;

  // The chain the last WriteValue stored and its record.
  uint32_t mStoredChain = 0;
  uint32_t mStoredRecord = 0;
  uint32_t mSavedRecord = 0;
  uint32_t mSegmentSize;
  bool mRawMode = false;
  smart_ptr<I_Compressor> mCompressor;
};

}  // namespace tqr
