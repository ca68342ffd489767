// The base of the fields whose values are byte images of any length (arrays
// and variants). The column keeps one entry per record in its VarChar file
// (zkernel/storage/records/var_char_file.h); a long image lives in the column's
// segment file (zkernel/storage/records/segment_file.h) and the entry only names it.
//
// VarChar entry of a record:
//   image of at most 2048 bytes: the image itself (an empty entry is an
//     empty image; NULL is kept in the null map of a nullable field)
//   longer image: a reference of 2 to 10 bytes: the byte 101 (0x65), then
//     the chain's first segment as a variable-length integer (varint.h:
//     groups of 7 bits, high group first, the high bit set on every byte
//     but the last; one byte below 128)
//   An entry of 2 to 10 bytes that starts with the integer 101 followed by a
//   second whole integer is read as a reference. A short image that would
//   read so is written as a long one, so an image is never taken for one.
//
// Chain of a long image (the first segment's header words):
//   owner's flag byte 1: the chain holds one zlib stream of the image
//     (zip_stream.h), 0: the image's bytes as they are
//   owner's length: the image's length (compressed or not)
//   record length: the bytes the chain holds
// A reader decides by the chain's own flag, never by the field's current
// setting: a column in the middle of a change of compression reads whole.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/compression/compressor.h"

namespace tqr {

class SegmentFile;
class VarCharFile;

class FldBinaryEx_Imp : public Field_Imp {
 public:
  static constexpr uint32_t kMaxInlineImage = 2048;
  static constexpr uint8_t kReferenceMark = 101;
  static constexpr uint32_t kDefaultSegmentSize = 1024;
  static constexpr int16_t kCompressionLevel = 9;
  static constexpr uint32_t kCompressionBuffer = 0x8000;
  // Indexed, unique, by words, identity, temporary and hash index.
  static constexpr uint16_t kFlagsAlwaysOff = 0x034E;

  // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED for a value the field
  // does not hold.
  virtual void CheckValueKind(I_Value const& value) const = 0;
  // The type of what the image carries: a picture is never compressed.
  virtual uint32_t get_EffectiveType(I_Value const& value) const = 0;

  // Completion: a compressed field gets its compressor.
  void FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                    smart_ptr<I_PropertyContainer> properties) override;
  void FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                     smart_ptr<I_PropertyContainer> properties) override;
  // Shares the source's files and compressor.
  void InitCloned(I_Field* source, I_Table* table) override;

  uint16_t get_FlagsAlwaysOFF() const override { return kFlagsAlwaysOff; }
  int32_t get_IndexKind(bool forceNotUnique) const override;
  using Field_Imp::get_IndexKind;

  void CreateStorage(uint16_t flags) override;
  void OnDatabaseDestroy() override;
  uint32_t get_SegmentSize() const override { return mSegmentSize; }
  // The chain the record's entry names, 0 for an entry that holds its image.
  uint32_t get_RecordSegment(uint32_t recID) override;
  bool DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) override;

  // Record I/O; a calculated field computes its values as every field does.
  void ReadValueInto(uint32_t recID, I_Value& value) override;
  uint32_t ReadValue(uint32_t recID) override;
  void WriteValueFrom(uint32_t recID, const I_Value& value) override;
  void WriteValue(uint32_t recID) override;

  // Besides the common flags: "Segment" (the segment size) and "Compressed".
  void SaveFlagsToSchema() override;
  void LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const override;

  bool get_Compressed_() const { return HasFlags(kFieldFlagCompressed); }
  // Rewrites every record in the new form; refused on a read-only database.
  // A failure puts the records rewritten so far back and keeps the old state.
  void put_Compressed_(bool on);

  VarCharFile* get_VarCharFile() const;
  SegmentFile* get_SegmentFile() const;

 protected:
  explicit FldBinaryEx_Imp(String name) : Field_Imp(std::move(name)) {}

  // A field of a stored structure is not made again from the schema: the
  // compression it was stored with comes back here.
  void LoadDefinition() override;

 private:
  // "segmentSize" of the creation properties, taken before the storage is made.
  void TakeSegmentSize(I_PropertyContainer* properties);
  // The record's entry as stored.
  std::vector<char> ReadEntry(uint32_t recID);
  // The image the entry stands for (the chain's bytes, inflated when marked).
  std::vector<char> ReadImage(uint32_t recID);
  // Writes the image (compressed when a compressor is given), reusing the
  // record's chain when it had one; a chain no longer named is freed.
  void WriteImage(uint32_t recID, char const* data, uint32_t size, I_Compressor* compressor);
  void ReadRecord(uint32_t recID, I_Value& value);
  void WriteRecord(uint32_t recID, I_Value const& value);
  bool IsNullRecord(uint32_t recID) const;
  void CheckChainHead(SegmentFile& file, uint32_t first) const;
  // Rewrites the records in the form the compressor gives (raw without one);
  // answers the records done, all of them unless `done` stops short.
  void RewriteAll(I_Compressor* compressor, std::vector<uint32_t>& done);
  I_Compressor* CompressorFor(I_Value const& value, I_Compressor* compressor) const;
  // The compressor of a compressed field, null for one that is not.
  I_Compressor* get_Compressor();
  [[noreturn]] void ThrowCorrupted(char const* function) const;

  smart_ptr<I_Compressor> mCompressor;
  uint32_t mSegmentSize = kDefaultSegmentSize;
};

// The reference entry naming `first`: 101, then `first` as a variable-length integer.
std::vector<char> MakeImageReference(uint32_t first);
// Whether the entry reads as a reference; `first` then receives what it names.
bool ParseImageReference(char const* entry, uint32_t length, uint64_t& first);

}  // namespace tqr
